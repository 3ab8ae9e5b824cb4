/*
 * Runs a dialog that walks the file system and lets the user pick songs or, in folder mode, one
 * folder to save to. One list model holds the entries of the folder shown, and each move to
 * another folder, by button, typed path, double click or Return, goes through showPath, which
 * refills the model, the path field and the state of the Add button together. Paths stay as the
 * file system's own bytes, while decoded names serve for display, sorting and telling packages
 * apart. The answer is read from the list's selection.
 */
#include "app/ui/OpenPanel.h"

#include <QAbstractFileIconProvider>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <set>

#include "appkit/views/Symbols.h"
#include "appkit/views/Theme.h"
#include "appkit/views/Widgets.h"
#include "base/Text.h"
#include "platform/Environment.h"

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

private:
    QIcon folder_;
    QIcon item_;
};

trell::Path pathOf(const QString& folder) { return QFile::encodeName(folder).toStdString(); }

}  // namespace

// A folder that cannot be opened gives an empty listing, since the iterator then starts at its
// end.
void FolderEntries::list(const trell::Path& folder, bool foldersOnly) {
    beginResetModel();
    folder_ = folder;
    entries_.clear();
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = item.path().filename().native();
        if (name.starts_with('.')) continue;
        // An item whose kind cannot be read, or a link that leads nowhere, counts as no folder.
        std::error_code unreadable;
        const bool isFolder = std::filesystem::is_directory(item.path(), unreadable);
        if (foldersOnly && (!isFolder || OpenPanel::isPackage(readableName(name)))) continue;
        entries_.push_back({item.path(), isFolder, readableName(name)});
    }
    // Folders come first, packages among them, then names without regard to case: folders "beats"
    // and "Zoo" stand before a file "alpha.txt". Names that differ only in case keep the order in
    // which the directory gave them.
    std::ranges::stable_sort(entries_, [](const Entry& one, const Entry& other) {
        if (one.folder != other.folder) return one.folder;
        return QString::compare(one.name, other.name, Qt::CaseInsensitive) < 0;
    });
    endResetModel();
}

// The list is flat: an entry has no children, so a valid parent has no rows.
int FolderEntries::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant FolderEntries::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Entry& entry = entries_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) return entry.name;
    if (role == Qt::DecorationRole) {
        // A package is a directory on disk but looks like an item to pick, in line with what enter
        // does with it.
        const bool lookInto = entry.folder && !OpenPanel::isPackage(entry.name);
        return symbols_.icon(lookInto ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }
    return {};
}

// The model is handed *symbols_, so symbols_ has to be built before it; members are built in the
// order of their declaration, not of this list.
OpenPanel::OpenPanel(QWidget* parent, const std::string& message, Choosing choosing)
    : QDialog(parent),
      choosing_(choosing),
      symbols_(std::make_unique<Symbols>()),
      model_(*symbols_),
      list_(new QListView),
      where_(new QLineEdit),
      notFound_(paragraph("", {TextSize::callout, Tone::red})) {
    const bool folder = choosing_ == Choosing::folder;
    setWindowTitle(folder ? "Save to" : "Choose Songs");
    setWindowModality(Qt::WindowModal);
    fitToScreen(this, {640, 440});
    list_->setModel(&model_);
    list_->setSelectionMode(folder ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    list_->setUniformItemSizes(true);
    list_->setSpacing(2);
    list_->setObjectName("Songs");
    list_->setAccessibleName("Songs");
    where_->setObjectName("Folder");
    where_->setAccessibleName("Folder");
    notFound_->setObjectName("Folder Not Found");
    notFound_->hide();

    add_ = asDefault(folder ? button(
                                  "Choose", [this] { accept(); }, "Choose Folder")
                            : button(
                                  "Add", [this] { accept(); }, "Add Chosen"));
    // A folder is always at hand: the one shown.
    add_->setEnabled(folder);
    QPushButton* up = button(
        "Up", [this] { showPath(model_.folder().parent_path()); }, "Up");
    QPushButton* home = button(
        "Home", [this] { showPath(trell::homeFolder()); }, "Home");
    QPushButton* cancel = button(
        "Cancel", [this] { reject(); }, "Cancel Choosing");

    // A double click opens a folder or adds an item. Return is the panel's own, in the list and in the field alike,
    // so that it never reaches the dialog's Add while the choice is changing under it.
    connect(list_, &QAbstractItemView::activated, this, &OpenPanel::enter);
    list_->installEventFilter(this);
    where_->installEventFilter(this);
    // The list got this selection model from setModel, so the connection has to come after that
    // call.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &OpenPanel::enableAdd);

    QBoxLayout* buttons = row(8, {stretch, cancel, add_});
    if (folder) {
        // Placed before the stretch, which keeps it at the far end from Cancel and Choose.
        buttons->insertWidget(0, button(
                                     "New Folder…", [this] { askForNewFolder(); }, "New Folder"));
    }
    setLayout(inset(16, column(10, {paragraph(message, Styles::explanation), row(8, {up, home, where_}), notFound_,
                                    list_, buttons})));
    // Comes last because it writes to the field, the message, the list and the Add button.
    showPath(trell::homeFolder());
}

// Goes by the last suffix alone, in either case: "Song.LOGICX" is a package. Whether it is a
// directory is for the caller to ask.
bool OpenPanel::isPackage(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "logicx" || suffix == "app";
}

void OpenPanel::showFolder(const QString& folder) { showPath(pathOf(folder)); }

void OpenPanel::showPath(const trell::Path& folder) {
    std::error_code error;
    // A copy of its own, so a caller may pass a path held by the model, whose entries list() is
    // about to clear. Normalizing turns "/a/b/../c" into "/a/c".
    const trell::Path path = std::filesystem::absolute(folder, error).lexically_normal();
    // Anything but a folder leaves the panel as it was.
    if (!std::filesystem::is_directory(path, error)) return;
    // With a slash at its end, "/a/b/" would have "/a/b" as its parent, and Up would stay in
    // place.
    model_.list(trell::withoutTrailingSlash(path), choosing_ == Choosing::folder);
    where_->setText(readableName(model_.folder().native()));
    notFound_->hide();
    // A new listing drops the choice without a word of it to the selection's watchers.
    list_->clearSelection();
    enableAdd();
}

void OpenPanel::enableAdd() {
    add_->setEnabled(choosing_ == Choosing::folder || list_->selectionModel()->hasSelection());
}

trell::Path OpenPanel::typedFolder() const {
    // The field shows the folder's name decoded, which may not spell its bytes. What is left as shown of the folder,
    // or of one above it, keeps that folder's own bytes.
    const QString typed = where_->text();
    // From the folder shown upwards, so the longest part left untouched wins. With "/music/old"
    // shown and "/music/new" typed, "/music" keeps its bytes and only "new" is encoded afresh.
    for (trell::Path kept = model_.folder(); !kept.empty(); kept = kept.parent_path()) {
        const QString shown = readableName(kept.native());
        if (typed == shown) return kept;
        // The slash keeps "/music2" from passing for something inside "/music".
        if (typed.startsWith(shown.endsWith('/') ? shown : shown + '/')) {
            // The rest starts with a slash, and appending an absolute path would replace the kept
            // one, hence relative_path.
            return kept / pathOf(typed.mid(shown.size())).relative_path();
        }
        // The root is its own parent, so the loop would not end by itself.
        if (kept == kept.parent_path()) break;
    }
    return pathOf(typed);
}

void OpenPanel::goToTypedFolder() {
    std::error_code error;
    const trell::Path typed = typedFolder();
    // A relative name is taken from the process's working directory.
    if (std::filesystem::is_directory(std::filesystem::absolute(typed, error), error)) {
        showPath(typed);
        return;
    }
    notFound_->setText(qt("There is no folder " + trell::fromUTF8OrLatin1(typed.native()) + "."));
    notFound_->show();
}

// In folder mode the listing holds only folders that are not packages, so this steps into one and
// does not accept.
void OpenPanel::enter(const QModelIndex& index) {
    if (!index.isValid()) return;
    const trell::Path& path = model_.path(index.row());
    if (model_.isFolder(index.row()) && !isPackage(readableName(path.filename().native()))) {
        showPath(path);
    } else {
        accept();
    }
}

bool OpenPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return QDialog::eventFilter(watched, event);
    if (watched == where_) {
        goToTypedFolder();
    } else {
        returnPressed();
    }
    // Taken here, so the key goes no further to the list, the field or the dialog.
    return true;
}

// One plain folder is opened; a package, a file or several picks are accepted. With nothing
// picked, folder mode accepts the folder shown and song mode does nothing. The Choose button
// differs: it takes a picked folder as the answer without stepping into it.
void OpenPanel::returnPressed() {
    const QModelIndexList picked = list_->selectionModel()->selectedIndexes();
    if (picked.size() == 1 && model_.isFolder(picked.front().row()) &&
        !isPackage(readableName(model_.path(picked.front().row()).filename().native()))) {
        showPath(model_.path(picked.front().row()));
    } else if (!picked.isEmpty() || choosing_ == Choosing::folder) {
        accept();
    }
}

trell::Path OpenPanel::chosenFolder() const {
    const std::vector<trell::Path> paths = chosen();
    return paths.empty() ? model_.folder() : paths.front();
}

// Returns what went wrong as text to show, or nothing on success.
std::optional<std::string> OpenPanel::makeFolder(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == "." || trimmed == ".." || trimmed.contains('/')) {
        return "A folder's name cannot be empty, \".\" or \"..\", nor hold a slash.";
    }
    const trell::Path made = model_.folder() / trimmed.toStdString();
    std::error_code error;
    if (!std::filesystem::create_directory(made, error)) {
        // False without an error means that a folder of that name was already there.
        return error ? error.message() : "There is already an item of that name.";
    }
    showPath(model_.folder());
    // Sorting decides the new folder's row, so it is found by path; once selected, it is what
    // chosenFolder returns.
    for (int row = 0; row < model_.rowCount(); ++row) {
        if (model_.path(row) == made) list_->setCurrentIndex(model_.index(row));
    }
    return std::nullopt;
}

void OpenPanel::askForNewFolder() {
    bool confirmed = false;
    const QString name =
        QInputDialog::getText(this, "New Folder", "Name of the new folder:", QLineEdit::Normal, "", &confirmed);
    // Cancelling also gives an empty name, so the flag decides, and no complaint about the name
    // appears.
    if (!confirmed) return;
    if (const auto problem = makeFolder(name)) QMessageBox::warning(this, "New Folder", qt(*problem));
}

std::vector<trell::Path> OpenPanel::chosen() const {
    // The selection comes in no set order; the set puts the rows in list order, so picks of rows 5
    // and 2 give 2, then 5.
    std::set<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) rows.insert(index.row());
    std::vector<trell::Path> paths;
    for (const int row : rows) paths.push_back(model_.path(row));
    return paths;
}

}  // namespace trellan
