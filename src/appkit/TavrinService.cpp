#include "appkit/TavrinService.h"

#include <QDesktopServices>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>

#include "appkit/news/NewsChecks.h"
#include "appkit/usage/RunningSystem.h"
#include "base/NumberText.h"
#include "platform/Environment.h"

namespace tavrin {
namespace {

using trell::environmentValue;

Path stateFolder(const TavrinApp& app, const char* variable, const char* name) {
    if (const auto chosen = environmentValue(variable); chosen && !chosen->empty()) return *chosen;
    return Path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) / app.name / name;
}

std::string appVersion(const TavrinApp& app) { return app.version.empty() ? "0" : app.version; }

const RunningSystem& runningSystem() {
    static const RunningSystem system = RunningSystem::current();
    return system;
}

std::string languageCode() {
    const QLocale::Language language = QLocale::system().language();
    return language == QLocale::C ? "en" : QLocale::languageToCode(language).toStdString();
}

std::vector<std::string> preferredLanguages() {
    if (QLocale::system().language() == QLocale::C) return {languageCode()};
    std::vector<std::string> languages;
    for (const QString& language : QLocale::system().uiLanguages()) languages.push_back(language.toStdString());
    return languages;
}

NewsConfig newsConfig(const TavrinApp& app) {
    NewsPackage::TrustedKeys trusted;
    for (const auto& [id, text] : app.trustedKeys) {
        if (const auto key = trell::fromBase64(text)) trusted[id] = *key;
    }
    return {.appID = app.id,
            .url = serviceAddress(environmentValue("TAVRIN_NEWS_URL").value_or(app.newsURL)),
            .trusted = std::move(trusted),
            .rules = {app.linkHosts},
            .audience = {appVersion(app), runningSystem().version, preferredLanguages()},
            .folder = stateFolder(app, "TAVRIN_NEWS_HOME", "News")};
}

PingConfig uploadConfig(const TavrinApp& app, const char* addressVariable, const std::string& builtInAddress) {
    return {.appID = app.id,
            .api = serviceBase(environmentValue(addressVariable).value_or(builtInAddress)),
            .appVersion = appVersion(app),
            .osName = runningSystem().name,
            .osVersion = runningSystem().version,
            .arch = QSysInfo::currentCpuArchitecture().toStdString(),
            .folder = stateFolder(app, "TAVRIN_USAGE_HOME", "Usage")};
}

}  // namespace

TavrinService::TavrinService(TavrinApp description)
    : app(std::move(description)),
      news(newsConfig(app)),
      usage({uploadConfig(app, "TAVRIN_API_URL", app.apiURL), trell::parseInteger(app.build), languageCode()}),
      ping(uploadConfig(app, "TAVRIN_PING_URL", app.pingURL)) {}

void TavrinService::launch() {
    news.launch();
    ping.start();
    usage.record(UsageEvent::launch(systemTime()));
    usage.start();
}

bool TavrinService::asksConsent() const { return usage.needsConsent() && usage.config().api; }

void TavrinService::open(const QUrl& link) const {
    if (!NewsLinks::problem(link.toEncoded().toStdString(), news.config().rules)) QDesktopServices::openUrl(link);
}

}  // namespace tavrin
