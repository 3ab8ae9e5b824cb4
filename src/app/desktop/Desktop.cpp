/*
 * Sends calls to desktop services over D-Bus without blocking, and chains fallbacks as callbacks.
 * A callback runs when there is no session bus or the reply is an error. Revealing files tries the
 * file manager, then the portal, then QDesktopServices, each only after the one before failed; a
 * failed notification is dropped silently.
 */
#include "app/desktop/Desktop.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include "base/Product.h"

namespace trellan::Desktop {
namespace {

QStringList fileURLs(const std::vector<trell::Path>& files) {
    QStringList urls;
    // FullyEncoded keeps the escapes; the default form would decode some of them.
    for (const trell::Path& file : files) urls << fileUrl(file).toString(QUrl::FullyEncoded);
    return urls;
}

QDBusMessage methodCall(const QString& service, const QString& path, const QString& interface, const QString& method,
                        const QList<QVariant>& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return message;
}

// Calls without waiting, and runs `failed` on the main thread if the service does not answer.
void callThen(const QDBusMessage& message, std::function<void()> failed) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Runs before callThen returns here; after a failed call it runs later, from the event
        // loop.
        failed();
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, failed] {
        watcher->deleteLater();
        if (watcher->isError()) failed();
    });
}

}  // namespace

QUrl fileUrl(const trell::Path& file) {
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(file.native()).toPercentEncoding("/"),
                             QUrl::StrictMode);
}

void notifyFinished(QWidget* window, const std::string& body) {
    if (window && !window->isActiveWindow()) QApplication::alert(window);
    const QVariantMap hints{{"suppress-sound", true}, {"category", "transfer.complete"}};
    // The C++ types fix the D-Bus signature, so 0u must stay unsigned and -1 signed. The 0
    // replaces no earlier notification, and -1 leaves the display time to the server.
    callThen(methodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                        "org.freedesktop.Notifications", "Notify",
                        {QString(trell::productName), 0u, QString("trellan"), QString("Conversion finished"),
                         QString::fromStdString(body), QStringList(), hints, -1}),
             [] {});
}

void reveal(const std::vector<trell::Path>& files, std::function<void()> failed) {
    if (files.empty()) return;
    const QUrl folder = fileUrl(files.front().parent_path());
    const QDBusMessage openFolder =
        methodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                   "org.freedesktop.portal.OpenURI", "OpenURI", {QString(), folder.toString(), QVariantMap()});
    // Captures copies, since the replies can arrive after reveal() has returned.
    const auto openByDefault = [folder, failed = std::move(failed)] {
        if (!QDesktopServices::openUrl(folder)) failed();
    };
    callThen(methodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
                        "ShowItems", {fileURLs(files), QString()}),
             [openFolder, openByDefault] { callThen(openFolder, openByDefault); });
}

}  // namespace trellan::Desktop
