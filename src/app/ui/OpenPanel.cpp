#include "app/ui/OpenPanel.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <set>

#include "appkit/views/Symbols.h"
#include "appkit/views/Theme.h"
#include "appkit/views/Widgets.h"

namespace trellan {

using namespace tavrin;

namespace {

// Our own symbols, as a desktop without an icon theme has none: a folder to look into, or an item to pick.
class Symbols : public QAbstractFileIconProvider {
public:
    Symbols()
        : folder_(symbolIcon(Symbol::folder, color(Tone::accent))),
          item_(symbolIcon(Symbol::document, color(Tone::secondary))) {}

    QIcon icon(IconType type) const override { return type == Folder ? folder_ : item_; }
    QIcon icon(const QFileInfo& info) const override {
        return info.isDir() && !OpenPanel::isPackage(info.filePath()) ? folder_ : item_;
    }

private:
    QIcon folder_;
    QIcon item_;
};

}  // namespace

OpenPanel::OpenPanel(QWidget* parent, const std::string& message)
    : QDialog(parent), symbols_(std::make_unique<Symbols>()), list_(new QListView), where_(new QLineEdit) {
    setWindowTitle("Choose Songs");
    setWindowModality(Qt::WindowModal);
    fitToScreen(this, {640, 440});
    model_.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
    model_.setReadOnly(true);
    model_.setIconProvider(symbols_.get());
    list_->setModel(&model_);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setUniformItemSizes(true);
    list_->setSpacing(2);
    list_->setObjectName("Songs");
    list_->setAccessibleName("Songs");
    where_->setObjectName("Folder");
    where_->setAccessibleName("Folder");

    add_ = asDefault(button(
        "Add", [this] { accept(); }, "Add Chosen"));
    add_->setEnabled(false);
    QPushButton* up = button(
        "Up", [this] { showFolder(QFileInfo(model_.rootPath()).absolutePath()); }, "Up");
    QPushButton* home = button(
        "Home", [this] { showFolder(QDir::homePath()); }, "Home");
    QPushButton* cancel = button(
        "Cancel", [this] { reject(); }, "Cancel Choosing");

    connect(list_, &QAbstractItemView::activated, this, &OpenPanel::enter);
    connect(where_, &QLineEdit::returnPressed, this, [this] { showFolder(where_->text()); });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { add_->setEnabled(list_->selectionModel()->hasSelection()); });

    setLayout(inset(16, column(10, {paragraph(message, Styles::explanation), row(8, {up, home, where_}), list_,
                                    row(8, {stretch, cancel, add_})})));
    showFolder(QDir::homePath());
}

bool OpenPanel::isPackage(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "logicx" || suffix == "app";
}

void OpenPanel::showFolder(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return;
    const QString shown = QDir(folder).absolutePath();
    list_->setRootIndex(model_.setRootPath(shown));
    where_->setText(shown);
    list_->clearSelection();
}

void OpenPanel::enter(const QModelIndex& index) {
    const QString path = model_.filePath(index);
    if (model_.isDir(index) && !isPackage(path)) {
        showFolder(path);
    } else {
        accept();
    }
}

std::vector<trell::Path> OpenPanel::chosen() const {
    // The list shows one column of the model, and a click selects only that cell: a row is picked when any of its
    // cells is.
    std::set<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) {
        if (index.parent() == list_->rootIndex()) rows.insert(index.row());
    }
    std::vector<trell::Path> paths;
    for (const int row : rows) {
        paths.emplace_back(model_.filePath(model_.index(row, 0, list_->rootIndex())).toStdString());
    }
    return paths;
}

}  // namespace trellan
