#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <ranges>
#include <tuple>

#include "base/ByteReader.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Text.h"
#include "formats/midi/BendRangeEntries.h"
#include "formats/midi/Chunks.h"
#include "formats/midi/Damage.h"
#include "formats/midi/MIDIFile.h"
#include "formats/midi/MIDILayout.h"
#include "formats/midi/SongTexts.h"
#include "formats/midi/SoundEvents.h"
#include "model/DAWFormat.h"
#include "model/SongKey.h"
#include "platform/FileSystem.h"

namespace trell::MIDIFile {
namespace {

// Bank select, data entry, parameter numbers and channel modes: commands, not values that move.
constexpr int notLanes[] = {0, 6, 32, 38, 96, 97, 98, 99, 100, 101, 120, 121, 122, 123, 124, 125, 126, 127};
// Controllers' values at rest.
constexpr std::pair<int, int> ccReset[] = {{1, 0}, {7, 100}, {10, 64}, {11, 127}, {64, 0}, {65, 0}, {66, 0}, {67, 0}};

// The controllers that choose a registered or non-registered parameter, and set its value.
namespace Parameters {
inline constexpr int dataEntry = 6, dataEntryFine = 38, increment = 96, decrement = 97;
inline constexpr int nonRegisteredFine = 98, nonRegistered = 99, registeredFine = 100, registered = 101;
inline constexpr std::pair<int, int> bendRange{0, 0};  // the registered parameter of the pitch-bend range
inline constexpr std::pair<int, int> nullParameter{127, 127};
}  // namespace Parameters

// Names one lane of a track.
struct CtlKey {
    AutoKind kind;
    int channel;
    std::optional<int> controller;

    // By the kind's name, so pressure comes first.
    auto order() const { return std::tuple(kind != AutoKind::channelPressure, kind, channel, controller); }
    bool operator<(const CtlKey& other) const { return order() < other.order(); }
};

// What any track chunk can say about the song as a whole.
struct SongEvents {
    double division;
    std::map<double, double> tempo;
    std::map<double, MeterPoint> meter;
    std::vector<Marker> markers;
    std::map<double, std::string> keys;  // key signatures by beat
    // Texts that the song has no place for, by meta type; empty ones, which writers use to fill time, are none.
    std::map<uint8_t, int64_t> texts;
    std::vector<std::string> copyrights;  // as bytes until the file's encoding is known
    // The pitch-bend ranges that registered parameter 0 sets, by channel and beat: a channel's range is every track's
    // that plays the channel, whichever track set it.
    RangeEntries bendRanges;
    int64_t notLaneCount = 0;
    int64_t unendedNotes = 0;
    int64_t programChanges = 0, keyPressure = 0, systemExclusive = 0;
    int64_t escapedSystem = 0;  // song positions, time codes and the like, sent in escapes
    int64_t realtime = 0;       // clock, start and stop bytes among the events
    int64_t malformed = 0;      // channel messages with a data byte of 128 or more
    int64_t zeroTempi = 0;      // tempo events of 0 microseconds a beat
    int64_t noMeters = 0;       // time signatures of no beats to a bar, or of a beat too short to be one
    std::vector<Overrun> overruns;
    std::vector<CutMessage> cutMessages;
    double sequenceStart = 0;  // in a type 2 file, where the sequence being read lies in the song
};

// The texts that the song has no place for, counted: those with a place of their own to say are not among them.
constexpr uint8_t unheldTexts[] = {Meta::text, Meta::lyric, Meta::cuePoint, Meta::programName, Meta::deviceName};

constexpr double bar = 4;  // beats: clips last whole bars of four
// A time signature's beat is a note of 2 to the power of a byte; beyond this it is none that a meter can hold.
constexpr int greatestMeterExponent = 30;

// A quantity that the chunk's end cuts keeps what was read. An absurd one saturates, so that ticks cannot overflow.
int64_t readQuantity(ByteReader& data) {
    constexpr int64_t greatest = 0xFFFF'FFFF;
    int64_t value = 0;
    while (!data.atEnd()) {
        const uint8_t byte = data.read<uint8_t>();
        value = std::min(value << 7 | (byte & 0x7F), greatest);
        if (byte < 0x80) break;
    }
    return value;
}

std::optional<double> restingValue(const CtlKey& key) {
    if (!key.controller) return 0;
    return lookUp(ccReset, *key.controller);
}

class TrackReader {
public:
    TrackReader(const TrackData& chunk, int64_t chunkNumber, SongEvents& song)
        : data_(chunk.bytes), song_(song), chunkNumber_(chunkNumber), untilEndOfTrack_(chunk.lengthDamaged) {}

    // Null when the chunk has neither notes nor lanes. `number` names a track that has no name.
    TrackPtr read(size_t number) {
        while (!data_.atEnd()) readEvent();
        endUnendedNotes();
        // An instrument name that the track's own repeats is kept in it.
        song_.texts[Meta::instrumentName] +=
            std::ranges::count_if(instrumentNames_, [&](const std::string& name) { return name != name_; });
        length_ = std::max(lengthInWholeBars(), beats(tick_));
        if (notes_.empty() && lanes_.empty()) return nullptr;

        auto track =
            std::make_shared<Track>(name_.empty() ? fmt::format("MIDI {}", number) : name_, TrackKind::instrument);
        auto clip = std::make_shared<MidiClip>(song_.sequenceStart, lengthInWholeBars(), track->name);
        sortBy(notes_, [](const Note& note) { return std::pair(note.time, note.key); });
        clip->notes = std::move(notes_);
        for (const auto& [key, values] : lanes_) clip->automation.push_back(lane(key, values));
        track->midiClips.push_back(std::move(clip));
        return track;
    }

    // In beats, from the chunk's start to its last event, notes and lanes in whole bars; known once it is read.
    double length() const { return length_; }
    // Its first name, as bytes; known once it is read.
    const std::string& name() const { return name_; }

private:
    using ValueByTick = std::map<int64_t, double>;

    struct NoteOn {
        int64_t tick;
        int velocity;
    };

    double beats(int64_t ticks) const { return static_cast<double>(ticks) / song_.division; }

    void readEvent() {
        tick_ += readQuantity(data_);
        if (data_.atEnd()) return;
        const uint8_t first = data_.at<uint8_t>(data_.position());
        if (first >= 0x80) data_.skip(1);

        if (first == Status::systemExclusive) {
            ++song_.systemExclusive;
            const auto body = systemExclusive("system-exclusive message");
            continuing_ = body && !endsMessage(*body);
        } else if (first == Status::escape) {
            // An escape that continues a message split over several events is part of that one.
            const bool continues = continuing_;
            const auto body = continues ? systemExclusive("system-exclusive message") : stated("escape");
            continuing_ = continues && body && !endsMessage(*body);
            if (body && !continues) readEscaped(*body);
        } else if (first >= Status::realtime && first != Status::meta) {
            ++song_.realtime;
        } else if (first == Status::meta) {
            if (data_.atEnd()) return;
            const uint8_t type = data_.read<uint8_t>();
            const auto body = stated("meta event");
            if (body) readMeta(type, *body);
            // Other chunks may lie between a track whose length is damaged and the next one.
            if (type == Meta::endOfTrack && untilEndOfTrack_) data_.takeUpTo(data_.remaining());
        } else {
            if (first >= 0x80) runningStatus_ = first;
            if (!cutShort()) readChannelMessage();
        }
    }

    void readMeta(uint8_t type, ByteView body) {
        const double beat = this->beat();
        // Texts are kept as bytes until the encoding of all of them is known.
        if (type == Meta::trackName && name_.empty()) {
            name_ = asText(body);
        } else if (type == Meta::marker) {
            song_.markers.push_back({beat, std::string(asText(body))});
        } else if (type == Meta::tempo && body.size() >= 3) {
            const int microseconds = body[0] << 16 | body[1] << 8 | body[2];
            if (microseconds > 0) {
                song_.tempo[beat] = microsecondsPerMinute / microseconds;
            } else {
                ++song_.zeroTempi;
            }
        } else if (type == Meta::timeSignature && body.size() >= 2) {
            const bool meter = body[0] > 0 && body[1] <= greatestMeterExponent;
            song_.noMeters += !meter;
            song_.meter[beat] = meter ? MeterPoint{beat, body[0], 1 << body[1]} : MeterPoint{beat, 4, 4};
        } else if (type == Meta::instrumentName && !body.empty()) {
            instrumentNames_.emplace_back(asText(body));
        } else if (type == Meta::copyright && !body.empty()) {
            song_.copyrights.emplace_back(asText(body));
        } else if (contains(unheldTexts, type) && !body.empty()) {
            ++song_.texts[type];
        } else if (type == Meta::keySignature && body.size() >= 2) {
            if (auto key = keyName({static_cast<int8_t>(body[0]), body[1] == 1})) song_.keys[beat] = std::move(*key);
        }
    }

    // The bytes that an event states it holds. One that states more than its track has left is said, and takes the rest
    // of its track with it.
    std::optional<ByteView> stated(std::string_view what) {
        const int64_t length = readQuantity(data_);
        if (length <= data_.remaining()) return data_.take(length);
        song_.overruns.push_back({what, chunkNumber_, beat(), length, data_.remaining()});
        data_.takeUpTo(data_.remaining());
        return std::nullopt;
    }

    // A system-exclusive message's bytes are data bytes, but for the end byte that may close it. One that states more
    // than its track has left, or holds a byte that is none and states an end after which the track does not read
    // soundly, ends at its end byte, else where the bytes read as the events of a track again; what lies between is
    // said lost. One that states fewer than it holds ends at its end byte too.
    std::optional<ByteView> systemExclusive(std::string_view what) {
        const int64_t length = readQuantity(data_);
        const int64_t start = data_.position();
        const bool overruns = length > data_.remaining();
        const ByteView body = data_.bytesAt(start, overruns ? data_.remaining() : length);
        const auto stray = std::ranges::find_if(body, [](uint8_t byte) { return byte >= 0x80; });
        const bool whole = stray == body.end() || (stray + 1 == body.end() && *stray == Status::escape);
        Overrun overrun{what, chunkNumber_, beat(), length, data_.remaining()};
        const std::optional<int64_t> end = stray == body.end() && !overruns ? heldEnd(start + length) : std::nullopt;
        if (end) {
            overrun.ending = Overrun::Ending::atEndByte;
            overrun.data = *end - start;
            song_.overruns.push_back(overrun);
            return data_.take(overrun.data);
        }
        if (!overruns && (whole || readsSoundly(data_.bytes(), start + length, runningStatus_))) {
            return data_.take(length);
        }
        const int64_t strayAt = start + (stray - body.begin());
        if (stray != body.end() && *stray == Status::escape) {
            overrun.ending = Overrun::Ending::atEndByte;
            overrun.data = strayAt + 1 - start;
        } else if (stray != body.end()) {
            const std::optional<int64_t> resumed = soundPlace(data_.bytes(), start, strayAt, runningStatus_);
            const std::optional<int64_t> further =
                resumed ? resumed : soundPlace(data_.bytes(), strayAt + 1, data_.size() - 1, runningStatus_);
            if (further) {
                overrun.ending = Overrun::Ending::atEvents;
                overrun.data = resumed ? *resumed - start : strayAt - start;
                overrun.skipped = *further - start - overrun.data;
            }
        }
        if (overrun.ending == Overrun::Ending::lost && !overruns) return data_.take(length);
        song_.overruns.push_back(overrun);
        if (overrun.ending == Overrun::Ending::lost) {
            data_.takeUpTo(data_.remaining());
            return std::nullopt;
        }
        const ByteView data = data_.take(overrun.data);
        data_.skip(overrun.skipped);
        return data;
    }

    // Where a message whose stated bytes end without its end byte was stated short, the place after its end byte: its
    // bytes run on as data bytes to that end byte, the track reads soundly after it, and no escape after its stated
    // bytes goes on with it.
    std::optional<int64_t> heldEnd(int64_t statedEnd) const {
        const ByteView track = data_.bytes();
        if (continuesMessage(track, statedEnd)) return std::nullopt;
        const auto rest = track.subspan(static_cast<size_t>(statedEnd));
        const auto end = std::ranges::find_if(rest, [](uint8_t byte) { return byte >= 0x80; });
        if (end == rest.end() || *end != Status::escape) return std::nullopt;
        const int64_t after = statedEnd + (end - rest.begin()) + 1;
        if (!readsSoundly(track, after, runningStatus_)) return std::nullopt;
        return after;
    }

    // A message that the event after it cut short is left out, and the track read on from that event, where the track
    // reads soundly from there (and, when the message's data bytes are all below 128, not from after the whole
    // message).
    bool cutShort() {
        const int type = runningStatus_ & 0xF0;
        if (runningStatus_ < 0x80 || runningStatus_ >= Status::systemExclusive) return false;
        const int64_t size = type == Status::programChange || type == Status::channelPressure ? 1 : 2;
        const int64_t start = data_.position();
        if (size > data_.remaining()) return false;
        const ByteView track = data_.bytes();
        const int64_t after = start + size;
        const ByteView body = data_.bytesAt(start, size);
        const auto stray = std::ranges::find_if(body, [](uint8_t byte) { return byte >= 0x80; });
        std::optional<int64_t> next;
        if (stray != body.end()) {
            // A byte of 128 or more in a data byte's place is the next event's: its status, after a delta time of the
            // byte before; or the first byte of a delta time of more than one byte, which is never 128, as no writer
            // starts one with a group of zeros. The whole message, with that byte as a damaged data byte, may read on
            // soundly as well: then it is whole only where that puts the next event on a coarser division of the
            // beat, as events mostly lie on one.
            const int64_t at = start + (stray - body.begin());
            if (at > start && readsSoundly(track, at - 1, runningStatus_)) {
                next = at - 1;
            } else if (*stray != 0x80 && readsSoundly(track, at, runningStatus_) &&
                       (!readsSoundly(track, after, runningStatus_) || beatDivision(at) <= beatDivision(after))) {
                next = at;
            }
        } else if (after < data_.size() && track[static_cast<size_t>(after)] >= 0x80 &&
                   !readsSoundly(track, after, runningStatus_) && readsSoundly(track, after - 1, runningStatus_)) {
            // The last data byte was the next event's delta time.
            next = after - 1;
        }
        if (!next) return false;
        song_.cutMessages.push_back({chunkNumber_, beat(), static_cast<uint8_t>(type)});
        data_.seek(*next);
        return true;
    }

    // How finely the beat is divided where an event whose delta time begins at `at` lies: 1 on a beat, 2 on a half,
    // 5 on a fifth.
    int64_t beatDivision(int64_t at) const {
        const auto ticks = static_cast<int64_t>(song_.division);
        if (ticks <= 0) return 1;
        return ticks / std::gcd((tick_ + quantityAt(data_.bytes(), at)) % ticks, ticks);
    }

    double beat() const { return song_.sequenceStart + beats(tick_); }

    static bool endsMessage(ByteView body) { return !body.empty() && body.back() == Status::escape; }

    // An escape holds bytes to send as they stand: the channel messages among them play as any other, at the
    // escape's time, and the system messages are counted.
    void readEscaped(ByteView bytes) {
        ByteReader escaped(bytes);
        uint8_t status = 0;
        while (!escaped.atEnd()) {
            const uint8_t byte = escaped.at<uint8_t>(escaped.position());
            if (byte >= Status::realtime) {
                escaped.skip(1);
                ++song_.realtime;
            } else if (byte == Status::escape) {
                escaped.skip(1);  // ends the system-exclusive message before, which was counted
            } else if (byte == Status::systemExclusive) {
                ++song_.systemExclusive;
                return;
            } else if (byte >= Status::systemExclusive || (byte < 0x80 && status == 0)) {
                ++song_.escapedSystem;
                return;
            } else {
                if (byte >= 0x80) {
                    status = byte;
                    escaped.skip(1);
                }
                readChannelMessage(escaped, status);
            }
        }
    }

    void readChannelMessage() { readChannelMessage(data_, runningStatus_); }

    void readChannelMessage(ByteReader& data, uint8_t status) {
        const int type = status & 0xF0;
        const int channel = status & 0x0F;
        const size_t size = type == Status::programChange || type == Status::channelPressure ? 1 : 2;
        const ByteView body = data.takeUpTo(size);
        if (body.size() < size) return;
        if (std::ranges::any_of(body, [](uint8_t byte) { return byte >= 0x80; })) {
            ++song_.malformed;
            return;
        }
        const int first = body.front();
        const int second = body.back();

        if (type == Status::noteOn && second > 0) {
            pending_[{channel, first}].push_back({tick_, second});
            onsets_[{channel, first}].push_back(tick_);
        } else if (type == Status::noteOn || type == Status::noteOff) {
            endNote(channel, first, type == Status::noteOff ? second : 64);
        } else if (type == Status::pitchBend) {
            lanes_[{AutoKind::pitchBend, channel}][tick_] = first + second * 128 - pitchBendCentre;
        } else if (type == Status::channelPressure) {
            lanes_[{AutoKind::channelPressure, channel}][tick_] = first;
        } else if (type == Status::programChange) {
            ++song_.programChanges;
        } else if (type == Status::keyPressure) {
            ++song_.keyPressure;
        } else if (type == Status::controlChange && contains(notLanes, first)) {
            setParameter(channel, first, second);
        } else if (type == Status::controlChange) {
            lanes_[{AutoKind::midiCC, channel, first}][tick_] = second;
        }
    }

    // The pitch-bend range that a channel sets by its registered parameter is kept from its time on; every other
    // parameter, and the messages that chose it, are counted. Choosing a parameter without setting it does nothing.
    void setParameter(int channel, int controller, int value) {
        ParameterChoice& choice = parameters_[channel];
        using namespace Parameters;
        if (controller == registered || controller == registeredFine) {
            (controller == registered ? choice.registered.first : choice.registered.second) = value;
            choice.nonRegistered = false;
            // The null parameter chooses none, so the choices before it come to nothing.
            choice.messages = choice.registered == nullParameter ? 0 : choice.messages + 1;
            return;
        }
        if (controller == nonRegistered || controller == nonRegisteredFine) {
            choice.nonRegistered = true;
            ++choice.messages;
            return;
        }
        const bool setsBendRange = !choice.nonRegistered && choice.registered == Parameters::bendRange;
        if (setsBendRange && (controller == dataEntry || controller == dataEntryFine)) {
            RangeEntry& entry = song_.bendRanges[channel][beat()];
            (controller == dataEntry ? entry.semitones : entry.cents) = value;
        } else {
            // Channel modes choose no parameter; data entry of another parameter is lost with its choice.
            const bool entersData = controller == dataEntry || controller == dataEntryFine || controller == increment ||
                                    controller == decrement;
            song_.notLaneCount += 1 + (entersData ? std::exchange(choice.messages, 0) : 0);
            return;
        }
        choice.messages = 0;
    }

    // Of overlapping notes on one key, the first to start is the first to end.
    void endNote(int channel, int key, int release) {
        std::deque<NoteOn>& sounding = pending_[{channel, key}];
        if (sounding.empty()) return;
        const auto [start, velocity] = sounding.front();
        sounding.pop_front();
        notes_.push_back({beats(start), beats(std::max<int64_t>(tick_ - start, 1)), key, velocity, channel, release});
    }

    // Some sequencers write one-shot notes, drums above all, without note-offs: such a note lasts until the next
    // note of its key on its channel, or to the end of its track.
    void endUnendedNotes() {
        for (auto& [channelKey, sounding] : pending_) {
            const std::vector<int64_t>& onsets = onsets_[channelKey];
            for (const auto& [start, velocity] : sounding) {
                const auto next = std::ranges::upper_bound(onsets, start);
                const int64_t end = next == onsets.end() ? tick_ : *next;
                notes_.push_back({beats(start), beats(std::max<int64_t>(end - start, 1)), channelKey.second, velocity,
                                  channelKey.first, 64});
                ++song_.unendedNotes;
            }
            sounding.clear();
        }
    }

    double lengthInWholeBars() const {
        double end = bar;
        for (const Note& note : notes_) end = std::max(end, note.time + note.duration);
        for (const auto& [key, values] : lanes_) end = std::max(end, beats(values.rbegin()->first + 1));
        return bar * std::ceil(end / bar);
    }

    AutomationPtr lane(const CtlKey& key, const ValueByTick& values) const {
        std::vector<AutoPoint> points;
        for (const auto& [tick, value] : values) points.push_back({.time = beats(tick), .value = value, .hold = true});
        const AutoTarget target{.kind = key.kind, .midiChannel = key.channel, .controller = key.controller};
        return std::make_shared<Automation>(target, std::move(points), restingValue(key), "midi");
    }

    ByteReader data_;
    SongEvents& song_;
    int64_t chunkNumber_;
    bool untilEndOfTrack_;
    bool continuing_ = false;  // a system-exclusive message goes on in the next escape
    int64_t tick_ = 0;
    uint8_t runningStatus_ = 0;
    std::string name_;
    std::vector<std::string> instrumentNames_;                    // as bytes
    std::map<std::pair<int, int>, std::deque<NoteOn>> pending_;   // by channel and key
    std::map<std::pair<int, int>, std::vector<int64_t>> onsets_;  // every note-on's tick, by channel and key
    std::map<CtlKey, ValueByTick> lanes_;
    std::vector<Note> notes_;
    struct ParameterChoice {
        std::pair<int, int> registered = Parameters::nullParameter;
        bool nonRegistered = false;
        int64_t messages = 0;  // that chose it, since the last data entry
    };
    std::array<ParameterChoice, 16> parameters_;  // by channel
    double length_ = 0;
};

// Until its first tempo and time signature a file plays at 120 bpm in 4/4; the song keeps the file's first key.
// Returns how many times the key changes after it.
int64_t setTimeline(Project& song, SongEvents& events) {
    events.tempo.emplace(0, defaultBPM);
    std::vector<TempoPoint> tempo;
    for (const auto& [beat, bpm] : events.tempo) tempo.push_back({beat, bpm});
    song.tempo = TempoMap(tempo).pts();
    events.meter.emplace(0, MeterPoint{0, 4, 4});
    song.meter.clear();
    for (const auto& [beat, meter] : events.meter) song.meter.push_back(meter);
    song.markers = std::move(events.markers);
    int64_t keyChanges = 0;
    for (auto key = events.keys.begin(); key != events.keys.end(); ++key) {
        if (key == events.keys.begin()) {
            song.key = key->second;
        } else {
            keyChanges += key->second != std::prev(key)->second;
        }
    }
    return keyChanges;
}

// Says what the file held that the song does not keep as it stands, and what was mended on the way.
void sayWhatWasNotKept(Project& song, const SongEvents& events, int64_t keyChanges) {
    if (events.unendedNotes > 0) {
        song.warnings.push_back(fmt::format("{} without a note-off ended at the next note of {} key or at the end of "
                                            "{} track",
                                            counted(events.unendedNotes, "note"),
                                            agreeing(events.unendedNotes, "its", "their"),
                                            agreeing(events.unendedNotes, "its", "their")));
    }
    if (events.notLaneCount > 0) {
        song.lost.push_back(
            fmt::format("{} controller messages that are not lanes (bank select, data entry, RPN/NRPN, channel mode)",
                        events.notLaneCount));
    }
    if (events.programChanges > 0) {
        song.lost.push_back(
            fmt::format("{} (the sounds they chose)", counted(events.programChanges, "program change")));
    }
    if (events.keyPressure > 0) {
        song.lost.push_back(counted(events.keyPressure, "polyphonic key pressure message"));
    }
    if (events.zeroTempi > 0) {
        song.warnings.push_back(fmt::format("{} of 0 microseconds a beat passed over (the tempo before holds, at the "
                                            "start 120 bpm)",
                                            counted(events.zeroTempi, "tempo event")));
    }
    if (events.noMeters > 0) {
        song.warnings.push_back(fmt::format("{} of no meter (no beats to a bar, or a beat shorter than a 2^{}th note) "
                                            "read as 4/4",
                                            counted(events.noMeters, "time signature"), greatestMeterExponent));
    }
    for (const Overrun& overrun : events.overruns) song.warnings.push_back(overrunText(overrun));
    if (!events.cutMessages.empty()) song.warnings.push_back(cutMessagesText(events.cutMessages));
    if (events.malformed > 0) {
        song.warnings.push_back(fmt::format("{} left out (a data byte of 128 or more)",
                                            counted(events.malformed, "malformed MIDI message")));
    }
    if (events.systemExclusive > 0) {
        song.lost.push_back(counted(events.systemExclusive, "system-exclusive message"));
    }
    if (events.escapedSystem > 0) {
        song.lost.push_back(fmt::format("{} sent in escapes (song positions, time codes and the like)",
                                        counted(events.escapedSystem, "system message")));
    }
    if (events.realtime > 0) {
        song.lost.push_back(
            fmt::format("{} (clock, start, stop) passed over", counted(events.realtime, "realtime message")));
    }
    if (keyChanges > 0) {
        song.lost.push_back(
            fmt::format("{} (the song keeps its first key, {})", counted(keyChanges, "key change"), song.key));
    }
}

void addSongEvents(Project& song, SongEvents events) {
    const int64_t keyChanges = setTimeline(song, events);
    sayWhatWasNotKept(song, events, keyChanges);
}

// Each sequence of a type 2 file plays on its own, from its own start at 120 bpm in 4/4 until it says otherwise:
// they are laid one after another.
void startSequence(SongEvents& events, double start) {
    events.sequenceStart = start;
    const auto prevailing = [start](const auto& table) {
        const auto after = table.upper_bound(start);
        return after == table.begin() ? std::nullopt : std::optional(std::prev(after)->second);
    };
    if (const auto bpm = prevailing(events.tempo); bpm && *bpm != defaultBPM) events.tempo[start] = defaultBPM;
    if (const auto meter = prevailing(events.meter); meter && (meter->num != 4 || meter->den != 4)) {
        events.meter[start] = MeterPoint{start, 4, 4};
    }
}

}  // namespace

Project read(const Path& input) {
    const MappedFile mapped(input);
    const ByteReader file(mapped.bytes(), std::endian::big);
    checkHeader(file);

    Project song;
    song.name = fileStem(input);
    song.sourceFormat = DAWFormat::midi;
    const int format = file.at(Header::format);
    song.sourceApp = fmt::format("Standard MIDI File type {}", format);
    SongEvents events{.division = static_cast<double>(file.at(Header::division))};
    const ChunkWalk walk = trackChunks(file);
    // A header before bytes of another kind is no song, however many tracks it counts.
    if (walk.tracks.empty())
        throw ConversionError::refusal("not a Standard MIDI File: no readable track", "MIDIFile-152");
    reportRepairs(song, walk, file.at(Header::trackCount));
    double sequenceEnd = 0;
    std::string sequenceName;  // the first track's name, of the one sequence of a type 0 or 1 file
    bool namesTrack = false;   // that track plays, and has the name too
    for (const TrackData& chunk : walk.tracks) {
        if (format == 2) startSequence(events, sequenceEnd);
        TrackReader reader(chunk, &chunk - walk.tracks.data() + 1, events);
        TrackPtr track = reader.read(song.tracks.size() + 1);
        if (format != 2 && &chunk == walk.tracks.data()) {
            sequenceName = reader.name();
            namesTrack = track != nullptr;
        }
        if (track) song.tracks.push_back(track);
        sequenceEnd += bar * std::ceil(reader.length() / bar);
    }
    if (format == 2 && walk.tracks.size() > 1) {
        song.warnings.push_back(fmt::format("the {} of this type 2 file are laid one after another",
                                            counted(std::ssize(walk.tracks), "sequence")));
    }
    giveBendRanges(song, events.bendRanges);
    UnheldTexts unheld{std::move(events.copyrights), std::move(events.texts)};
    addSongEvents(song, std::move(events));
    std::vector<std::string*> texts;
    if (!namesTrack) texts.push_back(&sequenceName);
    for (std::string& copyright : unheld.copyrights) texts.push_back(&copyright);
    decodeTexts(song, texts);
    if (namesTrack && !sequenceName.empty()) sequenceName = song.tracks.front()->name;
    if (!trimmed(sequenceName).empty()) song.name = sequenceName;
    reportTexts(song, unheld);
    return song;
}

}  // namespace trell::MIDIFile
