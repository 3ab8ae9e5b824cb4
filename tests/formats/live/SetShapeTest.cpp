// Sets written by the converter hold what Live 12's own sets always hold. The shape of each kind of element is
// learned here from the real sets beside the project, where they are at hand, and from the shapes of the devices that
// none of them holds, kept beside the songs; every set written from a real song is held to it, and so is every device
// that the writer copies from the stand-in for Live's presets.
#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "files/Gzip.h"
#include "formats/live/write/LiveResources.h"
#include "pipeline/Converter.h"
#include "pipeline/Detection.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "platform/Xml.h"
#include "support/RealSongs.h"
#include "support/Testing.h"

namespace trell {
namespace {

XmlDocument loadSet(const Path& set) {
    const Bytes data = readFile(set);
    if (Gzip::isGzip(data)) return XmlDocument::parse(Gzip::decompress(data, int64_t{1} << 31));
    return XmlDocument::parse(ByteView(data));
}

bool isTarget(std::string_view name) {
    return name == "AutomationTarget" || name == "ModulationTarget" || name == "Pointee" ||
           name.ends_with("ModulationTarget") || name.starts_with("ControllerTargets.");
}

// A child with an `Id` of its own is an entry of a list.
bool isEntry(XmlElement kid) { return kid.attr("Id") && !isTarget(kid.name()); }

// The lists whose entries are the song's own (tracks, returns, devices, samples, notes, lanes, grooves) or say which
// preset or browser item something came from, which a written set leaves empty: a list is named by itself or by its
// parent.
bool holdsTheSong(std::string_view list, std::string_view parent) {
    constexpr std::string_view lists[] = {"Tracks",   "SendsPre",      "Sends",        "SendInfos", "ReturnBranches",
                                          "Branches", "Devices",       "SampleParts",  "Envelopes", "KeyTracks",
                                          "Grooves",  "LastPresetRef", "SourceContext"};
    return contains(lists, list) || contains(lists, parent);
}

// An element's kind is its path of names from the root, or from the device it lies in: a MIDI and an audio track's
// sequencer are two kinds, and a device is one kind wherever its chain lies.
void walkKinds(XmlElement element, const std::string& kind,
               const std::function<void(XmlElement, const std::string&)>& f) {
    f(element, kind);
    for (const XmlElement kid : element.kids()) {
        const std::string kidKind = element.name() == "Devices" ? fmt::format("Devices/{}", kid.name())
                                                                : fmt::format("{}/{}", kind, kid.name());
        walkKinds(kid, kidKind, f);
    }
}

void walkKinds(const XmlDocument& document, const std::function<void(XmlElement, const std::string&)>& f) {
    walkKinds(document.root(), std::string(document.root().name()), f);
}

std::string parentName(const std::string& kind) {
    const std::vector<std::string> names = split(kind, '/');
    return names.size() > 1 ? names[names.size() - 2] : "";
}

// A list's entries, each named by its name and its place among entries of that name: a list that always holds three
// of a kind holds #0 to #2 of it.
std::vector<std::string> entriesOf(XmlElement element) {
    std::map<std::string, int, std::less<>> counts;
    std::vector<std::string> entries;
    for (const XmlElement kid : element.kids()) {
        if (isEntry(kid)) entries.push_back(fmt::format("{}#{}", kid.name(), counts[std::string(kid.name())]++));
    }
    return entries;
}

// What the children of an element are, leaving out the entries of a list and the MIDI mappings that a user gave a
// parameter.
std::vector<std::string> heldOf(XmlElement element) {
    std::vector<std::string> held;
    for (const XmlElement kid : element.kids()) {
        if (!isEntry(kid) && kid.name() != "KeyMidi" && !contains(held, std::string(kid.name())))
            held.emplace_back(kid.name());
    }
    return held;
}

std::vector<std::string> attributeNames(XmlElement element) {
    const std::vector<std::string_view> names = element.attrNames();
    return {names.begin(), names.end()};
}

void keepCommon(std::vector<std::string>& kept, const std::vector<std::string>& seen) {
    std::erase_if(kept, [&](const std::string& name) { return !contains(seen, name); });
}

// What every element of a kind holds.
struct Shape {
    int seen = 0;
    bool stated = false;              // stated as what every element of the kind holds, so that one instance is enough
    std::vector<std::string> always;  // in their order
    std::set<std::string, std::less<>> ever;
    std::optional<std::vector<std::string>> attributes;  // those every element of the kind has, where they are known
    std::set<std::string, std::less<>> everAttributes;
    std::vector<std::string> entries;                // those every element of the kind holds
    std::optional<std::pair<double, double>> range;  // of its controller

    void take(const std::vector<std::string>& held, const std::vector<std::string>& entryNames,
              const std::vector<std::string>* attributeList) {
        ever.insert(held.begin(), held.end());
        if (attributeList) everAttributes.insert(attributeList->begin(), attributeList->end());
        if (seen++ == 0) {
            always = held;
            entries = entryNames;
            if (attributeList) attributes = *attributeList;
            return;
        }
        keepCommon(always, held);
        keepCommon(entries, entryNames);
        if (attributes && attributeList) keepCommon(*attributes, *attributeList);
    }
};

using Shapes = std::map<std::string, Shape, std::less<>>;

void learn(const XmlDocument& set, Shapes& shapes) {
    walkKinds(set, [&](XmlElement element, const std::string& kind) {
        Shape& shape = shapes[kind];
        for (const XmlElement kid : element.kids()) shape.ever.emplace(kid.name());
        const std::vector<std::string> attributes = attributeNames(element);
        shape.take(heldOf(element), entriesOf(element), &attributes);
    });
}

// The shapes of the devices that the shapes file lists: each device's children in Live's order, then for each of its
// parameters the children after `LomId` and `Manual` and the controller's range.
void learnStatedShapes(const Path& file, Shapes& shapes) {
    std::string device;
    for (const std::string& line : split(asText(readFile(file)), '\n')) {
        if (line.starts_with("- `")) {
            const size_t end = line.find('`', 3);
            const size_t colon = line.find("):");
            if (end == std::string::npos || colon == std::string::npos) continue;
            Shape& shape = shapes[fmt::format("Devices/{}", line.substr(3, end - 3))];
            std::vector<std::string> kids;
            for (const std::string& kid : split(line.substr(colon + 2), ',')) kids.push_back(trimmed(kid));
            shape.take(kids, {}, nullptr);
            shape.stated = true;
        } else if (line.starts_with('`') && line.ends_with("`:")) {
            device = line.substr(1, line.size() - 3);
        } else if (line.starts_with("| ") && !device.empty()) {
            const std::vector<std::string> cells = split(line, '|');
            if (cells.size() < 3 || trimmed(cells[0]) == "parameter" || trimmed(cells[0]).starts_with("---")) continue;
            Shape& shape = shapes[fmt::format("Devices/{}/{}", device, trimmed(cells[0]))];
            std::vector<std::string> kids = {"LomId", "Manual"};
            for (const std::string& kid : split(cells[1], ',')) kids.push_back(trimmed(kid));
            shape.take(kids, {}, nullptr);
            shape.stated = true;
            if (cells.size() > 2) {
                const std::vector<std::string> ends = split(trimmed(cells[2]), ' ');
                if (ends.size() == 3 && ends[1] == "to") {
                    const auto low = parseDouble(ends[0]), high = parseDouble(ends[2]);
                    if (low && high) shape.range = {*low, *high};
                }
            }
        }
    }
}

// The real Live sets whose version begins with one of the prefixes.
std::vector<Path> liveSets(std::initializer_list<std::string_view> versions) {
    std::vector<Path> sets;
    for (const Path& folder : listFolder(realSongsFolder() / "live")) {
        if (!isFolder(folder)) continue;
        for (const Path& file : listFolder(folder)) {
            if (pathExtension(file) != "als") continue;
            const std::string version(loadSet(file).root().attr("MinorVersion").value_or(""));
            if (std::ranges::any_of(versions, [&](std::string_view prefix) { return version.starts_with(prefix); }))
                sets.push_back(file);
        }
    }
    return sets;
}

// Every song of every application's folder, each with the folder it lies in.
std::vector<std::pair<std::string, Path>> everySong() {
    std::vector<std::pair<std::string, Path>> songs;
    const std::function<void(const std::string&, const Path&)> gather = [&](const std::string& kind,
                                                                            const Path& folder) {
        std::vector<Path> entries = listFolder(folder);
        std::ranges::sort(entries);
        for (const Path& entry : entries) {
            if (DAWFormats::detect(entry)) {
                songs.emplace_back(kind, entry);
            } else if (isFolder(entry)) {
                gather(kind, entry);
            }
        }
    };
    std::vector<Path> folders = listFolder(realSongsFolder());
    std::ranges::sort(folders);
    for (const Path& folder : folders) {
        if (isFolder(folder)) gather(fileName(folder), folder);
    }
    return songs;
}

// What an element and all below it hold unlike Live's own, each problem once with the number of times it is found.
void compareWithLive(XmlElement start, const std::string& startKind, const Shapes& shapes,
                     std::map<std::string, int>& lacking) {
    walkKinds(start, startKind, [&](XmlElement element, const std::string& kind) {
        const Shape* shape = findValue(shapes, kind);
        // A kind that Live's sets show once may hold what only that one element has; a device holds what its class
        // always holds.
        const bool device = kind.starts_with("Devices/") && std::ranges::count(kind, '/') == 1;
        if (!shape || (shape->seen < 2 && !device && !shape->stated)) return;
        const bool known = shape->seen >= 2 || shape->stated;
        std::vector<std::string> held;
        for (const XmlElement kid : element.kids()) {
            if (!contains(held, std::string(kid.name()))) held.emplace_back(kid.name());
            if (known && !isEntry(kid) && !shape->ever.contains(kid.name()))
                ++lacking[fmt::format("{} holds {}", kind, kid.name())];
        }
        std::vector<std::string> ordered;
        for (const std::string& name : shape->always) {
            if (!contains(held, name)) {
                ++lacking[fmt::format("{} lacks {}", kind, name)];
            } else {
                ordered.push_back(name);
            }
        }
        std::vector<std::string> order;
        for (const std::string& name : held) {
            if (contains(ordered, name)) order.push_back(name);
        }
        if (order != ordered) ++lacking[fmt::format("{} out of Live's order", kind)];
        if (shape->attributes) {
            const std::vector<std::string> attributes = attributeNames(element);
            for (const std::string& name : *shape->attributes) {
                // The build of Live that saved a set, which no written set can claim.
                if (kind == "Ableton" && name == "Revision") continue;
                if (!contains(attributes, name)) ++lacking[fmt::format("{} lacks the attribute {}", kind, name)];
            }
            for (const std::string& name : attributes) {
                if (!shape->everAttributes.contains(name))
                    ++lacking[fmt::format("{} has the attribute {}", kind, name)];
            }
        }
        if (!holdsTheSong(element.name(), parentName(kind))) {
            const std::vector<std::string> entries = entriesOf(element);
            for (const std::string& entry : shape->entries) {
                if (!contains(entries, entry)) ++lacking[fmt::format("{} lacks the entry {}", kind, entry)];
            }
        }
        // A parameter of choices has no modulation in Live's own sets.
        if (contains(shape->always, std::string("AutomationTarget")) && !shape->ever.contains("ModulationTarget") &&
            element.child("ModulationTarget"))
            ++lacking[fmt::format("{} has a ModulationTarget", kind)];
        if (shape->range && element.child("MidiControllerRange")) {
            const double low = element.dbl("MidiControllerRange/Min", NAN);
            const double high = element.dbl("MidiControllerRange/Max", NAN);
            // Live keeps its ranges in single precision.
            const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b)); };
            if (!near(low, shape->range->first) || !near(high, shape->range->second))
                ++lacking[fmt::format("{} ranges {} to {}", kind, low, high)];
        }
    });
}

// The references that Live's own sets hold, each to something the set holds: the pool's default groove is one of its
// grooves, or none (-1); every routing names a target, and a track that the set holds; a return track's sends wait to
// be switched on by the user, and its freezing holds no launcher slots.
void compareReferences(const XmlDocument& set, std::map<std::string, int>& lacking) {
    const XmlElement liveSet = set.root().child("LiveSet");
    const std::string_view groove = liveSet.value("GroovePool/DefaultGrooveId").value_or("-1");
    bool named = groove == "-1";
    for (const XmlElement entry : liveSet.child("GroovePool/Grooves").kids())
        named = named || entry.attr("Id") == groove;
    if (!named) ++lacking[fmt::format("GroovePool/DefaultGrooveId names no groove of the pool ({})", groove)];
    std::set<std::string, std::less<>> trackIds;
    for (const XmlElement track : liveSet.child("Tracks").kids()) trackIds.emplace(track.attr("Id").value_or(""));
    for (const XmlElement element : set.root().iterAll()) {
        if (element.name() != "Target") continue;
        const std::string_view target = element.attr("Value").value_or("");
        if (target.empty()) ++lacking["a Target names nothing"];
        // "AudioIn/Track.12/PreFxOut", "MidiIn/Track.3/PostFxOut", "AudioOut/Track.5/TrackIn": a track of the set.
        const size_t track = target.find("/Track.");
        if (track == std::string_view::npos) continue;
        const std::string_view rest = target.substr(track + 7);
        if (!trackIds.contains(rest.substr(0, rest.find('/'))))
            ++lacking[fmt::format("a Target names a track that the set does not hold ({})", target)];
    }
    for (const XmlElement track : liveSet.child("Tracks").kids()) {
        if (track.name() != "ReturnTrack") continue;
        track.forEachAlong("DeviceChain/Mixer/Sends/TrackSendHolder", [&](XmlElement holder) {
            if (holder.value("EnabledByUser") != "false") ++lacking["a return track's send is switched on"];
        });
        if (!track.all("DeviceChain/FreezeSequencer/ClipSlotList/ClipSlot").empty())
            ++lacking["a return track's FreezeSequencer holds clip slots"];
    }
}

TEST(LiveSetShape, WrittenSetsHoldWhatLiveTwelvesOwnAlwaysHold) {
    if (!isFolder(realSongsFolder() / "live")) GTEST_SKIP() << "no real Live sets at hand";
    Shapes shapes;
    for (const Path& set : liveSets({"12."})) {
        const XmlDocument real = loadSet(set);
        learn(real, shapes);
        // What the written sets are held to, Live's own hold.
        std::map<std::string, int> realLacking;
        compareReferences(real, realLacking);
        EXPECT_THAT(realLacking, IsEmpty()) << fileName(set);
    }
    ASSERT_FALSE(shapes.empty());
    // Clip envelopes, which no Live 12 set here holds, as Live 10 and 11 hold them.
    Shapes older;
    for (const Path& set : liveSets({"10.", "11."})) learn(loadSet(set), older);
    for (auto& [kind, shape] : older) {
        if (kind.ends_with("/ClipEnvelope") || kind.find("/ClipEnvelope/") != std::string::npos) {
            shape.stated = kind.ends_with("/ClipEnvelope");
            shapes.try_emplace(kind, shape);
        }
    }
    const Path stated = realSongsFolder().parent_path() / "live-device-shapes.md";
    if (isRegularFile(stated)) learnStatedShapes(stated, shapes);

    const StandInHome home;
    const Scratch folder;
    std::map<std::string, int> lacking;
    std::set<std::string, std::less<>> kinds, kindsWritten;
    int written = 0;
    for (const auto& [kind, song] : everySong()) {
        kinds.insert(kind);
        const Path out = folder / fmt::format("{}-{}.als", ++written, fileName(song));
        try {
            Converter::convert(song, out);
        } catch (const ConversionError&) {
            continue;  // a song that is not read, or is refused
        }
        kindsWritten.insert(kind);
        const XmlDocument set = loadSet(out);
        compareWithLive(set.root(), std::string(set.root().name()), shapes, lacking);
        compareReferences(set, lacking);
    }
    // The devices that the writer copies from the stand-in's presets, whether a song above gave them or not.
    for (const Path& file : filesBelow(AbletonWriter::standInTemplate().parent_path().parent_path().parent_path())) {
        if (pathExtension(file) != "adv") continue;
        const XmlDocument preset = loadSet(file);
        for (const XmlElement device : preset.root().kids())
            compareWithLive(device, fmt::format("Devices/{}", device.name()), shapes, lacking);
    }
    // Each application's songs give sets to compare.
    EXPECT_GE(kinds.size(), 5U);
    EXPECT_EQ(kindsWritten, kinds);
    for (const auto& [problem, count] : lacking) ADD_FAILURE() << problem << " (" << count << " times)";
}

}  // namespace
}  // namespace trell
