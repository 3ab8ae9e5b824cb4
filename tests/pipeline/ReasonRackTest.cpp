// Written Reason songs against the real ones: how the rack is cabled and laid out, and what the sequencer and its
// views hold, learnt from all real songs as facts and held against songs written from every kind of source.
#include <fmt/format.h>

#include <map>
#include <set>

#include "base/Collections.h"
#include "devices/stock/Schema.h"
#include "formats/reason/format/Container.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/format/Sequencer.h"
#include "formats/reason/read/Song.h"
#include "formats/reason/write/ReasonWriter.h"
#include "pipeline/Converter.h"
#include "platform/FileSystem.h"
#include "support/RealSongs.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell::Reason {
namespace {

// These names are compared exactly with the device kinds read from a song. If the mixer channel's
// name did not match, channelsAbove would find no channels and return 1, and its check would pass
// without testing anything.
constexpr std::string_view mixChannelKind = "X15 Main Mixer Mix Channel";
constexpr std::string_view masterKind = "X15 Main Mixer Master Section";
constexpr std::string_view interfaceKind = "Reason Hardware Interface Device";

// What a song's rack and sequencer show, read from its chunks.
struct Wired {
    // Holds plain values copied out of the chunks, so it can be kept after the file's bytes are
    // gone.
    std::string name;
    std::map<int64_t, std::string> kinds;
    std::vector<Cable> cables;
    std::vector<std::vector<int64_t>> columns;
    std::vector<std::string> sequencerKids;  // of the sequencer's own track list
    std::vector<int64_t> noteLanes;          // of each track, in order
    std::vector<int64_t> laneViews;          // the views' note lane entries of each track, in order
    std::set<std::string> laneViewShapes;    // their size and version

    // An id with no device gives an empty string, which equals none of the kinds above, so its
    // cables drop out of the comparisons.
    std::string kindOf(int64_t id) const {
        const std::string* kind = findValue(kinds, id);
        return kind ? *kind : "";
    }
};

Wired wiredOf(const Path& file) {
    const Bytes bytes = toBytes(readText(file));
    const Bytes body = songBody(Container(bytes));
    // The file must contain a CAT chunk and, in it, an RS10 group: both results are dereferenced
    // without a test.
    const Chunks tree = readChunks(body, *findBytes(body, "CAT "));
    const Chunks& song = firstGroup(tree, "RS10")->kids;
    Wired wired{.name = file.filename().string()};
    for (const auto& [id, device] : devices(song).devices) wired.kinds[id] = device.kind;
    wired.cables = cables(song);
    const ByteView rack = firstLeaf(song, "RACK");
    // The column count is at offset 5 and the columns start at 9. Each is a 32-bit length followed
    // by that many 32-bit ids. With columns of two and one ids, the first takes bytes 9 to 20 (4 +
    // 2 * 4), so the second starts at 21. A number that cannot be read counts as 0.
    int64_t at = 9;
    for (uint32_t i = 0, n = u32At(rack, 5).value_or(0); i < n; ++i) {
        std::vector<int64_t>& column = wired.columns.emplace_back();
        const uint32_t size = u32At(rack, at).value_or(0);
        for (uint32_t j = 0; j < size; ++j) column.push_back(u32At(rack, at + 4 + 4 * j).value_or(0));
        at += 4 + 4 * int64_t{size};
    }
    const Chunks& sequencer = firstList(song, "SQCT");
    for (const Chunk& track : firstList(sequencer, "TSCT")) {
        wired.sequencerKids.push_back(track.name);
        // Every child of the track list adds an entry, even one without note lanes. The zeros keep
        // the list in step with laneViews, which is compared with it place by place.
        int64_t notes = 0;
        for (const Chunks* lanes : lists(track.kids, "LNCT")) {
            for (const Chunks* lane : lists(*lanes, "LANF")) {
                const ByteView name = firstLeaf(*lane, "LANC");
                // The length is tested first, so a name too short to hold the kind byte is passed
                // over and not read beyond its end.
                if (std::ssize(name) > LaneNameLayout::kind && name[LaneNameLayout::kind] == noteLaneKind) ++notes;
            }
        }
        wired.noteLanes.push_back(notes);
    }
    // The views are looked for at the top level of the tree, not inside the RS10 group. Each STIN
    // entry adds its number of NLES leaves, including 0.
    for (const Chunk& views : tree) {
        if (!views.group || !firstGroup(views.kids, "STIL")) continue;
        for (const Chunks* entry : lists(firstList(views.kids, "STIL"), "STIN")) {
            const std::vector<ByteView> lanes = leaves(firstList(*entry, "NLEL"), "NLES");
            wired.laneViews.push_back(std::ssize(lanes));
            for (const ByteView lane : lanes)
                wired.laneViewShapes.insert(fmt::format("{} bytes, {}", lane.size(), toHex(lane.first(3))));
        }
    }
    return wired;
}

std::vector<Cable> audioCables(const Wired& song) {
    std::vector<Cable> audio;
    for (const Cable& cable : song.cables) {
        if (cable.signal == CableSignal::audio) audio.push_back(cable);
    }
    return audio;
}

// The input jacks that more than one audio cable reaches.
std::vector<std::string> crowdedJacks(const Wired& song) {
    // End A of a cable is taken as the input, so the pair of device and socket names one jack. Two
    // audio cables into socket 3 of device 7 give a count of 2 and are reported.
    std::map<std::pair<int64_t, int64_t>, int> into;
    for (const Cable& cable : audioCables(song)) ++into[{cable.deviceA, cable.socketA}];
    std::vector<std::string> crowded;
    for (const auto& [jack, count] : into) {
        if (count > 1) crowded.push_back(fmt::format("{} in {}: {}", song.kindOf(jack.first), jack.second, count));
    }
    return crowded;
}

// The Hardware Interface's inputs and the Master Section's outputs cabled into them.
std::set<std::pair<int64_t, int64_t>> masterOutputs(const Wired& song) {
    std::set<std::pair<int64_t, int64_t>> found;
    for (const Cable& cable : audioCables(song)) {
        if (song.kindOf(cable.deviceA) == interfaceKind && song.kindOf(cable.deviceB) == masterKind)
            found.emplace(cable.socketA, cable.socketB);
    }
    return found;
}

// Of the mixer channels that something is cabled into, the share that the rack lists before that device.
double channelsAbove(const Wired& song) {
    // Numbers the devices column after column: {5, 2} and {9} give 5 the place 0, 2 the place 1
    // and 9 the place 2. Everything in a later column therefore counts as below the earlier ones.
    // An id listed twice keeps its first place.
    std::map<int64_t, size_t> place;
    for (const std::vector<int64_t>& column : song.columns) {
        for (const int64_t id : column) place.try_emplace(id, place.size());
    }
    int channels = 0;
    int above = 0;
    for (const Cable& cable : audioCables(song)) {
        if (song.kindOf(cable.deviceA) != mixChannelKind || cable.socketA != CableLayout::channelInput) continue;
        ++channels;
        // A cable whose devices are not both in the rack list still counts in the total, so it
        // lowers the share.
        const size_t* channel = findValue(place, cable.deviceA);
        const size_t* from = findValue(place, cable.deviceB);
        if (channel && from && *channel < *from) ++above;
    }
    // With 3 of 4 above, the share is 0.75; without the cast the integer division would give 0. A
    // song with no cabled channel gives 1, so it neither lowers the learnt minimum nor fails
    // against it.
    return channels == 0 ? 1 : static_cast<double>(above) / channels;
}

// What all real songs show, learnt from them.
struct Facts {
    // The facts are gathered in different ways: sockets, column counts, track kinds and view
    // shapes collect whatever some real song shows, masterOutputs keeps what all of them share,
    // and channelsAbove keeps the lowest share, starting from the highest possible.
    std::set<int64_t> channelSockets;  // where audio reaches a mixer channel
    std::set<std::pair<int64_t, int64_t>> masterOutputs;
    std::set<size_t> columnCounts;
    double channelsAbove = 1;
    std::set<std::string> sequencerKids;
    std::map<std::string, std::set<std::string>> laneViewShapes;  // by the song's format
};

Facts learn(const std::vector<std::pair<Wired, std::string>>& real) {
    Facts facts;
    bool first = true;
    for (const auto& [song, format] : real) {
        // Facts that must hold in each real song, or they are none.
        EXPECT_THAT(crowdedJacks(song), IsEmpty()) << song.name;
        EXPECT_EQ(song.noteLanes, song.laneViews) << song.name;
        for (const Cable& cable : audioCables(song)) {
            if (song.kindOf(cable.deviceA) == mixChannelKind) facts.channelSockets.insert(cable.socketA);
        }
        const auto outputs = masterOutputs(song);
        // The first song fills the set and each later one removes the pairs it lacks: {(1,1),
        // (2,2)} followed by {(1,1)} leaves {(1,1)}. Without the first fill the set would stay
        // empty.
        if (first) facts.masterOutputs = outputs;
        std::erase_if(facts.masterOutputs, [&](const auto& pair) { return !outputs.contains(pair); });
        facts.columnCounts.insert(song.columns.size());
        facts.channelsAbove = std::min(facts.channelsAbove, channelsAbove(song));
        facts.sequencerKids.insert(song.sequencerKids.begin(), song.sequencerKids.end());
        facts.laneViewShapes[format].insert(song.laneViewShapes.begin(), song.laneViewShapes.end());
        first = false;
    }
    return facts;
}

// Takes the first six bytes of the song body as the key for laneViewShapes. Real and written songs
// must both get their key here, or the lookup would not match.
std::string formatOf(const Path& file) {
    const Bytes body = songBody(Container(toBytes(readText(file))));
    return std::string(asText(ByteView(body).first(6)));
}

// A song of every kind the writer cables: an instrument with two effects, a sampler-free drum track, and a return
// whose level plays after its effect.
Project insertsAndReturn() {
    Project song;
    const TrackPtr lead = addTrack(song, "Lead");
    addMidiClip(*lead, 0, 4, {{.time = 0, .duration = 1, .key = 60}});
    // Two effects in a row on one channel, so the cabling has to run through a chain and not just
    // to a single device.
    for (const char* kind : {"delay", "reverb"}) {
        auto effect = std::make_shared<Plugin>(kind);
        effect->stock = StockFX::newStock(kind, "", {});
        lead->channel->plugins.push_back(effect);
    }
    const TrackPtr bass = addTrack(song, "Bass");
    addMidiClip(*bass, 0, 4, {{.time = 0, .duration = 1, .key = 36}});
    const TrackPtr fx = addTrack(song, "Verb", TrackKind::returnTrack);
    auto reverb = std::make_shared<Plugin>("Reverb");
    reverb->stock = StockFX::newStock("reverb", "", {});
    fx->channel->plugins.push_back(reverb);
    fx->channel->volume = 0.5;
    // Sends point to the return track itself, so the return must be made before this line.
    lead->channel->sends.push_back({fx, 0.5, SendMode::post});
    return song;
}

TEST(ReasonRack, AWrittenSongIsWiredAndLaidOutAsEveryRealSong) {
    std::vector<std::pair<Wired, std::string>> real;
    for (const Path& file : listFolder(realSongsFolder() / "reason")) {
        if (file.extension() == ".reason") real.emplace_back(wiredOf(file), formatOf(file));
    }
    // Without real songs there is nothing to learn from, so the test is skipped and does not fail.
    if (real.empty()) GTEST_SKIP() << "no real Reason songs here";
    const Facts facts = learn(real);
    // An empty set would make the loop over masterOutputs below check nothing, so the test stops
    // here instead.
    ASSERT_THAT(facts.masterOutputs, Not(IsEmpty()));

    const Scratch scratch;
    std::vector<Path> written;
    Project made = insertsAndReturn();
    // Calls the writer directly, while the sources below go through the whole converter. This song
    // needs no file from disk, so at least one written song is checked even if every source is
    // absent.
    ReasonWriter::write(made, scratch / "Made.reason", scratch / "work");
    written.push_back(scratch / "Made.reason");
    const Path songs = realSongsFolder();
    for (const Path& source :
         {songs / "midi" / "tttheme2.mid", songs / "modules" / "hiscore.mod", songs / "logic" / "Project2.logicx",
          songs / "live" / "v10-boss" / "Boss.als", songs / "reason" / "RectanglesNo1.reason"}) {
        if (!exists(source)) continue;
        const Path output = scratch / (source.stem().string() + " written.reason");
        Converter::convert(source, output);
        written.push_back(output);
    }
    for (const Path& file : written) {
        const Wired song = wiredOf(file);
        SCOPED_TRACE(song.name);
        EXPECT_THAT(crowdedJacks(song), IsEmpty());
        // Channel sockets are checked one way only: a written song may use fewer than the real
        // ones, but none that they never use.
        for (const Cable& cable : audioCables(song)) {
            if (song.kindOf(cable.deviceA) == mixChannelKind) {
                EXPECT_TRUE(facts.channelSockets.contains(cable.socketA)) << cable.socketA;
            }
        }
        const auto outputs = masterOutputs(song);
        // The other way round: each pair shared by all real songs must be present, and further
        // pairs are allowed.
        for (const auto& pair : facts.masterOutputs) EXPECT_TRUE(outputs.contains(pair)) << pair.first;
        // The count must be one that was seen, not just lie in the range: if the real songs had 1
        // and 3 columns, 2 would fail.
        EXPECT_TRUE(facts.columnCounts.contains(song.columns.size())) << song.columns.size() << " columns";
        EXPECT_GE(channelsAbove(song), facts.channelsAbove);
        for (const std::string& kid : song.sequencerKids) EXPECT_TRUE(facts.sequencerKids.contains(kid)) << kid;
        EXPECT_EQ(song.noteLanes, song.laneViews);
        const auto* shapes = findValue(facts.laneViewShapes, formatOf(file));
        // With no real song of the same format there are no shapes to compare. This leaves the
        // rest of the round, so checks that apply to every song belong above it.
        if (!shapes) continue;
        for (const std::string& shape : song.laneViewShapes) EXPECT_TRUE(shapes->contains(shape)) << shape;
    }
}

}  // namespace
}  // namespace trell::Reason
