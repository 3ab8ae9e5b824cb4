#include "app/desktop/OpenRequests.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace trellan {

bool OpenRequests::handOver(const QStringList& songs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(service)) return false;
    QDBusMessage request = QDBusMessage::createMethodCall(service, path, service, "Open");
    request.setArguments({songs});
    return bus.call(request).type() == QDBusMessage::ReplyMessage;
}

OpenRequests::OpenRequests(std::function<void(const QStringList&)> open) : open_(std::move(open)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerService(service)) return;
    registered_ = bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots);
}

OpenRequests::~OpenRequests() { refuse(); }

void OpenRequests::refuse() {
    if (!std::exchange(registered_, false)) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(path);
    bus.unregisterService(service);
}

void OpenRequests::Open(const QStringList& songs) {
    if (!registered_) {
        sendErrorReply(QDBusError::ServiceUnknown, "The app is quitting.");
        return;
    }
    open_(songs);
}

}  // namespace trellan
