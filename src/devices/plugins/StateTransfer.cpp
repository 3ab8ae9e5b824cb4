/*
 * Rebuilds the property list that an Audio Unit saved as the chunks of a VST3 preset. The entries
 * present in the list, the maker's code and the prefix of the class identifier together select the
 * layout. Each layout is recognised by its marks before it is converted, and an unrecognised state
 * gives no preset. The chosen chunks are then wrapped for the class in a single last step.
 */
#include "devices/plugins/StateTransfer.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Text.h"
#include "devices/plugins/AUIdentifier.h"
#include "devices/plugins/ClassIDs.h"
#include "devices/plugins/VST3Preset.h"
#include "platform/PropertyList.h"

namespace trell::VST3Twins {
namespace {

// Ends the component state of a JUCE plug-in, and says that it is not bypassed.
constexpr std::string_view juceTrailer = "00000000000000004a554345507269766174654461746100010142797061737300010103001d0"
                                         "00000000000004a5543455072697661746544617461";

constexpr std::string_view wavesBypass = "<Bypass Version=\"1\" Bypass=\"0\" />\n";

// Big-endian.
namespace WavesBlock {
// The offsets of the fields in the head. `length` counts the whole block and `bodyLength` what
// follows the head: a block of 500 bytes holds 500 and 472.
constexpr Field<uint32_t> length{0};
constexpr Field<uint32_t> form{4};
constexpr Field<uint32_t> version{8};
constexpr Field<uint32_t> bodyLength{20};
constexpr int64_t markOffset = 24;
constexpr int64_t headSize = 28;
constexpr uint32_t auForm = 4;
constexpr uint32_t vst3Form = 3;
}  // namespace WavesBlock

constexpr std::string_view archiveMaker = "Artu";
constexpr std::string_view nestedListMaker = "Miik";

bool isMadeBy(const PropertyList& state, std::string_view maker) {
    // The list stores the maker as a number, so the four characters are packed into one before
    // comparing.
    return state["manufacturer"].integer() == PluginCheck::fourCC(maker);
}

// Empty where the entry is not data.
Bytes dataOf(const PropertyList& state, std::string_view key) { return state[key].data().value_or(Bytes()); }

std::optional<Bytes> juceState(const std::string& cid, Bytes saved, int64_t version) {
    // The trailer goes on first, so both forms below carry it. A class with the VST2 prefix needs
    // the state inside a bank, one with JUCE's prefix takes it bare, and any other gets none.
    append(saved, hex(juceTrailer));
    if (cid.starts_with(vst2CIDPrefix)) return vst2Bank(cid, saved, version, 0);
    return cid.starts_with(juceCIDPrefix) ? std::optional(saved) : std::nullopt;
}

std::optional<Bytes> soundtoysState(const std::string& cid, const PropertyList& state) {
    const std::string text = state["soundtoys-data"].text().value_or("");
    if (!text.starts_with("WIDGET")) return std::nullopt;
    // Pairs are reduced first, or "\r\n" would end up as two returns: "a\r\nb\nc" becomes
    // "a\rb\rc".
    return vst2Bank(cid, asBytes(replaceAll(replaceAll(text, "\r\n", "\n"), "\n", "\r")), 1, 1);
}

std::optional<Bytes> wavesState(const PropertyList& state) {
    using namespace WavesBlock;
    Bytes bytes = dataOf(state, "Waves_XPst");
    const ByteReader block(bytes, std::endian::big);
    // Finding the mark at 24 shows that the block has at least its 28 bytes of head, so the fields
    // can be read afterwards.
    if (!isMadeBy(state, AUMaker::waves) || !block.matches(markOffset, "XPst")) return std::nullopt;
    if (block.at(length) != block.size() || block.at(form) != auForm || block.at(version) != 1 ||
        block.at(bodyLength) + headSize != block.size()) {
        return std::nullopt;
    }
    // Every check has read the block before its bytes change here. The length fields keep their
    // values, so the bypass text lies behind the block that they measure.
    store(bytes, form, vst3Form, std::endian::big);
    append(bytes, wavesBypass);
    return bytes;
}

std::optional<PresetChunks> vendorState(const PropertyList& state) {
    const Bytes archive = dataOf(state, "Controller State");
    if (isMadeBy(state, archiveMaker) && asText(archive).starts_with("22 serialization::archive")) {
        // The same archive serves as both the component's and the controller's state.
        return PresetChunks{archive, archive};
    }
    const Bytes list = dataOf(state, "data");
    if (isMadeBy(state, nestedListMaker) && asText(list).starts_with("<?xml") &&
        containsText(asText(list), "<key>plugin-state</key>")) {
        // The list is preceded by its size in 32 bits.
        return PresetChunks{ByteWriter().put<uint32_t>(list.size()).putBytes(list).take()};
    }
    const Bytes patch = dataOf(state, "data0");
    // No maker is checked for this layout; the start of the text alone decides.
    if (asText(patch).starts_with("<SynthMaster")) {
        constexpr uint32_t patchHead[] = {999'999'999, 0, 1, 0};
        ByteWriter component;
        for (const uint32_t word : patchHead) component.put<uint32_t>(word);
        // Four words, a 64-bit size, the patch and a closing zero word: a patch of 100 bytes gives
        // 16 + 8 + 100 + 4 = 128.
        return PresetChunks{component.put<uint64_t>(patch.size()).putBytes(patch).put<uint32_t>(0).take()};
    }
    return std::nullopt;
}

std::optional<PresetChunks> twinState(const std::string& cid, const PropertyList& state, int64_t version) {
    // A JUCE entry settles the matter: if its state does not suit the class, no other layout is
    // tried.
    if (Bytes saved = dataOf(state, "jucePluginState"); !saved.empty()) {
        const auto component = juceState(cid, std::move(saved), version);
        return component ? std::optional(PresetChunks{*component}) : std::nullopt;
    }
    // These two layouts are carried only to classes whose identifier has the VST2 prefix.
    if (cid.starts_with(vst2CIDPrefix)) {
        if (const auto component = soundtoysState(cid, state)) return PresetChunks{*component};
        if (const auto component = wavesState(state)) return PresetChunks{*component};
    }
    return vendorState(state);
}

}  // namespace

std::optional<Bytes> twinPreset(std::string_view cid, const std::optional<Bytes>& auState, int64_t version) {
    const auto state = auState ? PropertyList::parse(*auState) : std::nullopt;
    // The prefixes are compared in upper case, while the preset below receives the identifier as
    // the caller gave it.
    const auto chunks = state ? twinState(upperASCII(cid), *state, version) : std::nullopt;
    if (!chunks) return std::nullopt;
    return vstPreset(cid, chunks->comp, chunks->cont);
}

std::string stateCaveat(std::string_view auID) {
    const auto id = AUIdentifier::parse(auID);
    // An identifier that cannot be parsed has no caveat either.
    if (!id || id->manufacturer != nestedListMaker) return "";
    return "its settings may not all come through: its chord progression, sections and clip notes can be reset";
}

}  // namespace trell::VST3Twins
