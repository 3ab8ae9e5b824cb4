/*
 * Puts together how the app and its system are described in requests, and resolves each request
 * path against the service address.
 */
#include "appkit/usage/ServiceConfig.h"

#include <fmt/core.h>

#include "appkit/usage/RunningSystem.h"

namespace tavrin {

std::string PingConfig::system() const { return RunningSystem{osName, osVersion}.text(); }

Json::Object PingConfig::appFacts() const {
    return {{"app", appID}, {"arch", arch}, {"os", system()}, {"version", appVersion}};
}

void PingConfig::post(QObject* owner, const char* path, const Json& body, std::function<void(int status)> done) const {
    // `resolved` replaces only what follows the last slash of `api`, so a path must not begin with
    // a slash if it is to stay below that address.
    const std::string userAgent = fmt::format("Tavrin/{} ({}; {})", appVersion, system(), arch);
    Http::post(owner, api.value().resolved(QUrl(path)), userAgent, body, std::move(done));
}

}  // namespace tavrin
