// The app kit as Trellan carries it: the one service object, the usage event of each conversion and the failure
// report of a job. For the main thread.
#pragma once

#include "app/core/Queue.h"
#include "appkit/TavrinService.h"

namespace trellan::Tavrin {

tavrin::TavrinApp description();
tavrin::TavrinService& shared();

// Records a "convert" event; the usage centre decides whether it is kept.
void recordConversion(tavrin::UsageCenter& usage, const Job& job, DAWFormat target, const Outcome& outcome,
                      tavrin::Time at);

tavrin::FailureReport report(const Job& job, bool names, DAWFormat target, const tavrin::UsageConfig& app);

}  // namespace trellan::Tavrin
