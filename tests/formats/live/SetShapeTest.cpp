// Sets written by the converter hold what Live 12's own sets always hold. The shape of each kind of element is
// learned here from the real sets beside the project, where they are at hand, and every written set is held to it.
#include <fmt/format.h>

#include <map>

#include "base/Collections.h"
#include "files/Gzip.h"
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

// An element's name below its parent's.
using Kind = std::pair<std::string, std::string>;

Kind kindOf(XmlElement element) {
    const XmlElement parent = element.parent();
    return {std::string(parent ? parent.name() : ""), std::string(element.name())};
}

struct Shape {
    int seen = 0;
    std::vector<std::string> always;  // in their order
    std::set<std::string, std::less<>> ever;
    std::vector<std::string> attributes;  // those every element of the kind has
    std::set<std::string, std::less<>> everAttributes;
    // Of a list that holds each kind of entry once, and more than one: the entries every such list holds.
    std::optional<std::vector<std::string>> entries;
};

std::vector<std::string> attributeNames(XmlElement element) {
    const std::vector<std::string_view> names = element.attrNames();
    return {names.begin(), names.end()};
}

void keepCommon(std::vector<std::string>& kept, const std::vector<std::string>& seen) {
    std::erase_if(kept, [&](const std::string& name) { return !contains(seen, name); });
}

// What every element of a kind holds, leaving out list entries (children with an `Id` of their own) and the MIDI
// mappings that a user gave a parameter.
void learn(const XmlDocument& set, std::map<Kind, Shape>& shapes) {
    for (const XmlElement element : set.root().iterAll()) {
        Shape& shape = shapes[kindOf(element)];
        std::vector<std::string> held, listed;
        bool eachOnce = true;
        for (const XmlElement kid : element.kids()) {
            shape.ever.emplace(kid.name());
            const bool entry = kid.attr("Id") && !isTarget(kid.name());
            if (entry) {
                eachOnce = eachOnce && !contains(listed, std::string(kid.name()));
                listed.emplace_back(kid.name());
            }
            if (!entry && kid.name() != "KeyMidi" && !contains(held, std::string(kid.name())))
                held.emplace_back(kid.name());
        }
        const std::vector<std::string> attributes = attributeNames(element);
        shape.everAttributes.insert(attributes.begin(), attributes.end());
        const bool record = eachOnce && listed.size() > 1;
        if (shape.seen++ == 0) {
            shape.always = std::move(held);
            shape.attributes = attributes;
            if (record) shape.entries = std::move(listed);
        } else {
            keepCommon(shape.always, held);
            keepCommon(shape.attributes, attributes);
            if (shape.entries && record) {
                keepCommon(*shape.entries, listed);
            } else {
                shape.entries.reset();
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

// The first song of each format's folder.
std::vector<Path> songOfEachFormat() {
    std::vector<Path> songs;
    const std::function<std::optional<Path>(const Path&)> first = [&](const Path& folder) -> std::optional<Path> {
        std::vector<Path> entries = listFolder(folder);
        std::ranges::sort(entries);
        for (const Path& entry : entries) {
            if (DAWFormats::detect(entry)) return entry;
            if (isFolder(entry)) {
                if (auto found = first(entry)) return found;
            }
        }
        return std::nullopt;
    };
    for (const Path& folder : listFolder(realSongsFolder())) {
        if (!isFolder(folder)) continue;
        if (auto song = first(folder)) songs.push_back(*song);
    }
    std::ranges::sort(songs);
    return songs;
}

TEST(LiveSetShape, WrittenSetsHoldWhatLiveTwelvesOwnAlwaysHold) {
    if (!isFolder(realSongsFolder() / "live")) GTEST_SKIP() << "no real Live sets at hand";
    std::map<Kind, Shape> shapes;
    for (const Path& set : liveSets({"12."})) learn(loadSet(set), shapes);
    ASSERT_FALSE(shapes.empty());
    // Clip envelopes, which no Live 12 set here holds, as Live 10 and 11 hold them.
    std::map<Kind, Shape> older;
    for (const Path& set : liveSets({"10.", "11."})) learn(loadSet(set), older);
    for (auto& [kind, shape] : older) {
        if (kind.second == "ClipEnvelope") shapes.try_emplace(kind, shape);
    }

    const StandInHome home;
    const Scratch folder;
    const std::vector<Path> songs = songOfEachFormat();
    EXPECT_GE(songs.size(), 5U);
    std::map<std::string, int> lacking;
    for (const Path& song : songs) {
        const Path out = folder / fmt::format("{}.als", fileName(song));
        Converter::convert(song, out);
        const XmlDocument written = loadSet(out);
        for (const XmlElement element : written.root().iterAll()) {
            const Kind kind = kindOf(element);
            const Shape* shape = findValue(shapes, kind);
            // A kind that Live's sets show once may hold what only that one element has; a device holds what its
            // class always holds.
            if (!shape || (shape->seen < 2 && kind.first != "Devices" && kind.second != "ClipEnvelope")) continue;
            std::vector<std::string> held;
            for (const XmlElement kid : element.kids()) {
                if (!contains(held, std::string(kid.name()))) held.emplace_back(kid.name());
                const bool entry = kid.attr("Id") && !isTarget(kid.name());
                if (shape->seen >= 2 && !entry && !shape->ever.contains(kid.name()))
                    ++lacking[fmt::format("{}/{} holds {}", kind.first, kind.second, kid.name())];
            }
            std::vector<std::string> ordered;
            for (const std::string& name : shape->always) {
                if (!contains(held, name)) {
                    ++lacking[fmt::format("{}/{} lacks {}", kind.first, kind.second, name)];
                } else {
                    ordered.push_back(name);
                }
            }
            std::vector<std::string> order;
            for (const std::string& name : held) {
                if (contains(ordered, name)) order.push_back(name);
            }
            if (order != ordered) ++lacking[fmt::format("{}/{} out of Live's order", kind.first, kind.second)];
            const std::vector<std::string> attributes = attributeNames(element);
            for (const std::string& name : shape->attributes) {
                if (!contains(attributes, name))
                    ++lacking[fmt::format("{}/{} lacks the attribute {}", kind.first, kind.second, name)];
            }
            for (const std::string& name : attributes) {
                if (!shape->everAttributes.contains(name))
                    ++lacking[fmt::format("{}/{} has the attribute {}", kind.first, kind.second, name)];
            }
            for (const std::string& name : shape->entries.value_or(std::vector<std::string>{})) {
                if (!element.child(name)) ++lacking[fmt::format("{}/{} lacks {}", kind.first, kind.second, name)];
            }
            // A parameter of choices has no modulation in Live's own sets.
            if (contains(shape->always, std::string("AutomationTarget")) && !shape->ever.contains("ModulationTarget") &&
                element.child("ModulationTarget"))
                ++lacking[fmt::format("{}/{} has a ModulationTarget", kind.first, kind.second)];
        }
    }
    for (const auto& [problem, count] : lacking) ADD_FAILURE() << problem << " (" << count << " times)";
}

}  // namespace
}  // namespace trell
