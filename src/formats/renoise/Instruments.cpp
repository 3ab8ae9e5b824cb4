/*
 * Reads one instrument element into a Tracker::Instrument: its general properties, its samples
 * with their key mappings, its modulation and its phrases. instrument() is the entry point and
 * passes the document version on to takePhrases(), since the version decides where a phrase
 * mapping keeps its trigger and how the playback mode is found. Fields that the document leaves
 * out keep the defaults of the model.
 */
#include "formats/renoise/Instruments.h"

#include "formats/renoise/Elements.h"
#include "formats/renoise/Modulation.h"

namespace trell::RenoiseReader {
namespace {

using namespace Tracker;

// Up to this version, phrases are played by a key map or not at all, and a mapping holds its trigger itself.
constexpr int lastKeymapOnlyVersion = 62;

SampleInfo sample(XmlElement element) {
    SampleInfo info;
    take(element, "Name", info.name);
    take(element, "Volume", info.volume);
    take(element, "Panning", info.pan);
    take(element, "Transpose", info.transpose);
    take(element, "Finetune", info.finetune);
    take(element, "BeatSyncIsActive", info.beatsync);
    take(element, "NewNoteAction", info.nna);
    take(element, "LoopMode", info.loopMode);
    take(element, "LoopStart", info.loopStart);
    take(element, "LoopEnd", info.loopEnd);
    take(element, "IsAlias", info.isAlias);
    take(element, "ModulationSetIndex", info.modSet);
    // A marker without a readable position still gives a slice, at 0, so the slices after it keep
    // their numbers.
    info.slices = readAll(element, "SliceMarkers/SliceMarker",
                          [](XmlElement marker) { return valueAt(marker, "SamplePosition", 0); });

    const XmlElement mapping = element.child("Mapping");
    take(mapping, "Layer", info.layer);
    take(mapping, "BaseNote", info.base);
    take(mapping, "NoteStart", info.noteStart);
    take(mapping, "NoteEnd", info.noteEnd);
    take(mapping, "MapKeyToPitch", info.mapPitch);
    take(mapping, "VelocityStart", info.velStart);
    take(mapping, "VelocityEnd", info.velEnd);
    return info;
}

// Its loop spans the whole phrase.
Trigger plainTrigger(XmlElement element) {
    Trigger result{.loopEnd = -1};
    take(element, "BaseNote", result.base);
    take(element, "KeyTracking", result.tracking);
    take(element, "Loop", result.loop);
    return result;
}

// Gives nothing when the element is missing, so that a caller can tell "no trigger" from one full
// of defaults.
std::optional<Trigger> triggerOf(XmlElement owner) {
    const XmlElement element = owner.child("TriggerOptions");
    if (!element) return std::nullopt;
    Trigger result = plainTrigger(element);
    take(element, "LoopStart", result.loopStart);
    // plainTrigger() has set the end to -1, and a plain take() would leave that in place when
    // LoopEnd is missing. The fallback is therefore the model's own default.
    result.loopEnd = valueAt(element, "LoopEnd", Trigger().loopEnd);
    return result;
}

Phrase phrase(XmlElement element) {
    Phrase result;
    take(element, "Name", result.name);
    // The count must be read before linesOf() below, which drops the lines outside it.
    takeCount(element, "NumberOfLines", result.lines);
    takeCount(element, "LinesPerBeat", result.lpb);
    // A track names this element differently, so it is read here and not in takeColumns().
    take(element, "VisibleNoteColumns", result.columns.visible);
    takeColumns(element, result.columns);
    take(element, "ShuffleIsActive", result.shuffle);
    result.data = linesOf(element, result.lines);
    result.trigger = triggerOf(element);
    return result;
}

void takePhrases(XmlElement generator, int documentVersion, Instrument& result) {
    // Version 62 still counts as keymap-only and 63 does not. A document without a readable
    // version has 0 and is read the old way.
    const bool isKeymapOnly = documentVersion <= lastKeymapOnlyVersion;
    result.phraseList = readAll(generator, "Phrases/Phrase", phrase);
    take(generator, "SelectedPhraseIndex", result.phraseSelected);
    result.phraseMaps = readAll(generator, "PhraseMap/Mappings/Mapping", [&](XmlElement element) {
        // In an old document the trigger's fields are children of the mapping itself, with no loop
        // bounds read. In a newer one they sit in TriggerOptions, and the trigger may be absent.
        PhraseMap map{.trigger = isKeymapOnly ? plainTrigger(element) : triggerOf(element)};
        take(element, "PhraseIndex", map.phrase);
        take(element, "NoteRangeStart", map.lo);
        take(element, "NoteRangeEnd", map.hi);
        return map;
    });
    // Without phrases the mode keeps its default, even if the document names one.
    if (result.phraseList.empty()) return;
    if (!isKeymapOnly) {
        // A newer document states its mode in words, and selective is assumed where it does not.
        result.phraseMode = valueAt<std::string>(generator, "PlaybackMode", PhraseMode::selective);
    } else if (valueAt(generator, "PhraseMap/MappingsEnabled", false)) {
        // An old document has only a switch for the key map. When that is off or missing, the
        // default mode stays.
        result.phraseMode = PhraseMode::keymap;
    }
}

}  // namespace

Instrument instrument(XmlElement element, int documentVersion) {
    Instrument result;
    take(element, "Name", result.name);
    take(element, "GlobalProperties/Volume", result.volume);
    take(element, "GlobalProperties/Transpose", result.transpose);
    take(element, "GlobalProperties/Monophonic", result.mono);
    take(element, "PluginGenerator/PluginDevice/PluginIdentifier", result.plugin);
    // Falls back to the identifier, so that must have been read by now.
    result.pluginName = valueAt(element, "PluginGenerator/PluginDevice/PluginDisplayName", result.plugin);
    take(element, "MidiGenerator/DeviceName", result.midiDevice);

    const XmlElement generator = element.child("SampleGenerator");
    result.samples = readAll(generator, "Samples/Sample", sample);
    take(generator, "KeyzoneOverlappingMode", result.overlap);
    // Only the number of chains is kept here, not their devices.
    result.chains = static_cast<int>(generator.all("DeviceChains/DeviceChain").size());
    takeModulation(generator, result);
    takePhrases(element.child("PhraseGenerator"), documentVersion, result);
    return result;
}

}  // namespace trell::RenoiseReader
