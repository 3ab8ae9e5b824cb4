/*
 * Reads the seed files as trees of nodes, and edits the written song with what they hold. `load`
 * is the way in for each seed, and `librarySong` goes a level deeper, to the song nested inside
 * the devices file. Files are read again at each call and nothing is cached. A seed that does not
 * parse or lacks nodes it must have ends in a `ConversionError` with a code for that seed.
 */
#include "formats/reason/write/Seeds.h"

#include <fmt/format.h>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Fingerprint.h"
#include "base/Text.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/format/Seeds.h"
#include "formats/reason/write/DeviceNodes.h"
#include "platform/FileSystem.h"

namespace trell::Reason {

namespace {

constexpr const char* gateDamaged = "Reason gate seed is damaged";

}  // namespace

ConversionError libraryDamaged() { return ConversionError(std::string(libraryDamagedMessage), "ReasonWriter-439"); }

// A file that parses to no nodes counts as damaged too, so callers may take `front()` of the
// result without a test.
Nodes SeedFolder::load(std::string_view name, std::string_view damaged, const char* code) const {
    const Bytes bytes = readFile(folder_ / std::string(name));
    std::optional<Nodes> nodes = parseNodes(bytes);
    if (!nodes || nodes->empty()) throw ConversionError(std::string(damaged), code);
    return std::move(*nodes);
}

Nodes SeedFolder::templateSong() const {
    return load(SeedLayout::templateFile, "Reason template is damaged", "ReasonWriter-742");
}

// The mark file holds the fingerprint of the generated template as 16 hex digits, zeros in front.
// Once another template replaces that one, the two no longer match and the seeds stop counting as
// generated, even with the mark still there.
bool SeedFolder::generated() const {
    const Path mark = folder_ / std::string(SeedLayout::markFile);
    if (!isRegularFile(mark)) return false;
    const Bytes template_ = readFile(folder_ / std::string(SeedLayout::templateFile));
    return trimmed(asText(readFileStart(mark, 64))) == fmt::format("{:016x}", fingerprint(template_));
}

// The song sits in the raw bytes of `BODY`, after a head of `bodyHead` bytes that the parse skips.
// The node returned is sure to have `kids`, though not any particular child.
NodePtr SeedFolder::librarySong(const char* code) const {
    const Nodes nodes = load(SeedLayout::devicesFile, libraryDamagedMessage, code);
    const NodePtr body = nodes.front()->child("BODY");
    if (!body || body->raw.size() < SeedLayout::bodyHead)
        throw ConversionError(std::string(libraryDamagedMessage), code);
    const std::optional<Nodes> song = parseNodes(body->raw, SeedLayout::bodyHead);
    if (!song || song->empty() || !song->front()->kids) throw ConversionError(std::string(libraryDamagedMessage), code);
    return song->front();
}

std::map<int64_t, NodePtr> SeedFolder::deviceLibrary() const {
    std::map<int64_t, NodePtr> library;
    const NodePtr devices = librarySong("ReasonWriter-439")->child("DEVL");
    if (!devices) throw libraryDamaged();
    if (devices->kids) {
        for (const NodePtr& device : *devices->kids) library[descID(*device)] = device;
    }
    // The gate's devices come from a seed of their own and are added last, so one with the same
    // number as a library device replaces it.
    const Nodes gate = load(SeedLayout::gateFile, gateDamaged, "ReasonWriter-450");
    if (gate.size() < 2) throw ConversionError(gateDamaged, "ReasonWriter-450");
    for (const NodePtr& node : gate) {
        if (node->tag == "DEVI") library[descID(*node)] = node;
    }
    return library;
}

// Entries keep their order, the library's before the gate's. `add45IL` takes the first match, so
// here the library wins over the gate, the reverse of `deviceLibrary`.
Registry SeedFolder::library45IL() const {
    Registry registry;
    const NodePtr list = librarySong("ReasonWriter-489")->child("45IL");
    if (!list) throw ConversionError(std::string(libraryDamagedMessage), "ReasonWriter-489");
    if (list->kids) {
        for (const NodePtr& entry : *list->kids) registry.entries.emplace_back(productKey(*entry), entry);
    }
    const Nodes gate = load(SeedLayout::gateFile, gateDamaged, "ReasonWriter-450");
    if (gate.size() < 2) throw ConversionError(gateDamaged, "ReasonWriter-450");
    for (const NodePtr& node : gate) {
        if (node->tag == "45In") registry.entries.emplace_back(productKey(*node), node);
    }
    return registry;
}

// The pair follows the order of the nodes in the file, and nodes past the second are ignored.
std::pair<NodePtr, NodePtr> SeedFolder::arpSeed() const {
    const Nodes nodes = load(SeedLayout::arpFile, "Reason arpeggiator seed is damaged", "ReasonWriter-640");
    if (nodes.size() < 2) throw ConversionError("Reason arpeggiator seed is damaged", "ReasonWriter-640");
    return {nodes[0], nodes[1]};
}

std::pair<NodePtr, NodePtr> SeedFolder::noteToolSeed() const {
    const Nodes nodes = load(SeedLayout::noteToolFile, "Reason Note Tool seed is damaged", "ReasonWriter-647");
    if (nodes.size() < 2) throw ConversionError("Reason Note Tool seed is damaged", "ReasonWriter-647");
    return {nodes[0], nodes[1]};
}

NodePtr SeedFolder::nnxtSeed() const {
    return load(SeedLayout::nnxtFile, "Reason NN-XT seed is damaged", "ReasonWriter-625").front();
}

NodePtr SeedFolder::octoSeed() const {
    return load(SeedLayout::octoFile, "Reason Dr. Octo Rex seed is damaged", "ReasonWriter-633").front();
}

// The file must hold exactly three nodes, but one without `DESC` or without a known name is
// skipped, and of two with the same name the first stays. The map can therefore hold fewer than
// three seeds, so look a name up before using it.
std::map<std::string, NodePtr> SeedFolder::combiSeed() const {
    const Nodes nodes = load(SeedLayout::combiFile, "Reason Combinator seed is damaged", "ReasonWriter-459");
    if (nodes.size() != 3) throw ConversionError("Reason Combinator seed is damaged", "ReasonWriter-459");
    std::map<std::string, NodePtr> seeds;
    for (const NodePtr& node : nodes) {
        const NodePtr desc = node->child("DESC");
        if (!desc) continue;
        for (const char* name : {"Combinator Of Devices", "Spider Audio", "LM6 Line Mixer"}) {
            if (findBytes(desc->raw, name)) {
                seeds.emplace(name, node);
                break;
            }
        }
    }
    return seeds;
}

// Byte 8 of `45Pr` is the key's length and the key starts at byte 9. A length of 5 takes bytes 9
// to 13; if the data is only 12 bytes long, the key is cut to bytes 9 to 11. Without a usable
// `45Pr` the key is empty.
Bytes productKey(const Node& entry) {
    const NodePtr product = entry.child("45Pr");
    if (!product || product->raw.size() < 10) return {};
    const int64_t length = product->raw[8];
    const int64_t end = std::min<int64_t>(9 + length, std::ssize(product->raw));
    return Bytes(product->raw.begin() + 9, product->raw.begin() + end);
}

// Replaces `old` throughout the tree where a count equal to its length stands right before it, in
// four bytes or in one, and rewrites that count with the text. Matches without such a count stay
// as they are.
void replaceLP(const Nodes& nodes, ByteView old, ByteView replacement) {
    if (old.empty()) return;
    for (const NodePtr& node : nodes) {
        if (node->kids) {
            replaceLP(*node->kids, old, replacement);
            continue;
        }
        Bytes& raw = node->raw;
        for (std::optional<int64_t> at = findBytes(raw, old); at;) {
            const int64_t p = *at;
            const int64_t length = std::ssize(old);
            if (p >= 4 && u32At(raw, p - 4) == static_cast<uint32_t>(length)) {
                Bytes insert = u32Bytes(std::ssize(replacement));
                append(insert, replacement);
                raw.erase(raw.begin() + p - 4, raw.begin() + p + length);
                raw.insert(raw.begin() + p - 4, insert.begin(), insert.end());
                // The search goes on behind the new text, or a replacement that contains `old`
                // would be replaced forever. With "Amp" at 10 and "Amp 2" for it, bytes 6 to 12
                // give way to 9 new ones and the search resumes at 15.
                at = findBytes(raw, old, p + std::ssize(replacement));
            } else if (p >= 1 && raw[p - 1] == length && replacement.size() < 256) {
                Bytes insert{static_cast<uint8_t>(replacement.size())};
                append(insert, replacement);
                raw.erase(raw.begin() + p - 1, raw.begin() + p + length);
                raw.insert(raw.begin() + p - 1, insert.begin(), insert.end());
                at = findBytes(raw, old, p + std::ssize(replacement));
            } else {
                at = findBytes(raw, old, p + 1);
            }
        }
    }
}

// Does nothing for a song without the list, and passes over a kind that the seeds have no entry
// for.
void add45IL(Node& song, const std::vector<Bytes>& kinds, const SeedFolder& seeds) {
    const NodePtr list = song.child("45IL");
    if (!list) return;
    if (!list->kids) list->kids.emplace();
    std::vector<Bytes> have;
    for (const NodePtr& entry : *list->kids) have.push_back(productKey(*entry));
    const Registry registry = seeds.library45IL();
    for (const Bytes& kind : kinds) {
        if (contains(have, kind)) continue;
        const auto found = std::ranges::find(registry.entries, kind, &std::pair<Bytes, NodePtr>::first);
        if (found == registry.entries.end()) continue;
        // A copy, so that later edits to the song's entry leave the seed's node alone. Noting the
        // kind in `have` keeps a repeat in `kinds` from being added twice.
        list->kids->push_back(found->second->copy());
        have.push_back(kind);
    }
}

}  // namespace trell::Reason
