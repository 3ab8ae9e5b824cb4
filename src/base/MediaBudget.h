// One budget for all the media that the reading of a song unpacks or decodes: a small file must not fill the disk.
#pragma once

#include <cstdint>
#include <source_location>

namespace trell {

// While it lives, the readings of its thread share one budget of `Limits::unpackedMediaBytes`. A conversion is one
// budget; outside one, each reading has a budget of its own. Budgets nest, and an inner one spends the outer one's.
class MediaBudget {
public:
    // Without `used`, the conversion's target plays no media: readers leave it packed, and name the files it would be.
    explicit MediaBudget(bool used = true);
    MediaBudget(const MediaBudget&) = delete;
    MediaBudget& operator=(const MediaBudget&) = delete;
    ~MediaBudget();

    // Call it before the bytes are unpacked. Fails with "too many bytes of unpacked media (the limit is …)".
    static void spend(int64_t bytes, std::source_location where = std::source_location::current());
    // What may still be unpacked.
    static int64_t left();
    static bool used();

private:
    bool isOutermost_;
};

}  // namespace trell
