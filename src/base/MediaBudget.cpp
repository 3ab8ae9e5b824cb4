/*
 * Keeps a running total for each thread, which the outermost budget opens and closes.
 * `currentSpent` is null while no budget is open.
 */
#include "base/MediaBudget.h"

#include <algorithm>

#include "base/Limits.h"

namespace trell {
namespace {
thread_local int64_t* currentSpent = nullptr;
thread_local int64_t outermostSpent = 0;
thread_local bool mediaUsed = true;
}  // namespace

MediaBudget::MediaBudget(bool used) : isOutermost_(!currentSpent) {
    // An inner budget changes nothing, so its `used` is ignored and the total runs on.
    if (!isOutermost_) return;
    outermostSpent = 0;
    currentSpent = &outermostSpent;
    mediaUsed = used;
}

MediaBudget::~MediaBudget() {
    if (!isOutermost_) return;
    currentSpent = nullptr;
    mediaUsed = true;
}

void MediaBudget::spend(int64_t bytes, std::source_location where) {
    if (!currentSpent) {
        checkLimit(static_cast<double>(bytes), Limits::unpackedMediaBytes, "bytes of unpacked media", where);
        return;
    }
    // Negative sizes count as zero, and the total is stored only after the check, so a spend that
    // throws leaves it as it was.
    const int64_t spent = *currentSpent + std::max<int64_t>(bytes, 0);
    checkLimit(static_cast<double>(spent), Limits::unpackedMediaBytes, "bytes of unpacked media", where);
    *currentSpent = spent;
}

bool MediaBudget::used() { return mediaUsed; }

int64_t MediaBudget::left() { return Limits::unpackedMediaBytes - (currentSpent ? *currentSpent : 0); }

}  // namespace trell
