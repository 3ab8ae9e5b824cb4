#include "platform/AudioDecoder.h"

#include <fmt/core.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "base/ByteReader.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace trell {
namespace {

constexpr int64_t signatureBytes = 12;

std::mutex opening;  // the library keeps global state while it opens a file

// ffmpeg's name for a container that may hold AAC. Left to guess, it would also follow playlists to other files.
std::optional<std::string> containerOf(ByteView start) {
    const ByteReader reader(start, std::endian::big);
    constexpr uint16_t adtsMask = 0xFFF6;
    constexpr uint16_t adtsSync = 0xFFF0;
    if (reader.matches(4, "ftyp")) return "mov";
    if (reader.matches(0, "caff")) return "caf";
    if (reader.matches(0, "ID3") || (reader.tryAt<uint16_t>(0).value_or(0) & adtsMask) == adtsSync) return "aac";
    return std::nullopt;
}

// Into Sun's AU format, whose header need not know the length.
bool decodeWithFFmpeg(const Path& path, const std::string& container, int output) {
    const bool succeeded =
        runToFile({"ffmpeg", "-nostdin", "-protocol_whitelist", "file", "-f", container, "-i",
                   "file:" + std::filesystem::absolute(path).string(), "-map", "0:a:0", "-map_metadata", "-1", "-c:a",
                   "pcm_f32be", "-fs", std::to_string(Limits::inflatedMediaBytes), "-f", "au", "pipe:1"},
                  output);
    // At the size limit ffmpeg stops as if it were done.
    return succeeded && lseek(output, 0, SEEK_END) < Limits::inflatedMediaBytes && lseek(output, 0, SEEK_SET) == 0;
}

}  // namespace

// The part of a file that holds its samples, read through the library's virtual file.
struct AudioDecoder::Window {
    int descriptor;
    int64_t offset;
    int64_t length;
    int64_t position = 0;

    static sf_count_t fileLength(void* window) { return static_cast<Window*>(window)->length; }
    static sf_count_t tell(void* window) { return static_cast<Window*>(window)->position; }
    static sf_count_t seek(sf_count_t offset, int whence, void* user) {
        Window& window = *static_cast<Window*>(user);
        const int64_t from = whence == SEEK_CUR ? window.position : whence == SEEK_END ? window.length : 0;
        window.position = std::clamp<int64_t>(from + offset, 0, window.length);
        return window.position;
    }
    static sf_count_t read(void* target, sf_count_t count, void* user) {
        Window& window = *static_cast<Window*>(user);
        const int64_t wanted = std::min<int64_t>(count, window.length - window.position);
        int64_t done = 0;
        while (done < wanted) {
            const ssize_t got = pread(window.descriptor, static_cast<char*>(target) + done, wanted - done,
                                      window.offset + window.position + done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += got;
        }
        window.position += done;
        return done;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
};

AudioDecoder::~AudioDecoder() = default;

AudioDecoder::AudioDecoder(const Path& path, const RawLayout& layout)
    : name_(fileName(path)), file_(nullptr, std::fclose), sound_(nullptr, sf_close) {
    readFileStart(path, signatureBytes);  // refuses all but regular files
    file_.reset(std::fopen(path.c_str(), "rbe"));
    if (!file_) throwSystemError("open", path);
    const int width = layout.isFloat      ? (layout.bits == 64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT)
                      : layout.bits == 24 ? SF_FORMAT_PCM_24
                      : layout.bits == 32 ? SF_FORMAT_PCM_32
                                          : SF_FORMAT_PCM_16;
    window_ = std::make_unique<Window>(Window{fileno(file_.get()), layout.offset, layout.bytes});
    SF_VIRTUAL_IO access{&Window::fileLength, &Window::seek, &Window::read, &Window::write, &Window::tell};
    SF_INFO facts{.samplerate = layout.rate,
                  .channels = layout.channels,
                  .format = SF_FORMAT_RAW | width | (layout.bigEndian ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE)};
    {
        const std::lock_guard lock(opening);
        sound_.reset(sf_open_virtual(&access, SFM_READ, &facts, window_.get()));
    }
    if (!sound_) throw ConversionError(fmt::format("bad audio format: {}", name_), "Audio-104");
    info_ = {facts.frames, facts.samplerate, facts.channels};
}

AudioDecoder::AudioDecoder(const Path& path)
    : name_(fileName(path)), file_(nullptr, std::fclose), sound_(nullptr, sf_close) {
    const Bytes start = readFileStart(path, signatureBytes);  // refuses all but regular files
    file_.reset(std::fopen(path.c_str(), "rbe"));
    if (!file_) throwSystemError("open", path);
    if (openSound()) return;

    if (const auto container = containerOf(start)) {
        file_.reset(std::tmpfile());  // has no name, so nothing is left behind however we end
        if (!file_) throwSystemError("decode", path);
        if (decodeWithFFmpeg(path, *container, fileno(file_.get())) && openSound()) return;
    }
    throw ConversionError(fmt::format("bad audio format: {}", name_), "Audio-104");
}

bool AudioDecoder::openSound() {
    const std::lock_guard lock(opening);
    SF_INFO facts{};
    // The library gets a descriptor of its own, because it closes it when it fails.
    sound_.reset(sf_open_fd(dup(fileno(file_.get())), SFM_READ, &facts, SF_TRUE));
    if (!sound_) return false;
    info_ = {facts.frames, facts.samplerate, facts.channels};
    if (info_.frames == SF_COUNT_MAX) {
        // A file that was written to a pipe does not state its length.
        constexpr int64_t blockFrames = 32768;
        info_.frames = 0;
        while (const int64_t samples = std::ssize(read(blockFrames))) info_.frames += samples / info_.channels;
        seek(0);
    }
    return true;
}

void AudioDecoder::seek(int64_t frame) {
    if (sf_seek(sound_.get(), frame, SEEK_SET) != frame) failToRead();
}

std::vector<float> AudioDecoder::read(int64_t frames) {
    std::vector<float> samples(frames * info_.channels);
    const sf_count_t got = sf_readf_float(sound_.get(), samples.data(), frames);
    if (got < 0 || sf_error(sound_.get()) != SF_ERR_NO_ERROR) failToRead();
    samples.resize(got * info_.channels);
    return samples;
}

void AudioDecoder::failToRead() const {
    throw ConversionError(fmt::format("cannot decode {}: {}", name_, sf_strerror(sound_.get())));
}

}  // namespace trell
