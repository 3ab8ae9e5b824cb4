#include "platform/HugePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace trell {

void preferHugePages(void* start, size_t bytes) {
    constexpr size_t hugePageBytes = size_t{2} << 20;
    if (bytes < hugePageBytes) return;  // it would hold no huge page
    static const auto pageBytes = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // The advice takes whole pages, so it covers the ones that lie entirely inside.
    const auto first = (reinterpret_cast<uintptr_t>(start) + pageBytes - 1) / pageBytes * pageBytes;
    const auto end = (reinterpret_cast<uintptr_t>(start) + bytes) / pageBytes * pageBytes;
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace trell
