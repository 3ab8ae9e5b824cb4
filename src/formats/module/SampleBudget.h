// Headers may share one block of sample data, so a small module could otherwise decode to gigabytes.
#pragma once

#include <fmt/core.h>

#include "base/Limits.h"
#include "formats/module/Buf.h"

namespace trell::TrackerSong {

class SampleBudget {
public:
    explicit SampleBudget(const Buf& buf) : buf_(buf) {}

    // Call it before the values are decoded.
    void spend(int64_t values) {
        constexpr int64_t bytesPerValue = 2;
        spent_ += values * bytesPerValue;
        if (spent_ > Limits::moduleSampleBytes)
            buf_.fail(
                fmt::format("its samples decode to more than {} MiB", Limits::moduleSampleBytes / Limits::mebibyte));
    }

private:
    const Buf& buf_;
    int64_t spent_ = 0;
};

}  // namespace trell::TrackerSong
