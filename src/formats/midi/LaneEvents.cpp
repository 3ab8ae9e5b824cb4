/*
 * Turns one automation lane of a clip into channel messages in a track chunk. The points are
 * walked in order, and both they and the samples of the ramps between them go through one writer,
 * which remembers the last data it sent. A lane must pass isControllerLane first, as the writer
 * reads a controller's number without checking that there is one.
 */
#include "formats/midi/LaneEvents.h"

#include "base/Numbers.h"
#include "formats/midi/MIDILayout.h"
#include "model/Curves.h"

namespace trell::MIDIFile {
namespace {

constexpr double samplesPerBeat = 64;

class LaneWriter {
public:
    LaneWriter(TrackChunk& chunk, const AutoTarget& target, const MidiClip& clip)
        : chunk_(chunk), target_(target), clip_(clip) {}

    void add(double time, double value) {
        const double rounded = roundHalfEven(value);
        const bool isBend = target_.kind == AutoKind::pitchBend;
        // A bend is held around 0 and sent around 8192: 0 becomes 8192, which goes out as the low
        // byte 0 and then the high byte 64.
        const int data = isBend ? clampToInteger(rounded + pitchBendCentre, 0, 16383) : clampToInteger(rounded, 0, 127);
        if (std::exchange(lastData_, data) == data) return;

        const int64_t tick = tickOf(clip_.start + time);
        const auto status = [&](uint8_t type) { return static_cast<uint8_t>(type | (target_.midiChannel & 0x0F)); };
        const auto low7 = [](int number) { return static_cast<uint8_t>(number & 0x7F); };
        if (isBend) {
            chunk_.add(tick, Rank::control, status(Status::pitchBend), low7(data), low7(data >> 7));
        } else if (target_.kind == AutoKind::channelPressure) {
            chunk_.add(tick, Rank::control, status(Status::channelPressure), low7(data));
        } else {
            chunk_.add(tick, Rank::control, status(Status::controlChange), low7(*target_.controller), low7(data));
        }
    }

    void sample(const AutoPoint& from, const AutoPoint& to, Budget& samples) {
        // Stopping just short of the end leaves the next point to addLaneEvents: a ramp from beat
        // 0 to 1 counts 64 steps, and the last, at 1, is dropped.
        const double end = std::min(clip_.length, to.time) - 1e-9;
        const double count = std::ceil((end - from.time) * samplesPerBeat);
        samples.spend(count);
        for (int i = 1; i <= count; ++i) {
            const double time = from.time + i / samplesPerBeat;
            if (time > 0 && time < end) add(time, segValue(from, to, time, /*fader=*/false));
        }
    }

private:
    TrackChunk& chunk_;
    const AutoTarget& target_;
    const MidiClip& clip_;
    // Outside both data ranges, so the first value is always written.
    int lastData_ = -1;
};

}  // namespace

bool isControllerLane(const Automation& lane) {
    return lane.target.kind == AutoKind::midiCC ? lane.target.controller.has_value() : isMIDI(lane.target.kind);
}

void addLaneEvents(TrackChunk& chunk, const Automation& lane, const MidiClip& clip, Budget& samples) {
    LaneWriter writer(chunk, lane.target, clip);
    if (lane.holdsFromClipStart()) writer.add(0, lane.valueAt(0));
    const std::vector<AutoPoint>& points = lane.points;
    // A ramp to a point past the clip's end is still sampled, up to that end.
    for (size_t i = 0; i < points.size() && points[i].time < clip.length; ++i) {
        if (points[i].time >= 0) writer.add(points[i].time, points[i].value);
        // Two points at one time are a jump, with no ramp to sample.
        const bool moves = i + 1 < points.size() && !points[i].hold && points[i + 1].time > points[i].time;
        if (moves) writer.sample(points[i], points[i + 1], samples);
    }
}

}  // namespace trell::MIDIFile
