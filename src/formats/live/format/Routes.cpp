/*
 * Turns the target strings of a Live set's routings into audio and MIDI sources and back, adding
 * on the way out the two texts Live shows. Reading matches a prefix first and then parses the
 * rest; a target whose rest does not parse gives nullopt rather than a partial source. Writing
 * brings negative inputs and out-of-range channels back to values that the readers accept. Both
 * directions share the prefixes and the tap table, so a change to either reaches both.
 */
#include "formats/live/format/Routes.h"

#include <fmt/format.h>

#include <array>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "formats/live/format/Elements.h"

namespace trell::LiveFormat {
namespace {

constexpr std::string_view noAudioInput = "AudioIn/None";
constexpr std::string_view interfaceInput = "AudioIn/External/";
constexpr std::string_view trackAudioPrefix = "AudioIn/Track.";
// A track resamples the main output as "AudioIn/Main" ("AudioIn/Master" before Live 12), with no tap; a side-chain
// names a tap after a slash.
constexpr std::string_view mainAudio[] = {"AudioIn/Main", "AudioIn/Master"};
constexpr std::string_view noMidiInput = "MidiIn/None";
constexpr std::string_view everyMidiPort = "MidiIn/External.All/";
constexpr std::string_view oneMidiPort = "MidiIn/External.Dev:";

// Where on a track a signal is taken, as a target names it and as Live shows it.
struct Tap {
    TrackTap tap;
    std::string_view name;
    std::string_view shown;
};
constexpr std::array taps{
    Tap{TrackTap::beforeEffects, "PreFxOut", "Pre FX"},
    Tap{TrackTap::afterEffects, "PostFxOut", "Post FX"},
    Tap{TrackTap::afterMixer, "TrackOut", "Post Mixer"},
};

std::optional<TrackTap> tapNamed(std::string_view name) {
    const auto found = std::ranges::find(taps, name, &Tap::name);
    return found == taps.end() ? std::nullopt : std::optional(found->tap);
}

// The tap must have a row in `taps`, as the search result is dereferenced unchecked: a new tap
// needs its row first.
const Tap& tapOf(TrackTap tap) { return *std::ranges::find(taps, tap, &Tap::tap); }

std::optional<int> wholeNumber(std::string_view text) {
    const auto value = parseDouble(text);
    // A fraction is refused, not rounded: 2.5 differs from its truncation, 2.
    if (!value || *value != static_cast<int>(*value)) return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

std::optional<AudioInput> audioInputOf(std::string_view target) {
    if (target == noAudioInput) return AudioInput{.source = AudioSource::none()};
    if (target.starts_with(interfaceInput)) {
        const std::string_view inputs = target.substr(interfaceInput.size());
        const auto index = inputs.size() > 1 ? wholeNumber(inputs.substr(1)) : std::nullopt;
        // The missing index is tested first, so `inputs[0]` is read only where a letter and at
        // least one character after it exist.
        if (!index || *index < 0 || (inputs[0] != 'S' && inputs[0] != 'M')) return std::nullopt;
        const bool stereo = inputs[0] == 'S';
        // Pairs are counted in twos and single inputs in ones: "S1" starts at input 2, "M1" at
        // input 1, both from 0.
        return AudioInput{.source = {.from = AudioSource::From::interface,
                                     .firstInput = stereo ? 2 * *index : *index,
                                     .stereo = stereo}};
    }
    if (target.starts_with(trackAudioPrefix)) {
        const std::string_view rest = target.substr(trackAudioPrefix.size());
        const size_t slash = rest.find('/');
        const auto tap = slash == std::string_view::npos ? std::nullopt : tapNamed(rest.substr(slash + 1));
        // A track needs both an id and a known tap: "12/PostFxOut" gives id "12", while "12" alone
        // and "/PostFxOut" are refused.
        if (!tap || slash == 0) return std::nullopt;
        return AudioInput{.source = {.from = AudioSource::From::track, .tap = *tap},
                          .trackId = std::string(rest.substr(0, slash))};
    }
    for (const std::string_view main : mainAudio) {
        // Resampling names no tap, so it is read as taken after the mixer.
        if (target == main) return AudioInput{.source = {.from = AudioSource::From::main, .tap = TrackTap::afterMixer}};
        // Only a slash may follow the name; a longer word that merely begins with it is no main
        // output.
        if (!target.starts_with(main) || target.substr(main.size(), 1) != "/") continue;
        const auto tap = tapNamed(target.substr(main.size() + 1));
        if (!tap) return std::nullopt;
        return AudioInput{.source = {.from = AudioSource::From::main, .tap = *tap}};
    }
    return std::nullopt;
}

Route audioInputRoute(const AudioSource& source, int trackId, const std::string& trackName, bool forDevice) {
    switch (source.from) {
        case AudioSource::From::none: return {std::string(noAudioInput), forDevice ? "No Output" : "No Input", ""};
        case AudioSource::From::interface: {
            // A negative input would write an index that `audioInputOf` refuses.
            const int first = std::max(source.firstInput, 0);
            // A pair starts on an odd input, as Live counts them from 1.
            if (source.stereo)
                return {fmt::format("{}S{}", interfaceInput, first / 2), "Ext. In",
                        fmt::format("{}/{}", first / 2 * 2 + 1, first / 2 * 2 + 2)};
            return {fmt::format("{}M{}", interfaceInput, first), "Ext. In", std::to_string(first + 1)};
        }
        case AudioSource::From::track: {
            const Tap& tap = tapOf(source.tap);
            return {fmt::format("{}{}/{}", trackAudioPrefix, trackId, tap.name), trackName, std::string(tap.shown)};
        }
        case AudioSource::From::main: {
            // The source's tap is dropped here, so a track's resampling reads back as after the
            // mixer whatever it was.
            if (!forDevice) return {std::string(mainAudio[0]), "Resampling", ""};
            const Tap& tap = tapOf(source.tap);
            return {fmt::format("{}/{}", mainAudio[0], tap.name), "Main", std::string(tap.shown)};
        }
    }
    return {std::string(noAudioInput), "No Input", ""};
}

std::optional<MidiSource> midiInputOf(std::string_view target) {
    if (target == noMidiInput) return MidiSource{.none = true};
    std::string_view port, channel;
    if (target.starts_with(everyMidiPort)) {
        channel = target.substr(everyMidiPort.size());
    } else if (target.starts_with(oneMidiPort)) {
        const std::string_view rest = target.substr(oneMidiPort.size());
        // The last slash parts port from channel, so a port name may itself hold slashes: "A/B/3"
        // is port "A/B", channel 4.
        const size_t slash = rest.rfind('/');
        // An empty port name is refused because an empty `port` stands for every port.
        if (slash == std::string_view::npos || slash == 0) return std::nullopt;
        port = rest.substr(0, slash);
        channel = rest.substr(slash + 1);
    } else {
        return std::nullopt;
    }
    const auto index = wholeNumber(channel);
    if (!index || *index < -1 || *index > 15) return std::nullopt;
    // The model counts channels from 1 and keeps 0 for all of them, so -1 becomes 0 and 15 becomes
    // 16.
    return MidiSource{.port = std::string(port), .channel = *index + 1};
}

Route midiInputRoute(const MidiSource& source) {
    if (source.none) return {std::string(noMidiInput), "No Input", ""};
    // A channel outside 1 to 16 is taken as all channels, written as -1; channel 3 is written as 2
    // and shown as "Ch. 3".
    const int channel = source.channel >= 1 && source.channel <= 16 ? source.channel : 0;
    const std::string lower = channel == 0 ? "" : fmt::format("Ch. {}", channel);
    if (source.port.empty()) return {fmt::format("{}{}", everyMidiPort, channel - 1), "Ext: All Ins", lower};
    return {fmt::format("{}{}/{}", oneMidiPort, source.port, channel - 1), source.port,
            channel == 0 ? "All Channels" : lower};
}

// A grouped track's target carries no id of its group, so the caller only says whether there is
// one.
Route mainOutputRoute(bool inGroup) {
    return inGroup ? Route{"AudioOut/GroupTrack", "Group", ""} : Route{"AudioOut/Main", "Master", ""};
}

Route sendsOnlyRoute() { return {std::string(sendsOnlyOutput), "Sends Only", ""}; }

Route trackOutputRoute(int trackId, const std::string& trackName) {
    return {fmt::format("{}{}{}", trackOutputPrefix, trackId, trackInput), trackName, "Track In"};
}

Route chainIntoRackRoute() { return {std::string(chainIntoRack), "No Output", ""}; }

}  // namespace trell::LiveFormat
