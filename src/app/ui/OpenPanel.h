// Picks songs: files, folders and Logic projects alike, which the toolkit's own dialog cannot offer together.
// A Logic project is a folder that is picked as one item, never opened.
#pragma once

#include <QAbstractFileIconProvider>
#include <QDialog>
#include <QFileSystemModel>
#include <QListView>
#include <memory>

#include "base/Path.h"

class QLineEdit;
class QPushButton;

namespace trellan {

class OpenPanel : public QDialog {
public:
    OpenPanel(QWidget* parent, const std::string& message);

    void showFolder(const QString& folder);
    std::vector<trell::Path> chosen() const;

    // Whether a folder is a song of its own rather than a place to look into.
    static bool isPackage(const QString& path);

private:
    void enter(const QModelIndex& index);

    std::unique_ptr<QAbstractFileIconProvider> symbols_;  // outlives the model, which uses it
    QFileSystemModel model_;
    QListView* list_;
    QLineEdit* where_;
    QPushButton* add_;
};

}  // namespace trellan
