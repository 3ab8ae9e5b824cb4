#include "app/ui/Tavrin.h"

#include <QCoreApplication>

#include "base/Text.h"

namespace trellan::Tavrin {
namespace {

constexpr int64_t mostCount = 100000;
constexpr std::array<int64_t, 4> trackEdges{1, 10, 50, 100};

tavrin::UsageValues formats(DAWFormat from, DAWFormat to) {
    return {{"from", trell::rawValue(from)}, {"to", trell::rawValue(to)}};
}

// "id=key;id=key", as the build was given them.
std::map<std::string, std::string> trustedKeys(std::string_view setting) {
    std::map<std::string, std::string> keys;
    for (const std::string& pair : trell::split(setting, ';')) {
        const size_t equals = pair.find('=');
        if (equals != std::string::npos && equals > 0) keys[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    return keys;
}

}  // namespace

tavrin::TavrinApp description() {
    return {.id = "tavrin-trell",
            .name = "Tavrin Trellan",
            .version = QCoreApplication::applicationVersion().toStdString(),
            .newsURL = TRELLAN_NEWS_URL,
            .apiURL = TRELLAN_API_URL,
            .pingURL = TRELLAN_PING_URL,
            .trustedKeys = trustedKeys(TRELLAN_TRUSTED_KEYS),
            .linkHosts = trell::split(TRELLAN_LINK_HOSTS, ';'),
            .privacyPolicy = TRELLAN_PRIVACY_POLICY,
            .statsDetail = "App version, macOS version, which formats you convert between, and whether it worked.",
            .reportsDetail = "Offer to send a report when a conversion fails"};
}

tavrin::TavrinService& shared() {
    static auto* service = new tavrin::TavrinService(description());  // lives as long as the process
    return *service;
}

void recordConversion(tavrin::UsageCenter& usage, const Job& job, DAWFormat target, const Outcome& outcome,
                      tavrin::Time at) {
    tavrin::UsageValues props = formats(job.sourceFormat, target);
    if (outcome.tracks) props["tracks"] = tavrin::UsageEvent::bucket(*outcome.tracks, trackEdges);
    if (outcome.ok) {
        props["todo"] = std::min(outcome.todo, mostCount);
        props["warnings"] = std::min(outcome.warnings, mostCount);
    }
    usage.record(tavrin::UsageEvent::make("convert", outcome.ok, outcome.ms, std::move(props), at));
}

tavrin::FailureReport report(const Job& job, bool names, DAWFormat target, const tavrin::UsageConfig& app) {
    const Failure failure = job.failure.value_or(Failure{});
    tavrin::FailureFacts facts{.error = failure.message,
                               .code = failure.code,
                               .summary = trell::rawValue(job.sourceFormat) + " → " + trell::rawValue(target),
                               .context = formats(job.sourceFormat, target),
                               .ms = failure.ms,
                               .source = job.source,
                               .lines = {}};
    tavrin::Redactor redactor = tavrin::Redactor::forCurrentUser();
    redactor.names = names;
    return tavrin::FailureReport::make(facts, app, redactor);
}

}  // namespace trellan::Tavrin
