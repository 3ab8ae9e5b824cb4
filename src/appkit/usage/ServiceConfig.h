// Where the ping and the usage statistics go, and what they say of the app that sends them.
#pragma once

#include "appkit/Http.h"

namespace tavrin {

struct PingConfig {
    std::string appID;
    std::optional<QUrl> api;  // ends in a slash; none switches the service off
    std::string appVersion;
    std::string osName;     // of the system that runs the app: "Debian GNU/Linux"
    std::string osVersion;  // "12"
    std::string arch;
    Path folder;

    // "Debian GNU/Linux 12": what the requests and reports call the system.
    std::string system() const;
    // The members that most requests share: app, arch, os and version.
    Json::Object appFacts() const;
    // To a path below `api`, which must be set.
    void post(QObject* owner, const char* path, const Json& body, std::function<void(int status)> done) const;
};

struct UsageConfig : PingConfig {
    std::optional<int64_t> build;
    std::string lang;
};

}  // namespace tavrin
