/*
 * Passes songs from a second start of the app to the running one, which is found by the service
 * name it holds on the session bus. The receiver exports its object, takes the name, and keeps
 * songs that arrive before a listener is set. Once it gives up the name, requests fail and the
 * sender learns that its songs were not taken.
 */
#include "app/desktop/OpenRequests.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace trellan {

bool OpenRequests::handOver(const std::vector<trell::Path>& songs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(service)) return false;
    QStringList encoded;
    for (const trell::Path& song : songs) {
        // A byte E9 in a name travels as "%E9", and Open() restores the same byte.
        encoded << QString::fromLatin1(QByteArray::fromStdString(song.native()).toPercentEncoding("/"));
    }
    QDBusMessage request = QDBusMessage::createMethodCall(service, path, service, "Open");
    request.setArguments({encoded});
    return bus.call(request).type() == QDBusMessage::ReplyMessage;
}

OpenRequests::OpenRequests() = default;

OpenRequests::~OpenRequests() { refuse(); }

OpenRequests::Claim OpenRequests::claim() {
    if (registered_) return Claim::taken;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Claim::noBus;
    // The object is there before the name is, so that a request sent as soon as the name shows finds it.
    if (!objectRegistered_) objectRegistered_ = bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots);
    if (!objectRegistered_) return Claim::noBus;
    // If another app holds the name, the object stays registered and a later claim tries only the
    // name.
    registered_ = bus.registerService(service);
    return registered_ ? Claim::taken : Claim::heldByAnother;
}

void OpenRequests::listen(std::function<void(const std::vector<trell::Path>&)> open) {
    open_ = std::move(open);
    // early_ is emptied before the callback runs, so these songs are not delivered twice.
    if (!early_.empty()) open_(std::exchange(early_, {}));
}

void OpenRequests::refuse() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Resetting the flags makes a second call do nothing, as when the destructor follows refuse().
    if (std::exchange(objectRegistered_, false)) bus.unregisterObject(path);
    if (std::exchange(registered_, false)) bus.unregisterService(service);
}

void OpenRequests::Open(const QStringList& songs) {
    if (!registered_) {
        sendErrorReply(QDBusError::ServiceUnknown, "The app is quitting.");
        return;
    }
    std::vector<trell::Path> paths;
    for (const QString& song : songs)
        paths.emplace_back(QByteArray::fromPercentEncoding(song.toLatin1()).toStdString());
    if (open_) {
        open_(paths);
    } else {
        early_.insert(early_.end(), paths.begin(), paths.end());
    }
}

}  // namespace trellan
