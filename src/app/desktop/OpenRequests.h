// The desktop's way of asking the running app to open songs: a second start of the app hands its songs to the first
// one over D-Bus and ends.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

#include "base/Path.h"

namespace trellan {

class OpenRequests : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tavrin.Trellan")

public:
    static constexpr const char* service = "app.tavrin.Trellan";
    static constexpr const char* path = "/app/tavrin/Trellan";

    // Whether a running app took the songs. Without a session bus there is none to ask, and an app that is quitting
    // takes none.
    static bool handOver(const std::vector<trell::Path>& songs);

    OpenRequests();
    ~OpenRequests() override;

    enum class Claim { taken, heldByAnother, noBus };
    // Takes requests from now on, unless another app already does. A start claims before it builds its window, so
    // that of starts that come together only one opens a window.
    Claim claim();
    // Songs go to `open` from now on, also those that came before.
    void listen(std::function<void(const std::vector<trell::Path>&)> open);
    // For an app that is quitting: it gives up the name, so that the next start opens a window of its own, and refuses
    // a request that was already on its way.
    void refuse();

public Q_SLOTS:
    // Each song's path, its bytes percent-encoded: a name need not be UTF-8, and a D-Bus text must be.
    Q_SCRIPTABLE void Open(const QStringList& songs);

private:
    std::function<void(const std::vector<trell::Path>&)> open_;
    std::vector<trell::Path> early_;
    bool objectRegistered_ = false;
    bool registered_ = false;
};

}  // namespace trellan
