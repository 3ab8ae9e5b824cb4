#include "app/ui/OpenPanel.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "appkit/views/Widgets.h"

namespace trellan {

using namespace tavrin;

OpenPanel::OpenPanel(QWidget* parent, const std::string& message)
    : QDialog(parent), list_(new QListView), where_(new QLineEdit) {
    setWindowTitle("Choose Songs");
    setWindowModality(Qt::WindowModal);
    resize(640, 440);
    model_.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
    model_.setReadOnly(true);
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
    std::vector<trell::Path> paths;
    QModelIndexList picked = list_->selectionModel()->selectedRows();
    std::ranges::sort(picked, [](const QModelIndex& one, const QModelIndex& other) { return one.row() < other.row(); });
    for (const QModelIndex& index : picked) paths.emplace_back(model_.filePath(index).toStdString());
    return paths;
}

}  // namespace trellan
