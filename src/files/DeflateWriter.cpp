#include "files/DeflateWriter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include "files/DeflateBlocks.h"
#include "platform/Deflate.h"

namespace trell {
namespace {

// The stream made to go on: its last block is no longer marked the last, and an empty stored block follows it, which
// ends its bits on a whole byte as a flush does, so that the next stream starts at the next byte.
void appendOpened(Bytes& joined, ByteView stream) {
    const Deflate::LastBlock last = Deflate::lastBlock(stream);
    const size_t from = joined.size();
    joined.insert(joined.end(), stream.begin(), stream.begin() + (last.end + 7) / 8);
    joined[from + static_cast<size_t>(last.start / 8)] &= static_cast<uint8_t>(~(1u << (last.start % 8)));
    const auto used = static_cast<unsigned>(last.end % 8);  // bits of the stream in its last byte, if not all
    if (used != 0) joined.back() &= static_cast<uint8_t>((1u << used) - 1);
    // The stored block's three bits of header, all 0, fit in what is left of that byte or start the next one; then
    // its length, 0, and the length's complement.
    if (used == 0 || used > 5) joined.push_back(0);
    joined.insert(joined.end(), {0x00, 0x00, 0xFF, 0xFF});
}

ByteView bytesOf(const UnclearedText& text) { return asBytes(std::string_view(text.data(), text.size())); }

// Bytes packed in one call, as the library packs them.
Deflated packedWhole(ByteView bytes) { return {Deflate::encode(bytes), CRC32::checksum(bytes), std::ssize(bytes)}; }

unsigned packingThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

}  // namespace

// Packs the pieces on threads of its own, a few pieces at a time, and joins their streams in order on the caller's
// thread. Where no thread can be had, the caller packs each piece itself.
class DeflateWriter::Packer {
public:
    Packer() = default;
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;
    ~Packer() = default;  // the threads stop before anything they use goes

    // The piece's bytes stay as they are until it is packed: they are `owned`, or `piece` points at them. Waits while
    // enough pieces are being packed already.
    void add(ByteView piece, UnclearedText owned, bool last) {
        std::unique_lock lock(mutex_);
        if (workers_.empty() && !alone_) start();
        const ByteView bytes = owned.empty() ? piece : bytesOf(owned);
        Job job{added_++, bytes, std::move(owned), last};
        if (alone_) {
            lock.unlock();
            pack(encoder_, std::move(job));
            lock.lock();
        } else {
            jobs_.push_back(std::move(job));
            wake_.notify_one();
        }
        const size_t most = workers_.size() + 1;
        joinWhile(lock, [&] { return added_ - joined_ >= most; });
    }

    // The one stream, once the last piece is added.
    Deflated finish() {
        std::unique_lock lock(mutex_);
        joinWhile(lock, [&] { return joined_ < added_; });
        return std::move(stream_);
    }

    // The room of a piece that has been packed, emptied, or none.
    UnclearedText spare() {
        const std::scoped_lock lock(mutex_);
        if (spares_.empty()) return {};
        UnclearedText room = std::move(spares_.back());
        spares_.pop_back();
        return room;
    }

private:
    struct Job {
        size_t index;
        ByteView piece;
        UnclearedText owned;
        bool last;
    };

    void start() {
        for (unsigned count = packingThreads(); workers_.size() < count;) {
            try {
                workers_.emplace_back([this](const std::stop_token& stop) { work(stop); });
            } catch (const std::system_error&) {
                break;
            }
        }
        alone_ = workers_.empty();
    }

    // Not inlined, so that a count of the instructions inside a part of a run can take in its packing threads.
    [[gnu::noinline]] void work(const std::stop_token& stop) {
        std::optional<Deflate::Encoder> encoder;
        for (;;) {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [&] { return !jobs_.empty(); }) || stop.stop_requested()) return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            pack(encoder, std::move(job));
        }
    }

    // Packs on the calling thread, and leaves the stream for joining.
    void pack(std::optional<Deflate::Encoder>& encoder, Job job) {
        Deflated piece{{}, CRC32::checksum(job.piece), std::ssize(job.piece)};
        std::exception_ptr failure;
        try {
            if (!encoder) encoder.emplace();
            Bytes packed = encoder->encode(job.piece);
            if (job.last) {
                piece.stream = std::move(packed);
            } else {
                appendOpened(piece.stream, packed);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::scoped_lock lock(mutex_);
            if (failure && !failure_) failure_ = failure;
            ready_.emplace(job.index, std::move(piece));
            if (job.owned.capacity() > 0) {
                job.owned.clear();
                spares_.push_back(std::move(job.owned));
            }
        }
        done_.notify_all();
    }

    // Joins the streams that are ready, in order, and waits for more while `waiting()` holds.
    template <class Waiting>
    void joinWhile(std::unique_lock<std::mutex>& lock, Waiting waiting) {
        for (;;) {
            if (failure_) std::rethrow_exception(failure_);
            for (auto next = ready_.find(joined_); next != ready_.end(); next = ready_.find(joined_)) {
                const Deflated& piece = next->second;
                stream_.stream.insert(stream_.stream.end(), piece.stream.begin(), piece.stream.end());
                stream_.checksum = CRC32::joined(stream_.checksum, piece.checksum, piece.size);
                stream_.size += piece.size;
                ready_.erase(next);
                ++joined_;
            }
            if (!waiting()) return;
            done_.wait(lock);
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;  // a piece to pack
    std::condition_variable done_;      // a piece packed
    std::deque<Job> jobs_;
    std::map<size_t, Deflated> ready_;  // packed pieces by their place
    std::vector<UnclearedText> spares_;
    std::exception_ptr failure_;
    Deflated stream_;  // the pieces joined so far
    size_t added_ = 0;
    size_t joined_ = 0;
    bool alone_ = false;
    std::optional<Deflate::Encoder> encoder_;  // the caller's, when it packs alone
    std::vector<std::jthread> workers_;        // last, so that they stop first
};

Deflated deflate(ByteView bytes) {
    constexpr size_t pieceBytes = DeflateWriter::pieceBytes;
    if (bytes.size() <= pieceBytes) return packedWhole(bytes);
    DeflateWriter::Packer packer;
    for (size_t at = 0; at < bytes.size(); at += pieceBytes) {
        const ByteView piece = bytes.subspan(at, std::min(pieceBytes, bytes.size() - at));
        packer.add(piece, {}, at + piece.size() == bytes.size());
    }
    return packer.finish();
}

DeflateWriter::DeflateWriter() = default;
DeflateWriter::~DeflateWriter() = default;

void DeflateWriter::write(UnclearedText& piece) {
    if (!held_.empty()) {
        if (!packer_) packer_ = std::make_unique<Packer>();
        packer_->add({}, std::move(held_), false);
    }
    held_ = std::move(piece);
    piece = packer_ ? packer_->spare() : UnclearedText();
}

Deflated DeflateWriter::finish() && {
    if (!packer_) return packedWhole(bytesOf(held_));
    packer_->add({}, std::move(held_), true);
    return packer_->finish();
}

}  // namespace trell
