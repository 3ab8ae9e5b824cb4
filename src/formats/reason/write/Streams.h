// The audio streams of a written song: each file decoded once, within the room a song's recordings may take, and
// what did not fit, for the report.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/Limits.h"
#include "formats/reason/format/Container.h"
#include "formats/reason/write/Recordings.h"

namespace trell::ReasonWriter {

using namespace Reason;

class SongStreams {
public:
    // Each stream goes into the song file as it is made.
    explicit SongStreams(ContainerWriter& file) : file_(file) {}

    // An audio file decoded into a stream of the song file.
    struct Stream {
        int64_t number;
        StreamIDs ids;
        int rate;
        int channels;
    };

    // The stream of a file, decoded once for the whole song. None for a file that cannot be used: an unreadable one
    // goes to `lost`, one too long for the room left to the report.
    const Stream* of(const Path& file, std::vector<std::string>& lost);
    // Audio that is no file of its own becomes a stream under the file name given. One of other than one or two
    // channels goes to `lost`.
    const Stream* add(const Path& file, StreamAudio audio, std::vector<std::string>& lost);
    bool has(const Path& file) const { return streams_.contains(file.string()); }
    // The samples, all channels together, that the song's recordings may still take.
    int64_t room() const { return room_; }
    // Whether a recording of that many samples fits what the song's recordings may hold; one that does not is
    // counted for the report. `ofSampler`: the rendering of a sample instrument, whose notes stay on its NN-XT track.
    bool fits(int64_t samples, double seconds, const std::string& name, bool ofSampler = false);
    // The warning for the recordings that did not fit, none when all did.
    void report(std::vector<std::string>& warnings) const;
    // A stream to fill, in the memory of the last one written where it is large enough.
    StreamAudio newStream(int rate, int channels, int64_t samples) {
        return Reason::newStream(rate, channels, samples, std::move(spare_));
    }

private:
    ContainerWriter& file_;
    std::map<std::string, Stream> streams_;  // by file
    int64_t written_ = 0;
    Bytes spare_;  // of the last stream written
    int64_t room_ = Limits::reasonRecordingSamples;
    std::vector<std::string> leftOutNames_;  // of recordings that did not fit
    double secondsLeftOut_ = 0;
    bool samplerLeftOut_ = false;  // among them a sample instrument's rendering
};

}  // namespace trell::ReasonWriter
