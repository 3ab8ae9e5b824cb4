// Asking the system to back large, freshly taken memory with huge pages. The first touch of each page of new memory
// costs a trip into the system; with pages of 2 MB in place of 4 KB, a document of a hundred megabytes takes some fifty
// such trips instead of twenty-five thousand.
#pragma once

#include <cstddef>

namespace trell {

// Advice only: memory the system cannot or will not back so stays as it is. Best given before the memory is touched.
void preferHugePages(void* start, size_t bytes);

}  // namespace trell
