#include "app/desktop/Desktop.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QUrl>
#include <QWidget>

namespace trellan::Desktop {
namespace {

constexpr int replyTimeout = 3000;  // ms

QStringList fileURLs(const std::vector<trell::Path>& files) {
    QStringList urls;
    for (const trell::Path& file : files) {
        urls << QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    }
    return urls;
}

// Whether the service answered the call without an error.
bool call(const QString& service, const QString& path, const QString& interface, const QString& method,
          const QList<QVariant>& arguments) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, replyTimeout).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

void notifyFinished(QWidget* window, const std::string& body) {
    if (window && !window->isActiveWindow()) QApplication::alert(window);
    const QVariantMap hints{{"suppress-sound", true}, {"category", "transfer.complete"}};
    call("org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify",
         {QString("Tavrin Trellan"), 0u, QString("trellan"), QString("Conversion finished"),
          QString::fromStdString(body), QStringList(), hints, -1});
}

void reveal(const std::vector<trell::Path>& files) {
    if (files.empty()) return;
    const bool shown = call("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                            "org.freedesktop.FileManager1", "ShowItems", {fileURLs(files), QString()});
    if (shown) return;
    const QString folder = QUrl::fromLocalFile(QString::fromStdString(files.front().parent_path().string())).toString();
    call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.OpenURI",
         "OpenURI", {QString(), folder, QVariantMap()});
}

}  // namespace trellan::Desktop
