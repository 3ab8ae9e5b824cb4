// Picks songs: files, folders and Logic projects alike, which the toolkit's own dialog cannot offer together. A Logic
// project is a folder that is picked as one item, never opened. It also picks the one folder to save into, where a
// new folder can be made. Every path is kept as the system's bytes, so that a name that is not UTF-8 is kept whole.
#pragma once

#include <QAbstractFileIconProvider>
#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <memory>
#include <optional>

#include "base/Path.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace trellan {

// The entries of one folder, by their paths as the system gives them, so that a name that is not UTF-8 is listed and
// picked too. Folders come first, hidden entries not at all.
class FolderEntries : public QAbstractListModel {
public:
    explicit FolderEntries(const QAbstractFileIconProvider& symbols) : symbols_(symbols) {}

    void list(const trell::Path& folder, bool foldersOnly = false);
    const trell::Path& folder() const { return folder_; }
    const trell::Path& path(int row) const { return entries_.at(static_cast<size_t>(row)).path; }
    bool isFolder(int row) const { return entries_.at(static_cast<size_t>(row)).folder; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Entry {
        trell::Path path;
        bool folder = false;
        QString name;
    };

    const QAbstractFileIconProvider& symbols_;
    trell::Path folder_;
    std::vector<Entry> entries_;
};

class OpenPanel : public QDialog {
public:
    enum class Choosing { songs, folder };

    OpenPanel(QWidget* parent, const std::string& message, Choosing choosing = Choosing::songs);

    void showFolder(const QString& folder);
    void showPath(const trell::Path& folder);
    std::vector<trell::Path> chosen() const;
    // The folder to save into: the one chosen in the list, else the one shown.
    trell::Path chosenFolder() const;
    // Makes a folder of that name in the one shown and chooses it. An error's text when it cannot.
    std::optional<std::string> makeFolder(const QString& name);

    // Whether a folder is a song of its own rather than a place to look into.
    static bool isPackage(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enter(const QModelIndex& index);
    void askForNewFolder();
    // Return in the list: into the one folder chosen, else what Add does with the choice.
    void returnPressed();
    // Add needs a choice; Choose always has the folder shown.
    void enableAdd();
    // Return in the Folder field: into the folder it names, else a word that there is none.
    void goToTypedFolder();
    trell::Path typedFolder() const;

    Choosing choosing_;
    std::unique_ptr<QAbstractFileIconProvider> symbols_;  // outlives the model, which uses it
    FolderEntries model_;
    QListView* list_;
    QLineEdit* where_;
    QLabel* notFound_;
    QPushButton* add_;
};

}  // namespace trellan
