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
    bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots);
}

void OpenRequests::Open(const QStringList& songs) { open_(songs); }

}  // namespace trellan
