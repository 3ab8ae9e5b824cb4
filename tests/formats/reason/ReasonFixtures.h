// Small Reason songs built from their chunks, for tests of the format's layers.
#pragma once

#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "formats/reason/format/Chunks.h"
#include "formats/reason/format/Container.h"

namespace trell::Reason::Fixture {

// The type comes first and the kind last, the reverse of Node's constructor, so that most calls
// can leave out FORM.
inline NodePtr group(std::string type, Nodes kids, std::string kind = "FORM") {
    return std::make_shared<Node>(std::move(kind), std::move(type), std::move(kids));
}
inline NodePtr leaf(std::string tag, Bytes raw) { return Node::leaf(std::move(tag), std::move(raw)); }

inline ByteWriter be() { return ByteWriter(std::endian::big); }

// A variable-length number: 7-bit groups, most significant first.
inline void putVar(ByteWriter& out, uint32_t value) {
    // Groups are gathered from the low end and written in reverse; the lowest goes without the
    // 0x80 bit, which marks the last byte. 200 becomes 81 48, and 0 still gives one byte, as this
    // group is stored before the loop.
    std::vector<uint8_t> groups{static_cast<uint8_t>(value & 0x7F)};
    for (value >>= 7; value; value >>= 7) groups.push_back(static_cast<uint8_t>(0x80 | (value & 0x7F)));
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) out.put<uint8_t>(*it);
}

// The name has a four-byte count but the type a one-byte count, so a type may hold 255 characters
// at most. The default colour 99 lies beyond 31, the highest that the test of descColour sees
// accepted.
inline NodePtr desc(uint32_t id, std::string_view name, std::string_view type, uint32_t colour = 99) {
    ByteWriter out = be();
    out.put<uint8_t>(0xBC).put<uint8_t>(2).putZeros(4).put<uint32_t>(id);
    out.put<uint32_t>(static_cast<uint32_t>(name.size())).putText(name);
    out.putZeros(12).put<uint8_t>(static_cast<uint8_t>(type.size())).putText(type);
    out.putZeros(2).put<uint32_t>(colour).putZeros(3);
    return leaf("DESC", out.take());
}

// Two lists, each behind a one-byte count: values of one byte, then signed values of four. The
// second count is written even when that list is empty.
inline NodePtr parm(const std::vector<std::pair<uint8_t, uint8_t>>& small,
                    const std::vector<std::pair<uint8_t, int32_t>>& big = {}) {
    ByteWriter out = be();
    out.put<uint8_t>(0xBC).putZeros(4).put<uint8_t>(static_cast<uint8_t>(small.size()));
    for (auto [id, value] : small) out.put<uint8_t>(id).put<uint8_t>(value);
    out.put<uint8_t>(static_cast<uint8_t>(big.size()));
    for (auto [id, value] : big) out.put<uint8_t>(id).put<int32_t>(value);
    return leaf("PARM", out.take());
}

struct Note {
    uint32_t delta;
    uint8_t key;
    uint8_t velocity;
    uint32_t length;
};

// In SNIC the start lies at byte 5, the length at 9 and the loop at 29; in SNTE the note count
// lies at 5 and the notes follow from 9. The zeros only hold these places, so their number
// matters.
inline NodePtr clip(uint32_t start, uint32_t length, uint32_t loop, const std::vector<Note>& notes) {
    ByteWriter head = be();
    head.putZeros(5).put<uint32_t>(start).put<uint32_t>(length).putZeros(15).put<uint8_t>(99).put<uint32_t>(loop);
    ByteWriter events = be();
    events.putZeros(5).put<uint32_t>(static_cast<uint32_t>(notes.size()));
    for (const Note& note : notes) {
        putVar(events, note.delta);
        events.put<uint8_t>(note.key).put<uint8_t>(note.velocity);
        putVar(events, note.length);
        events.put<uint8_t>(0);
    }
    return group("SNIF", {leaf("SNIC", head.take()), leaf("SNTE", events.take())});
}

// The head stops after the length, at 13 bytes, with no loop. In SAUT the point count lies at byte
// 14, and a point with a delta under 128 takes 15 bytes.
inline NodePtr autoClip(uint32_t start, uint32_t length, const std::vector<std::pair<uint32_t, int32_t>>& points) {
    ByteWriter head = be();
    head.putZeros(5).put<uint32_t>(start).put<uint32_t>(length);
    ByteWriter values = be();
    values.putZeros(6).put<int32_t>(0).put<int32_t>(1000000).put<uint32_t>(static_cast<uint32_t>(points.size()));
    for (auto [delta, value] : points) {
        putVar(values, delta);
        values.put<int32_t>(value).putZeros(10);
    }
    return group("SNIF", {leaf("SNIC", head.take()), leaf("SAUT", values.take())});
}

// The parameter is the second of eleven settings bytes, and the clips sit three groups down, in
// LCCT, LCFM and SNCT.
inline NodePtr lane(uint8_t parameter, Nodes clips) {
    ByteWriter settings = be();
    settings.put<uint8_t>(0).put<uint8_t>(parameter).putZeros(9);
    return group("LANF",
                 {leaf("LASC", settings.take()), group("LCCT", {group("LCFM", {group("SNCT", std::move(clips))})})});
}

inline NodePtr track(uint32_t device, Nodes lanes) {
    ByteWriter head = be();
    head.putZeros(9).put<uint32_t>(device);
    return group("TRFM", {leaf("TRDC", head.take()), group("LNCT", std::move(lanes))});
}

// Tempo lies at byte 9, and the signature's two numbers at 17 and 18, each stored as given.
inline NodePtr songInfo(uint32_t tempo, uint8_t num, uint8_t den) {
    ByteWriter out = be();
    out.putZeros(9).put<uint32_t>(tempo).putZeros(4).put<uint8_t>(num).put<uint8_t>(den);
    return leaf("SNGI", out.take());
}

// A whole file: the tree goes into an "RS10" group after a 128-byte head that starts with the format tag.
inline Bytes songFile(Nodes tree, std::string_view tag = "RS1300") {
    Bytes body = toBytes(tag);
    // The chunks must start at byte 128 whatever the tag's length, so zeros fill the rest of the
    // head.
    body.resize(128, 0);
    append(body, serialize({group("RS10", std::move(tree), "CAT ")}));
    const Bytes stream = serialize({group("X15S", {leaf("BODY", std::move(body))})});
    return writeContainer(stream, {});
}

}  // namespace trell::Reason::Fixture
