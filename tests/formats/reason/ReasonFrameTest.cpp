// A written song against the real songs: every group and leaf that all of them hold, in their order, of their kind,
// with the size and the version where they all agree.
#include <fmt/format.h>

#include <array>
#include <map>
#include <set>

#include "base/Collections.h"
#include "devices/stock/Schema.h"
#include "formats/reason/format/Chunks.h"
#include "formats/reason/format/Container.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/format/Seeds.h"
#include "formats/reason/read/Song.h"
#include "formats/reason/write/ReasonWriter.h"
#include "platform/FileSystem.h"
#include "support/RealSongs.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell::Reason {
namespace {

// The song stream's chunks, the BODY's song chunks put in place of its bytes as the kids of a group "BODY".
Nodes songFrame(const Path& file) {
    const Bytes bytes = toBytes(readText(file));
    const Container container(bytes);
    const Bytes stream = container.read(1, int64_t{1} << 30);
    std::optional<Nodes> top = parseNodes(stream);
    if (!top) throw std::runtime_error("no chunks in " + file.string());
    for (const NodePtr& outer : *top) {
        if (!outer->kids) continue;
        for (NodePtr& kid : *outer->kids) {
            if (kid->tag != "BODY" || !kid->isLeaf()) continue;
            const std::optional<Nodes> body = parseNodes(kid->raw, SeedLayout::bodyHead);
            NodePtr parsed = std::make_shared<Node>("BODY", "BODY", body.value_or(Nodes{}), kid->raw);
            parsed->raw.resize(SeedLayout::bodyHead);
            kid = parsed;
        }
    }
    return *top;
}

// A leaf's version: its first three bytes, when it starts with BC.
std::optional<std::string> versionOf(const Node& leaf) {
    if (leaf.raw.size() < 3 || leaf.raw[0] != 0xBC) return std::nullopt;
    return toHex(ByteView(leaf.raw).first(3));
}

using Key = std::pair<std::string, std::string>;  // kind, tag

// A reference to a folder of the musician's computer, which a device's body holds: BC 03 02 00 00, a tag of four
// letters and FF FF FF FF. Its size is the folder's name.
bool holdsFolderReference(ByteView leaf) {
    constexpr std::array<uint8_t, 5> head{0xBC, 0x03, 0x02, 0x00, 0x00};
    for (size_t at = 0; at + 13 <= leaf.size(); ++at) {
        if (!std::ranges::equal(leaf.subspan(at, 5), head)) continue;
        const ByteView tag = leaf.subspan(at + 5, 4);
        const bool letters = std::ranges::all_of(tag, [](uint8_t c) { return c >= 'A' && c <= 'Z'; });
        if (letters && std::ranges::all_of(leaf.subspan(at + 9, 4), [](uint8_t c) { return c == 0xFF; })) return true;
    }
    return false;
}

// The songs of Reason 12 name a device's state list BSTS, those of 13 BSTT: across the formats they are one.
Nodes withOneStateList(const Nodes& list) {
    Nodes copy;
    for (const NodePtr& node : list) {
        NodePtr kid = node->copy();
        const auto rename = [](const auto& self, Node& at) -> void {
            if (at.tag == "BSTT") at.tag = "BSTS";
            if (at.kids) {
                for (const NodePtr& inner : *at.kids) self(self, *inner);
            }
        };
        rename(rename, *kid);
        copy.push_back(std::move(kid));
    }
    return copy;
}

std::vector<Key> keysOf(const Nodes& list) {
    std::vector<Key> keys;
    for (const NodePtr& node : list) {
        const Key key{node->kind, node->tag};
        if (!contains(keys, key)) keys.push_back(key);
    }
    return keys;
}

void compare(const std::string& place, const std::vector<const Nodes*>& real, const std::vector<const Nodes*>& ours,
             bool sized, std::set<std::string>& found);

// A device's records, held against the real devices of its own kind: the kinds hold different records.
std::string deviceKind(const Node& device) {
    const NodePtr desc = device.child("DESC");
    const std::optional<Desc> read = desc ? readDesc(desc->raw) : std::nullopt;
    return read ? read->kind : "";
}

void compareDevices(const std::string& place, const std::vector<const Node*>& real,
                    const std::vector<const Node*>& ours, bool sized, std::set<std::string>& found) {
    std::map<std::string, std::pair<std::vector<const Nodes*>, std::vector<const Nodes*>>> byKind;
    for (const Node* device : real) {
        if (device->kids) byKind[deviceKind(*device)].first.push_back(&*device->kids);
    }
    for (const Node* device : ours) {
        if (device->kids) byKind[deviceKind(*device)].second.push_back(&*device->kids);
    }
    for (const auto& [kind, lists] : byKind) compare(place + "[" + kind + "]", lists.first, lists.second, sized, found);
}

// What differs at one place of the tree, whose instances in the real songs are `real` and in ours `ours`.
void compare(const std::string& place, const std::vector<const Nodes*>& real, const std::vector<const Nodes*>& ours,
             bool sized, std::set<std::string>& found) {
    if (real.empty() || ours.empty()) return;
    // The kids that every instance holds, in the order of the first.
    std::vector<Key> agreed = keysOf(*real.front());
    std::set<std::string> anyTag;
    for (const Nodes* list : real) {
        const std::vector<Key> keys = keysOf(*list);
        std::erase_if(agreed, [&](const Key& key) { return !contains(keys, key); });
        for (const NodePtr& node : *list) anyTag.insert(node->tag);
    }
    // A device's state list holds what its patch browser last opened, the musician's own files: nothing to learn.
    if (place.ends_with("/BSTS") || place.ends_with("/BSTT")) agreed.clear();
    for (const Nodes* list : ours) {
        const std::vector<Key> keys = keysOf(*list);
        std::vector<Key> inOrder;
        for (const Key& key : keys) {
            if (contains(agreed, key)) inOrder.push_back(key);
        }
        for (const Key& key : agreed) {
            if (contains(keys, key)) continue;
            const bool otherKind = std::ranges::any_of(keys, [&](const Key& k) { return k.second == key.second; });
            found.insert(fmt::format("{}/{}: {}", place, key.second, otherKind ? "kind" : "missing"));
        }
        std::vector<Key> expected = agreed;
        std::erase_if(expected, [&](const Key& key) { return !contains(keys, key); });
        if (inOrder != expected) found.insert(place + ": order");
        for (const Key& key : keys) {
            if (!anyTag.contains(key.second)) found.insert(fmt::format("{}/{}: extra", place, key.second));
        }
    }
    for (const Key& key : agreed) {
        const auto instances = [&](const std::vector<const Nodes*>& lists) {
            std::vector<const Node*> nodes;
            for (const Nodes* list : lists) {
                for (const NodePtr& node : *list) {
                    if (node->kind == key.first && node->tag == key.second) nodes.push_back(node.get());
                }
            }
            return nodes;
        };
        const std::vector<const Node*> theirs = instances(real);
        const std::vector<const Node*> mine = instances(ours);
        const std::string where = place + "/" + key.second;
        if (place.ends_with("/DEVL")) {
            compareDevices(where, theirs, mine, sized, found);
            continue;
        }
        if (key.first == Node::leafKind) {
            std::set<size_t> lengths;
            std::set<std::optional<std::string>> versions;
            bool named = key.second == "DESC";  // a description's size is its name's
            for (const Node* node : theirs) {
                lengths.insert(node->raw.size());
                versions.insert(versionOf(*node));
                named = named || holdsFolderReference(node->raw);
            }
            for (const Node* node : mine) {
                if (sized && !named && lengths.size() == 1 && node->raw.size() != *lengths.begin())
                    found.insert(where + ": size");
                if (!versions.contains(versionOf(*node))) found.insert(where + ": version");
            }
            continue;
        }
        std::vector<const Nodes*> theirKids;
        std::vector<const Nodes*> myKids;
        for (const Node* node : theirs) {
            if (node->kids) theirKids.push_back(&*node->kids);
        }
        for (const Node* node : mine) {
            if (node->kids) myKids.push_back(&*node->kids);
        }
        compare(where, theirKids, myKids, sized, found);
    }
}

// The head of the song body after its format tag, where all real songs agree.
std::set<std::string> compareHeads(const std::vector<Nodes>& real, const Nodes& ours) {
    const auto head = [](const Nodes& top) {
        for (const NodePtr& outer : top) {
            if (const NodePtr body = outer->child("BODY")) return body->raw;
        }
        return Bytes{};
    };
    std::set<std::string> found;
    const Bytes mine = head(ours);
    for (size_t at = 6; at < SeedLayout::bodyHead; ++at) {
        std::set<uint8_t> values;
        for (const Nodes& song : real) values.insert(head(song).at(at));
        if (values.size() == 1 && mine.at(at) != *values.begin()) found.insert(fmt::format("BODY head byte {}", at));
    }
    return found;
}

// A song with a note track and a return, whose Gain Tool comes with its entry in the song's registry. (The real songs
// here hold no recordings, so that an audio track's own groups have nothing to be held against.)
Project noteTrackAndReturn() {
    Project song;
    const TrackPtr lead = addTrack(song, "Lead");
    addMidiClip(*lead, 0, 4, {{.time = 0, .duration = 1, .key = 60}});
    const TrackPtr fx = addTrack(song, "Verb", TrackKind::returnTrack);
    lead->channel->sends.push_back({fx, 0.5, SendMode::post});
    return song;
}

PluginPtr stockEffect(const std::string& kind) {
    auto effect = std::make_shared<Plugin>(kind);
    effect->stock = StockFX::newStock(kind, "", {});
    return effect;
}

// The same with a device of every kind the writer copies from its seeds in its rack: Reason's own effects, a rack of
// two chains, and an NN-XT.
Project everyKindOfDevice() {
    Project song = noteTrackAndReturn();
    Channel& lead = *song.tracks.front()->channel;
    for (const char* kind : {"reverb", "autofilter", "drive", "compressor", "limiter", "chorus", "phaser", "delay"})
        lead.plugins.push_back(stockEffect(kind));
    auto echo = std::make_shared<Plugin>("Echo");
    echo->stock = StockFX::newStock("delay", "reason.TheEcho", {});
    lead.plugins.push_back(echo);
    auto rack = std::make_shared<Plugin>("Rack");
    rack->chains = {{stockEffect("delay")}, {stockEffect("reverb")}};
    lead.plugins.push_back(rack);
    const TrackPtr keys = addTrack(song, "Keys");
    addMidiClip(*keys, 0, 4, {{.time = 0, .duration = 1, .key = 64}});
    auto sampler = std::make_shared<Plugin>("NN-XT");
    sampler->role = PluginRole::instrument;
    sampler->sourceApp = "Reason";
    sampler->pluginID = "NNXT Digital Sampler";
    keys->channel->plugins.push_back(sampler);
    return song;
}

// The devices of a song's rack, by number and kind.
std::set<std::pair<int64_t, std::string>> rackOf(const Path& file) {
    const Bytes body = songBody(Container(toBytes(readText(file))));
    const Chunks tree = readChunks(body, *findBytes(body, "CAT "));
    const Rack rack = devices(firstGroup(tree, "RS10")->kids);
    std::set<std::pair<int64_t, std::string>> found;
    for (const auto& [id, device] : rack.devices) found.emplace(id, device.kind);
    return found;
}

// Every real song has its Hardware Interface and its Master Section where Reason numbers them.
TEST(ReasonFrame, AWrittenSongsRackHoldsTheDevicesOfEveryRealSong) {
    std::optional<std::set<std::pair<int64_t, std::string>>> everywhere;
    for (const Path& file : listFolder(realSongsFolder() / "reason")) {
        if (file.extension() != ".reason") continue;
        const auto rack = rackOf(file);
        if (!everywhere) {
            everywhere = rack;
        } else {
            std::erase_if(*everywhere, [&](const auto& device) { return !rack.contains(device); });
        }
    }
    if (!everywhere) GTEST_SKIP() << "no real Reason songs here";
    EXPECT_THAT(*everywhere, Not(IsEmpty()));
    const Scratch scratch;
    Project song = noteTrackAndReturn();
    ReasonWriter::write(song, scratch / "Written.reason", scratch / "work");
    const auto ours = rackOf(scratch / "Written.reason");
    for (const auto& device : *everywhere) EXPECT_TRUE(ours.contains(device)) << device.first << " " << device.second;
}

// The song format's tag at the head of the body.
std::string formatOf(const Nodes& top) {
    for (const NodePtr& outer : top) {
        if (const NodePtr body = outer->child("BODY")) return std::string(asText(ByteView(body->raw).first(6)));
    }
    return "";
}

// Against all real songs, and once more against those of the written song's format alone, which agree on more (the
// group of the song's views, for one); leaf sizes only against all, where a single song of the format would make
// every size of its own the rule.
TEST(ReasonFrame, AWrittenSongHoldsWhatEveryRealSongHolds) {
    std::vector<Nodes> real;
    for (const Path& file : listFolder(realSongsFolder() / "reason")) {
        if (file.extension() == ".reason") real.push_back(songFrame(file));
    }
    if (real.empty()) GTEST_SKIP() << "no real Reason songs here";
    const Scratch scratch;
    Project song = everyKindOfDevice();
    ReasonWriter::write(song, scratch / "Written.reason", scratch / "work");
    const Nodes ours = songFrame(scratch / "Written.reason");

    for (const bool sameFormat : {false, true}) {
        std::vector<Nodes> held;
        for (const Nodes& top : real) {
            if (!sameFormat || formatOf(top) == formatOf(ours))
                held.push_back(sameFormat ? top : withOneStateList(top));
        }
        if (held.empty()) continue;
        std::vector<const Nodes*> lists;
        for (const Nodes& top : held) lists.push_back(&top);
        std::set<std::string> found = compareHeads(held, ours);
        const Nodes mine = sameFormat ? ours : withOneStateList(ours);
        compare("", lists, {&mine}, !sameFormat, found);  // sizes where more than one song of a format agree
        EXPECT_THAT(found, IsEmpty()) << (sameFormat ? "against the songs of its format" : "against all");
    }
}

}  // namespace
}  // namespace trell::Reason
