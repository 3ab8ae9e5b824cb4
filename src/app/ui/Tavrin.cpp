/*
 * Fills the app kit's structures from the values built into the app and from the queue's jobs.
 * builtSettings() feeds description(), from which shared() makes the one service on its first
 * call. recordConversion() and report() turn a single job into a usage event and a failure report,
 * both carrying the pair of formats that formats() makes.
 */
#include "app/ui/Tavrin.h"

#include <QCoreApplication>

#include "app/ui/BuildSettings.h"
#include "appkit/usage/RunningSystem.h"
#include "base/Product.h"

namespace trellan::Tavrin {
namespace {

constexpr int64_t mostCount = 100000;
constexpr std::array<int64_t, 4> trackEdges{1, 10, 50, 100};

tavrin::UsageValues formats(DAWFormat from, DAWFormat to) {
    return {{"from", trell::rawValue(from)}, {"to", trell::rawValue(to)}};
}

// Each "id=key".
std::map<std::string, std::string> trustedKeys(std::span<const std::string_view> pairs) {
    std::map<std::string, std::string> keys;
    for (const std::string_view pair : pairs) {
        // Splits at the first "=", so the padding of a base64 key stays in the key: "k1=YWI="
        // gives "k1" and "YWI=". A pair with no "=" or nothing before it is passed over, and of
        // two with the same id the later wins.
        const size_t equals = pair.find('=');
        if (equals != std::string::npos && equals > 0)
            keys[std::string(pair.substr(0, equals))] = pair.substr(equals + 1);
    }
    return keys;
}

}  // namespace

BuildSettings builtSettings() {
    return {.newsURL = built::newsURL,
            .apiURL = built::apiURL,
            .pingURL = built::pingURL,
            .privacyPolicy = built::privacyPolicy,
            .trustedKeys = built::trustedKeys,
            .linkHosts = built::linkHosts};
}

tavrin::TavrinApp description(const BuildSettings& settings) {
    return {.id = "tavrin-trell",
            .name = trell::productName,
            .version = QCoreApplication::applicationVersion().toStdString(),
            .newsURL = std::string(settings.newsURL),
            .apiURL = std::string(settings.apiURL),
            .pingURL = std::string(settings.pingURL),
            .trustedKeys = trustedKeys(settings.trustedKeys),
            .linkHosts = {settings.linkHosts.begin(), settings.linkHosts.end()},
            .privacyPolicy = std::string(settings.privacyPolicy),
            .statsDetail = "App version, the system and its version (" + tavrin::RunningSystem::current().text() +
                           "), which formats you convert between, and whether it worked.",
            .reportsDetail = "Offer to send a report when a conversion fails"};
}

tavrin::TavrinService& shared() {
    // The description is taken once, so the application's version must be set before the first
    // call, as runTrellan() does.
    static auto* service = new tavrin::TavrinService(description());  // lives as long as the process
    return *service;
}

void recordConversion(tavrin::UsageCenter& usage, const Job& job, DAWFormat target, const Outcome& outcome,
                      tavrin::Time at) {
    tavrin::UsageValues props = formats(job.sourceFormat, target);
    if (outcome.tracks) props["tracks"] = tavrin::UsageEvent::bucket(*outcome.tracks, trackEdges);
    // A failed conversion carries no counts of to-dos or warnings. Those of one that worked are
    // capped: 250000 is recorded as 100000.
    if (outcome.ok) {
        props["todo"] = std::min(outcome.todo, mostCount);
        props["warnings"] = std::min(outcome.warnings, mostCount);
    }
    usage.record(tavrin::UsageEvent::make("convert", outcome.ok, outcome.ms, std::move(props), at));
}

tavrin::FailureReport report(const Job& job, bool names, DAWFormat target, const tavrin::UsageConfig& app) {
    // A job without a failure still gives a report, filled from a default Failure.
    const Failure failure = job.failure.value_or(Failure{});
    tavrin::FailureFacts facts{.error = failure.message,
                               .code = failure.code,
                               .summary = trell::rawValue(job.sourceFormat) + " → " + trell::rawValue(target),
                               .context = formats(job.sourceFormat, target),
                               .ms = failure.ms,
                               .source = job.source,
                               .lines = {}};
    tavrin::Redactor redactor = tavrin::Redactor::forCurrentUser();
    // Must be set before make(), which gets the message and the source path as they are, together
    // with this redactor.
    redactor.names = names;
    return tavrin::FailureReport::make(facts, app, redactor);
}

}  // namespace trellan::Tavrin
