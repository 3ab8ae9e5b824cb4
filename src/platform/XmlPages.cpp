#include "platform/XmlPages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/HugePages.h"

namespace trell::XmlPages {
namespace {

// pugixml takes its memory in pages of some 32 KB, and a document of a million elements takes thousands of them. They
// come from blocks that ask the system for huge pages, so that the system need not step in for each 4 KB the parser
// touches first: that cost a quarter of the time to read a large set. What does not fit a block comes from malloc.
class PageBlocks {
public:
    static void* allocate(size_t size) { return instance().take(size); }
    static void deallocate(void* memory) { instance().give(memory); }

private:
    struct Block {
        char* start;
        size_t used = 0;
        int64_t live = 0;  // allocations not yet given back
        // Allocations given back whose pages the system does not have back yet, and their bytes.
        std::vector<std::pair<uintptr_t, uintptr_t>> given;
        size_t givenBytes = 0;
    };
    // Before each allocation, aligned as malloc aligns.
    struct alignas(std::max_align_t) Header {
        Block* block;  // null for one from malloc
        size_t room;   // with the header
    };

    static constexpr size_t blockBytes = size_t{64} << 20;
    static constexpr size_t hugePage = size_t{2} << 20;
    static constexpr uintptr_t systemPage = 4096;
    static constexpr size_t largest = blockBytes / 16;
    // What a block holds of allocations given back before the system has their pages back, all at once.
    static constexpr size_t heldBack = size_t{4} << 20;

    // Never destroyed: a document that outlives the others still gives its pages back.
    static PageBlocks& instance() {
        static auto* const blocks = new PageBlocks;
        return *blocks;
    }

    void* take(size_t size) {
        const size_t room = (sizeof(Header) + size + alignof(Header) - 1) / alignof(Header) * alignof(Header);
        if (room <= largest) {
            const std::scoped_lock lock(mutex_);
            if (!current_ || current_->used + room > blockBytes) current_ = newBlock();
            if (current_) {
                auto* header = reinterpret_cast<Header*>(current_->start + current_->used);
                current_->used += room;
                ++current_->live;
                header->block = current_;
                header->room = room;
                return header + 1;
            }
        }
        auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
        if (!header) return nullptr;
        header->block = nullptr;
        return header + 1;
    }

    void give(void* memory) {
        if (!memory) return;
        Header* header = static_cast<Header*>(memory) - 1;
        Block* block = header->block;
        if (!block) {
            std::free(header);
            return;
        }
        const std::scoped_lock lock(mutex_);
        if (--block->live > 0) {
            // A block is never taken from again, so the system may have the whole pages of freed allocations back:
            // a document that is built and torn down piece by piece, as a Live set's tracks are, would otherwise hold
            // its pieces until the block's last page goes. They go back a few megabytes at a time, which spares a
            // document torn down whole a call for each of its pages, as its blocks then go whole.
            const auto from = reinterpret_cast<uintptr_t>(header);
            try {
                block->given.emplace_back(from, from + header->room);
            } catch (const std::bad_alloc&) {
                givePagesBack(from, from + header->room);
                return;
            }
            block->givenBytes += header->room;
            if (block->givenBytes >= heldBack) {
                giveBack(std::move(block->given));
                block->given = {};
                block->givenBytes = 0;
            }
            return;
        }
        if (block == current_) current_ = nullptr;
        munmap(block->start, blockBytes);
        delete block;
    }

    // The whole pages of the allocations, those next to each other taken together.
    static void giveBack(std::vector<std::pair<uintptr_t, uintptr_t>> given) {
        std::ranges::sort(given);
        for (size_t first = 0; first < given.size();) {
            uintptr_t end = given[first].second;
            size_t next = first + 1;
            while (next < given.size() && given[next].first == end) end = given[next++].second;
            givePagesBack(given[first].first, end);
            first = next;
        }
    }

    static void givePagesBack(uintptr_t from, uintptr_t to) {
        const uintptr_t first = (from + systemPage - 1) / systemPage * systemPage;
        const uintptr_t end = to / systemPage * systemPage;
        if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
    }

    // Aligned to a huge page; null when the system has no room.
    static Block* newBlock() {
        void* mapped = mmap(nullptr, blockBytes + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return nullptr;
        char* const base = static_cast<char*>(mapped);
        const auto address = reinterpret_cast<uintptr_t>(base);
        char* const start = base + ((hugePage - address % hugePage) % hugePage);
        if (start > base) munmap(base, static_cast<size_t>(start - base));
        munmap(start + blockBytes, static_cast<size_t>(base + blockBytes + hugePage - (start + blockBytes)));
        preferHugePages(start, blockBytes);
        return new Block{start};
    }

    std::mutex mutex_;
    Block* current_ = nullptr;
};

}  // namespace

void* allocate(size_t size) { return PageBlocks::allocate(size); }
void deallocate(void* memory) { PageBlocks::deallocate(memory); }

}  // namespace trell::XmlPages
