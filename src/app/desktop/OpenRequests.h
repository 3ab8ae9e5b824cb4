// The desktop's way of asking the running app to open songs: a second start of the app hands its songs to the first
// one over D-Bus and ends.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

namespace trellan {

class OpenRequests : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tavrin.Trellan")

public:
    static constexpr const char* service = "app.tavrin.Trellan";
    static constexpr const char* path = "/app/tavrin/Trellan";

    // Whether a running app took the songs. Without a session bus there is none to ask.
    static bool handOver(const QStringList& songs);

    // Takes requests from now on, unless another app already does.
    explicit OpenRequests(std::function<void(const QStringList&)> open);

public Q_SLOTS:
    Q_SCRIPTABLE void Open(const QStringList& songs);

private:
    std::function<void(const QStringList&)> open_;
};

}  // namespace trellan
