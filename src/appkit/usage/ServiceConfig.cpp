#include "appkit/usage/ServiceConfig.h"

#include <fmt/core.h>

namespace tavrin {

Json::Object PingConfig::appFacts() const {
    return {{"app", appID}, {"arch", arch}, {"os", osVersion}, {"version", appVersion}};
}

void PingConfig::post(QObject* owner, const char* path, const Json& body, std::function<void(int status)> done) const {
    // The service reads the system's version from this form, whatever the system is.
    const std::string userAgent = fmt::format("Tavrin/{} (macOS {}; {})", appVersion, osVersion, arch);
    Http::post(owner, api.value().resolved(QUrl(path)), userAgent, body, std::move(done));
}

}  // namespace tavrin
