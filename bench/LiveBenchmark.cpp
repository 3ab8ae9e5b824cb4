#include <libdeflate.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "Benchmark.h"
#include "formats/live/LiveSetXml.h"
#include "platform/FileSystem.h"

namespace trell {
namespace {

using namespace LiveSetXml;

// A parameter as Live writes it, with its range and its automation and modulation targets.
std::string fullParam(std::string_view name, double value, int target) {
    return fmt::format(R"(<{0}><LomId Value="0"/><Manual Value="{1}"/><MidiControllerRange><Min Value="0"/>)"
                       R"(<Max Value="1"/></MidiControllerRange><AutomationTarget Id="{2}"><LockEnvelope Value="0"/>)"
                       R"(</AutomationTarget><ModulationTarget Id="{3}"><LockEnvelope Value="0"/></ModulationTarget>)"
                       R"(</{0}>)",
                       name, value, target, target + 1);
}

// A parameter that a rack's macro drives, as Live writes it: no value of its own, and the macro's mapping.
std::string mappedParam(std::string_view name, int macro, int target) {
    return fmt::format(R"(<{0}><LomId Value="0"/><KeyMidi><PersistentKeyString Value=""/><IsNote Value="false"/>)"
                       R"(<Channel Value="16"/><NoteOrController Value="{1}"/><LowerRangeNote Value="-1"/>)"
                       R"(<UpperRangeNote Value="-1"/></KeyMidi><ArrangerAutomation><Events>)"
                       R"(<FloatEvent Id="{2}" Time="-63072000" Value="0.5"/></Events></ArrangerAutomation>)"
                       R"(<MidiControllerRange><Min Value="0"/><Max Value="1"/></MidiControllerRange>)"
                       R"(<AutomationTarget Id="{2}"><LockEnvelope Value="0"/></AutomationTarget>)"
                       R"(<ModulationTarget Id="{3}"><LockEnvelope Value="0"/></ModulationTarget></{0}>)",
                       name, macro, target, target + 1);
}

// An Audio Effect Rack of one chain around the devices, with its sixteen macros.
std::string rackAround(const std::string& devices, int& target) {
    std::string macros;
    for (int macro = 0; macro < 16; ++macro)
        macros += fullParam(fmt::format("MacroControls.{}", macro), macro * 8, target += 2);
    return fmt::format(R"(<AudioEffectGroupDevice>{}<UserName Value="Bus"/>{}<Branches><AudioEffectBranch>)"
                       R"(<DeviceChain><AudioToAudioDeviceChain><Devices>{}</Devices></AudioToAudioDeviceChain>)"
                       R"(</DeviceChain><MixerDevice>{}</MixerDevice></AudioEffectBranch></Branches>)"
                       R"(</AudioEffectGroupDevice>)",
                       param("On", "true"), macros, devices, param("Speaker", "true"));
}

// A set of about 20 MB of XML, made like a real one: tracks with a rack of a few devices of many parameters, some
// mapped to its macros, some automation, and clips of notes.
std::string largeSet() {
    SetXml set;
    int target = 10'000;
    for (int index = 0; index < 220; ++index) {
        TrackXml track{.id = std::to_string(index + 1), .name = fmt::format("Track {}", index + 1)};
        track.mixer = param("Volume", "0.8", target) + param("Pan", "0") + param("Speaker", "true");
        std::string ramp;
        for (int point = 0; point < 64; ++point) ramp += floatEvent(point * 2, 0.5 + 0.005 * point);
        track.envelopes = envelope(target, ramp);
        std::string devices;
        for (const std::string_view device : {"Reverb", "Compressor2", "AutoFilter2", "Saturator"}) {
            std::string params;
            for (int number = 0; number < 40; ++number) {
                const std::string name = fmt::format("Setting{}", number);
                params += number < 4 ? mappedParam(name, (number * 5 + index) % 16, target += 2)
                                     : fullParam(name, number * 0.01, target += 2);
            }
            devices += fmt::format("<{0}>{1}{2}</{0}>", device, param("On", "true"), params);
        }
        track.devices = rackAround(devices, target);
        std::string clips;
        for (int clip = 0; clip < 8; ++clip) {
            std::string notes;
            for (int note = 0; note < 100; ++note) notes += midiNote(note * 0.25, 0.25, 64 + note % 60);
            clips += midiClip(loop(0, 32, 0, false), notes,
                              setting("CurrentStart", std::to_string(clip * 32)) +
                                  setting("CurrentEnd", std::to_string(clip * 32 + 32)));
        }
        track.sequencer = arrangement(clips);
        set.tracks.push_back(std::move(track));
    }
    return set.xml();
}

// Where a gzip member's deflated data starts: after its ten fixed bytes and the optional fields its flags announce.
size_t deflateStart(const Bytes& member) {
    constexpr uint8_t extra = 4, name = 8, comment = 16, headerCheck = 2;
    const auto past = [&](size_t at) {
        if (at >= member.size()) throw std::runtime_error("not a gzip member");
        return at;
    };
    const uint8_t flags = member[past(3)];
    size_t at = 10;
    if (flags & extra) at += 2 + (member[past(at)] | member[past(at + 1)] << 8);
    for (const uint8_t text : {name, comment}) {
        if (flags & text) {
            while (member[past(at)] != 0) ++at;
            ++at;
        }
    }
    if (flags & headerCheck) at += 2;
    return past(at);
}

// Reading a set with nothing but the libraries: its gzip member inflated by libdeflate, its XML parsed by pugixml. Only
// those two are timed and counted, and the part's seconds are the program's output: reading the file, and taking the
// room for its XML (not cleared: the decoder writes it), come before. The trailer's checksum is not verified, as the
// tool does not verify it.
const Floor liveFloor("live", [](const Path& set) {
    const Bytes packed = readFile(set);
    constexpr size_t trailer = 8;
    const size_t start = deflateStart(packed);
    if (packed.size() < start + trailer) throw std::runtime_error("not a gzip member");
    uint32_t size = 0;
    std::memcpy(&size, packed.data() + packed.size() - 4, 4);  // the member's size, modulo 2^32, little-endian
    const auto xml = std::make_unique_for_overwrite<char[]>(size);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    bool parsed = false;
    const double seconds = floorPart([&] {
        const libdeflate_result inflated = libdeflate_deflate_decompress(
            inflater, packed.data() + start, packed.size() - start - trailer, xml.get(), size, nullptr);
        pugi::xml_document document;
        parsed = inflated == LIBDEFLATE_SUCCESS && document.load_buffer_inplace(xml.get(), size);
    });
    libdeflate_free_decompressor(inflater);
    if (!parsed) throw std::runtime_error("not a Live set");
    fmt::print("{}\n", seconds);
});

// The whole conversion against the floor in instructions, which the machine's load does not move; where valgrind is
// at hand.
void reportInstructions(const Path& set, const Path& output, std::optional<double> floorCount, double goal) {
    const auto ours = instructionsOf({trellProgram(), set, output}, output);
    if (ours && floorCount) reportAtMost("the same in instructions", *ours / *floorCount, goal);
}

// The two conversions and the floor's part, one run of each in turn, round after round, so that the machine's load
// weighs on the three alike; the fastest run of each.
struct InTurn {
    std::optional<ProgramResult> midi;
    std::optional<ProgramResult> project;
    double floor = std::numeric_limits<double>::infinity();
};

InTurn fastestInTurn(const Path& set, const Path& midi, const Path& project) {
    constexpr int rounds = 9;
    InTurn fastest;
    const auto keep = [](std::optional<ProgramResult>& best, ProgramResult run) {
        if (!best || run.seconds < best->seconds) best = std::move(run);
    };
    for (int round = 0; round < rounds; ++round) {
        fastest.floor = std::min(fastest.floor, bestFloorPart("live", set, 1));
        keep(fastest.midi, bestConversion(set, midi, 1));
        keep(fastest.project, bestConversion(set, project, 1));
    }
    return fastest;
}

const Benchmark live("live", [] {
    const Scratch folder;
    const std::string xml = largeSet();
    const Path set = keepInput(folder.write("Large.als", Gzip::compress(asBytes(xml))));
    const Path midi = folder / "Large.mid";
    const Path project = folder / "Large.dawproject";
    const double megabytes = static_cast<double>(xml.size()) / (1 << 20);

    const InTurn runs = fastestInTurn(set, midi, project);
    const ProgramResult theirs = bestRun({"xmllint", "--noout", "--huge", set.string()});
    const auto floorCount = instructionsOf({benchProgram(), "--floor", "live", set}, {}, "trell::floorPart*");
    notePeak(runs.midi->peakMegabytes);
    reportAtMost(fmt::format("Live set of {:.0f} MB of XML to MIDI: time against xmllint", megabytes),
                 runs.midi->seconds / theirs.seconds, 0.5);
    reportAtMost("the same against inflating and parsing it alone", runs.midi->seconds / runs.floor, 1.2);
    reportInstructions(set, midi, floorCount, 1.5);
    reportAtMost("its peak memory in MB", runs.midi->peakMegabytes, 6 * megabytes + 30);

    notePeak(runs.project->peakMegabytes);
    reportAtMost(fmt::format("Live set of {:.0f} MB of XML to DAWproject: time against xmllint", megabytes),
                 runs.project->seconds / theirs.seconds, 0.75);
    reportAtMost("the same against inflating and parsing it alone", runs.project->seconds / runs.floor, 1.5);
    reportInstructions(set, project, floorCount, 2.0);
    reportAtMost("its peak memory in MB", runs.project->peakMegabytes, 6 * megabytes + 30);
});

}  // namespace
}  // namespace trell
