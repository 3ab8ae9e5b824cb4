/*
 * Turns the bytes of the XML document into a Tracker::Song. parse() checks the root, reads the
 * version and the global settings, then goes through instruments, tracks, patterns and sequence,
 * with one small reader function for each kind of element. Those functions start from a default
 * model object and overwrite only what the document gives. Order matters in two places: the
 * version must be known before the instruments are read, and a pattern's line count before its
 * tracks. An unusable tempo is recorded as a warning in the song and does not stop the reading.
 */
#include "formats/renoise/Document.h"

#include <fmt/core.h>

#include <set>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "formats/renoise/Elements.h"
#include "formats/renoise/Instruments.h"
#include "model/TempoMap.h"
#include "platform/XmlRoot.h"

namespace trell::RenoiseReader {
namespace {

using namespace Tracker;

// parse() skips a child of the song's Tracks whose element name is not listed here.
constexpr std::pair<std::string_view, SongTrack::Kind> trackKinds[] = {
    {"SequencerTrack", SongTrack::Kind::seq},
    {"SequencerGroupTrack", SongTrack::Kind::group},
    {"SequencerSendTrack", SongTrack::Kind::send},
    {"SequencerMasterTrack", SongTrack::Kind::master},
};

// The parameters that are words and not numbers.
constexpr const char* textSettings[] = {"Model", "MonoMixMode"};

constexpr int speedTimingEngine = 1;

// From "255,128,0".
Color colour(std::string_view text) {
    // Empty pieces are kept so that they count: "255,128,0," has four and is refused, where
    // dropping the last would let it through.
    const std::vector<std::string> pieces = split(text, ',', EmptyParts::keep);
    if (pieces.size() != 3) return std::nullopt;
    std::string result = "#";
    for (const std::string& piece : pieces) {
        const auto value = parseInteger(trimmed(piece));
        if (!value) return std::nullopt;
        // "255,128,0" becomes "#ff8000". Without the clamp, 300 would print as three digits,
        // "12c", and spoil the form.
        result += fmt::format("{:02x}", std::clamp<int64_t>(*value, 0, 255));
    }
    return result;
}

// Anything but plain digits, such as "6a" or "-3", reads as version 0, and so does a missing
// attribute. Version 0 counts as an old document when instrument() reads the phrases.
int documentVersion(XmlElement root) {
    const std::string_view text = root.attr("doc_version").value_or("");
    if (text.find_first_not_of("0123456789") != text.npos) return 0;
    return clampToInteger(static_cast<double>(parseInteger(text).value_or(0)));
}

void takeGlobals(XmlElement element, Song& song) {
    // A missing or empty tempo keeps the default without a word. One that is out of range or no
    // number also keeps it, but adds a warning that names the value found and the tempo used
    // instead.
    if (const std::string stored = textAt(element, "BeatsPerMin"); !stored.empty()) {
        const std::optional<double> bpm = parseDouble(stored);
        if (bpm && usableTempo(*bpm)) {
            song.bpm = *bpm;
        } else if (bpm) {
            song.warnings.push_back(tempoReadAsDefault(*bpm, song.bpm));
        } else {
            song.warnings.push_back(
                fmt::format("the song's tempo '{}' is not a number: read as {:g} bpm", stored, song.bpm));
        }
    }
    takeCount(element, "LinesPerBeat", song.lpb);
    takeCount(element, "TicksPerLine", song.tpl);
    takeCount(element, "SignatureNumerator", song.num);
    takeCount(element, "SignatureDenominator", song.den);
    take(element, "SongName", song.name);
    take(element, "Artist", song.artist);
    // These lines bypass textAt, so their leading and trailing spaces survive. An empty comment
    // element still gives a line.
    song.comments =
        readAll(element, "SongComments/SongComment", [](XmlElement line) { return repairUTF8(line.text()); });
    take(element, "ShuffleIsActive", song.shuffle);
    take(element, "PitchEffectsCompatibilityMode", song.pitchCompat);
    // A negative headroom is raised to 0.
    song.headroom = std::max(0.0, valueAt(element, "GlobalTrackHeadroom", song.headroom));
    // Set only when the engine version is exactly 1; a missing one reads as 0 and gives false.
    song.speed = valueAt(element, "PlaybackEngineVersion", 0) == speedTimingEngine;
}

Device device(XmlElement element) {
    Device result{.type = repairUTF8(element.name()), .active = isActive(element)};
    take(element, "CustomDeviceName", result.name);
    take(element, "SelectedPresetName", result.preset);
    for (const XmlElement parameter : element.kids()) {
        // A child counts as a parameter when it has a Value of its own. A Value that is no finite
        // number is recorded as 0.
        if (parameter.child("Value")) result.values[std::string(parameter.name())] = valueAt(parameter, "Value", 0.0);
    }
    for (const char* name : textSettings) {
        // An absent or empty word gets no entry in the map, so a lookup can tell it from one that
        // was given.
        if (std::string text = textAt(element, name); !text.empty()) result.text[name] = std::move(text);
    }
    // The fields below repeat values that the loop above has put into the map under the
    // parameter's name. Here a missing one keeps the model's default.
    if (result.isMixer()) {
        take(element, "Volume/Value", result.volume);
        take(element, "Panning/Value", result.pan);
        take(element, "PostVolume/Value", result.postVolume);
        take(element, "PostPanning/Value", result.postPan);
        take(element, "Surround/Value", result.surround);
    } else if (result.isSend()) {
        take(element, "SendAmount/Value", result.amount);
        take(element, "SendPan/Value", result.sendPan);
        take(element, "DestSendTrack/Value", result.dest);
        take(element, "MuteSource", result.muteSource);
    } else if (result.isPlugin()) {
        // The identifier stands in where the plugin has no display name.
        result.plugin = valueAt(element, "PluginDisplayName", textAt(element, "PluginIdentifier"));
    }
    return result;
}

SongTrack track(XmlElement element, SongTrack::Kind kind) {
    SongTrack result{.kind = kind, .color = colour(textAt(element, "Color"))};
    take(element, "Name", result.name);
    take(element, "State", result.state);
    take(element, "Soloed", result.solo);
    take(element, "NumberOfVisibleNoteColumns", result.columns.visible);
    takeColumns(element, result.columns);
    take(element, "SampleEffectColumnIsVisible", result.columns.sfxVis);
    take(element, "GroupNestingLevel", result.level);
    take(element, "TrackRouting", result.routing);
    take(element, "TrackDelay", result.delayMs);
    // Each child is taken as a device whatever its element name, which device() stores as the
    // type.
    for (const XmlElement each : element.child("FilterDevices/Devices").kids()) result.devices.push_back(device(each));
    return result;
}

Envelope envelope(XmlElement element) {
    Envelope result;
    take(element, "DeviceIndex", result.dev);
    take(element, "ParameterIndex", result.param);
    take(element, "Envelope/PlayMode", result.mode);
    for (const auto& node : readAll(element, "Envelope/Points/Point", envelopeNode)) {
        // A point that cannot be read is dropped, and the others keep their order.
        if (node) result.points.push_back(*node);
    }
    return result;
}

PatternTrack patternPart(XmlElement element, int lines) {
    // The line count comes from the pattern, and lines with an index at or past it are left out.
    PatternTrack part{.lines = linesOf(element, lines),
                      .envs = readAll(element, "Automations/Envelopes/Envelope", envelope)};
    take(element, "AliasPatternIndex", part.alias);
    // The document can hold a colour that is switched off, so the text is read only when the flag
    // is true.
    if (valueAt(element, "ColorEnabled", false)) part.color = colour(textAt(element, "Color"));
    return part;
}

Pattern pattern(XmlElement element) {
    Pattern result;
    // Must come before the tracks, which are read against this count.
    takeCount(element, "NumberOfLines", result.lines);
    take(element, "Name", result.name);
    for (const XmlElement part : element.child("Tracks").kids())
        result.tracks.push_back(patternPart(part, result.lines));
    return result;
}

SequenceEntry sequenceEntry(XmlElement element) {
    SequenceEntry entry;
    take(element, "Pattern", entry.pattern);
    // A name on an entry that starts no section is ignored. A section start without a name gets an
    // empty one, which differs from no section.
    if (valueAt(element, "IsSectionStart", false)) entry.section = textAt(element, "SectionName");
    // The set sorts the numbers and drops repeats: 3, 1, 3 becomes 1, 3. An entry that cannot be
    // read goes in as -1.
    std::set<int> muted;
    for (const XmlElement each : element.all("MutedTracks/MutedTrack")) muted.insert(valueAt(each, "", -1));
    entry.muted.assign(muted.begin(), muted.end());
    return entry;
}

}  // namespace

Song parse(DecodedBytes document) {
    const auto empty = [] { return ConversionError("not a Renoise song: empty Song.xml", "RenoiseReader-399"); };
    // Tested before the XML parser runs, so that a blank document gets the same error as one
    // without a root, and before the bytes are moved away.
    if (asText(document).find_first_not_of(whiteSpace) == std::string_view::npos) throw empty();
    const XmlDocument xml = XmlDocument::parse(std::move(document));
    const XmlElement root = requireRoot(xml.root(), "RenoiseSong", "Renoise song document", "RenoiseReader-400");
    if (!root) throw empty();

    // The version is stored first, because the reader of the instruments below takes it from the
    // song.
    Song song{.doc = documentVersion(root)};
    takeGlobals(root.child("GlobalSongData"), song);
    song.instruments =
        readAll(root, "Instruments/Instrument", [&](XmlElement each) { return instrument(each, song.doc); });
    for (const XmlElement element : root.child("Tracks").kids()) {
        if (const auto kind = lookUp(trackKinds, element.name())) song.tracks.push_back(track(element, *kind));
    }
    song.patterns = readAll(root, "PatternPool/Patterns/Pattern", pattern);
    song.sequence = readAll(root, "PatternSequence/SequenceEntries/SequenceEntry", sequenceEntry);
    return song;
}

}  // namespace trell::RenoiseReader
