// The app kit as Trellan carries it: the one service object, the usage event of each conversion and the failure
// report of a job. For the main thread.
#pragma once

#include <span>
#include <string_view>

#include "app/core/Queue.h"
#include "appkit/TavrinService.h"

namespace trellan::Tavrin {

// What a build gives the app: its service addresses, its news keys as "id=base64" and the hosts news may link to.
struct BuildSettings {
    std::string_view newsURL;
    std::string_view apiURL;
    std::string_view pingURL;
    std::string_view privacyPolicy;
    std::span<const std::string_view> trustedKeys;
    std::span<const std::string_view> linkHosts;
};

// The settings of this build.
BuildSettings builtSettings();

tavrin::TavrinApp description(const BuildSettings& settings = builtSettings());
tavrin::TavrinService& shared();

// Records a "convert" event; the usage centre decides whether it is kept.
void recordConversion(tavrin::UsageCenter& usage, const Job& job, DAWFormat target, const Outcome& outcome,
                      tavrin::Time at);

tavrin::FailureReport report(const Job& job, bool names, DAWFormat target, const tavrin::UsageConfig& app);

}  // namespace trellan::Tavrin
