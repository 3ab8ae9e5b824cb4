// Where pugixml takes the memory of its documents from.
#pragma once

#include <cstddef>

namespace trell::XmlPages {

// The library's allocation and release: pages of blocks that ask the system for huge pages.
void* allocate(size_t size);
void deallocate(void* memory);

}  // namespace trell::XmlPages
