/*
 * Fills in the parts of a Live set that belong to no ordinary track: scenes, send switches, the
 * groove pool, the main track and the locators. It works on a loaded template, replacing the
 * contents of its lists and setting values in elements that are already there. The plan supplies
 * the scene count, the returns and the groove ids, while tempos pass through the losses object.
 * Tempo and meter are written both as a starting value on the mixer and as envelope events on the
 * main track.
 */
#include "formats/live/write/SetLevel.h"

#include <cmath>
#include <tuple>

#include "base/ConversionError.h"
#include "formats/live/format/Values.h"
#include "formats/live/write/Clips.h"
#include "formats/live/write/LaneEvents.h"
#include "formats/live/write/SetValues.h"
#include "formats/live/write/TrackEnvelopes.h"
#include "model/Colours.h"

namespace trell::AbletonWriter {
namespace {

void writeScenes(XmlElement scenesElement, const Project& song, int count, SetLosses& losses) {
    const auto existing = scenesElement.kids();
    if (existing.empty()) throw ConversionError("Live template has no scenes");
    // The pattern is copied into a scratch document because clearing the scenes below removes the
    // template's own.
    XmlDocument scratch("Scratch");
    const XmlElement pattern = scratch.root().appendCopy(existing.front());
    scenesElement.removeChildren();
    const double bpm = song.tempo.empty() ? defaultBPM : song.tempo.front().bpm;
    for (int i = 0; i < count; ++i) {
        const XmlElement scene = scenesElement.appendCopy(pattern);
        scene.setAttr("Id", std::to_string(i));
        // `count` decides how many scenes there are: places past the song's last scene get an
        // empty one, and song scenes past `count` are not written.
        const Scene given = i < std::ssize(song.scenes) ? song.scenes[i] : Scene{};
        sv(scene, "Name", given.name);
        // Without a tempo of its own, the scene shows the song's first tempo, clamped, and the
        // switch below is off.
        sv(scene, "Tempo", given.bpm ? losses.heldTempo(*given.bpm) : std::clamp(bpm, slowestTempo, fastestTempo));
        sv(scene, "IsTempoEnabled", given.bpm.has_value());
        // Without a meter, the pattern's `TimeSignatureId` stays and is only switched off.
        if (given.meter) sv(scene, "TimeSignatureId", LiveFormat::meterCode({given.meter->first, given.meter->second}));
        sv(scene, "IsTimeSignatureEnabled", given.meter.has_value());
    }
    pattern.remove();
}

// Whether each return is fed before the fader: by any send to it that is.
void writeSendSwitches(XmlElement sendsPre, const Project& song, const std::vector<TrackPtr>& returns) {
    std::set<Serial> fedBeforeFader;
    for (const TrackPtr& track : song.allTracks()) {
        for (const Send& send : track->channel->sends) {
            // `lock` gives null for a send whose target no longer exists, and such a send is
            // passed over.
            if (const TrackPtr target = send.target.lock(); target && send.preFader())
                fedBeforeFader.insert(target->serial());
        }
    }
    sendsPre.removeChildren();
    // The switches follow the order of `returns`. With three returns and one pre-fader send, to
    // the second, they are false, true, false.
    for (size_t i = 0; i < returns.size(); ++i)
        add(sendsPre, "SendPreBool", fedBeforeFader.contains(returns[i]->serial()), {{"Id", std::to_string(i)}});
}

// The plan's grooves, written into the set's pool.
void writeGroovePool(XmlElement liveSet, const SetPlan& plan) {
    // The plan must hold an id for each of its grooves, as `at` throws when one is missing. The
    // default groove is the first in the plan, or -1 when there are none.
    const XmlElement list = liveSet.child("GroovePool/Grooves");
    if (!list) throw ConversionError("Live template has no groove pool");
    list.removeChildren();
    // The groove that a clip is given first, where the pool holds one.
    if (liveSet.child("GroovePool/DefaultGrooveId"))
        sv(liveSet, "GroovePool/DefaultGrooveId",
           plan.grooves.empty() ? -1 : plan.grooveIds.at(plan.grooves.front()->serial()));
    for (const GroovePtr& groove : plan.grooves) {
        const XmlElement element =
            add(list, "Groove", std::nullopt, {{"Id", std::to_string(plan.grooveIds.at(groove->serial()))}});
        add(element, "LomId", 0);
        add(element, "Name", groove->name);
        // Stands in for a groove without a pattern, as an empty clip of four beats. It is declared
        // inside the loop so that the reference below stays valid while the groove is written.
        const MidiClip empty(0, 4);
        const MidiClip& pattern = groove->pattern ? *groove->pattern : empty;
        midiClipEl(add(add(element, "Clip"), "Value"), 0, 0, pattern.length, pattern, true,
                   Colours::liveIndex(pattern.color).value_or(0));
        add(element, "Grid", groove->base);
        add(element, "QuantizationAmount", groove->quantise);
        add(element, "TimingAmount", groove->timing);
        add(element, "RandomAmount", groove->random);
        add(element, "VelocityAmount", groove->velocity);
        add(element, "Annotation", "");
        add(element, "Selection", false);
        add(element, "SourceContext");
    }
}

// The tempo at the start and its changes: the song's lane, or a jump at each step. Gives the points written.
int64_t writeTempo(XmlElement main, XmlElement mixer, const Project& song, SetLosses& losses,
                   TrackEnvelopes& envelopes) {
    std::map<double, double> steps;
    // The map sorts the points by beat, and the last of several points at one beat wins.
    for (const TempoPoint& point : song.tempo) steps[point.beat] = point.bpm;
    if (steps.empty()) steps[0] = defaultBPM;
    const AutomationPtr& lane = song.tempoAutomation;
    double start = steps.begin()->second;
    if (lane) start = lane->defaultValue ? *lane->defaultValue : lane->points.empty() ? 0 : lane->points[0].value;
    start = losses.heldTempo(start);
    sv(mixer, "Tempo/Manual", start);

    const XmlElement tempoEvents = envelopes.events(main, mixer.child("Tempo"));
    // A lane with points replaces the steps entirely. A lane without points only affects the
    // starting tempo, and the steps are still written.
    if (lane && !lane->points.empty())
        return floatEvents(tempoEvents, *lane, false, [&losses](double bpm) { return losses.heldTempo(bpm); });
    add(tempoEvents, "FloatEvent", std::nullopt, {{"Id", "0"}, {"Time", beforeSong}, {"Value", num(start)}});
    double inForce = start;
    int id = 1;
    for (const auto& [beat, stepBPM] : steps) {
        const double bpm = losses.heldTempo(stepBPM);
        // The comparison uses the tempo after `heldTempo` and the last one written, so a step that
        // changes nothing once held adds no events.
        if (beat <= 0 || std::abs(bpm - inForce) <= 1e-9) continue;
        // Two events at one beat, the old tempo and then the new, make a jump instead of a ramp.
        for (const double value : {inForce, bpm})
            add(tempoEvents, "FloatEvent", std::nullopt,
                {{"Id", std::to_string(id++)}, {"Time", num(beat)}, {"Value", num(value)}});
        inForce = bpm;
    }
    // The starting event counts as one point and each pair as one more. For 120 at beat 0 and 140
    // at beat 16 there are three events, `id` ends at 3, and the result is 2.
    return 1 + (id - 1) / 2;
}

// The meter at the start and its changes. Gives the points written.
int64_t writeMeter(XmlElement main, XmlElement mixer, const Project& song, TrackEnvelopes& envelopes) {
    std::vector<MeterPoint> meters = song.meter;
    // Sorts a copy, leaving the song as it is. Numerator and denominator break ties, so points at
    // one beat come out the same whatever their order in the song.
    std::ranges::stable_sort(meters, [](const MeterPoint& a, const MeterPoint& b) {
        return std::tie(a.beat, a.num, a.den) < std::tie(b.beat, b.num, b.den);
    });
    if (meters.empty()) meters.push_back({0, 4, 4});
    int64_t inForce = LiveFormat::meterCode({meters[0].num, meters[0].den});
    sv(mixer, "TimeSignature/Manual", inForce);
    const XmlElement meterEvents = envelopes.events(main, mixer.child("TimeSignature"));
    add(meterEvents, "EnumEvent", std::nullopt,
        {{"Id", "0"}, {"Time", beforeSong}, {"Value", std::to_string(inForce)}});
    int id = 1;
    for (size_t i = 1; i < meters.size(); ++i) {
        const int64_t value = LiveFormat::meterCode({meters[i].num, meters[i].den});
        // Points at or before beat 0 and repeats of the meter in force are skipped. With 4/4 at 0
        // and 3/4 at 8 and 16, only the change at 8 is added.
        if (meters[i].beat <= 0 || value == inForce) continue;
        add(meterEvents, "EnumEvent", std::nullopt,
            {{"Id", std::to_string(id++)}, {"Time", num(meters[i].beat)}, {"Value", std::to_string(value)}});
        inForce = value;
    }
    // Ids start at 0 and have no gaps, so the next free one is also the number of events.
    return id;
}

}  // namespace

void writeSetFrame(XmlElement liveSet, const Project& song, const SetPlan& plan, SetLosses& losses) {
    // Both elements are checked before anything is written; the groove pool is checked later, in
    // its own function.
    if (!liveSet.child("Scenes") || !liveSet.child("SendsPre")) throw ConversionError("Live template layout");
    writeScenes(liveSet.child("Scenes"), song, plan.scenes, losses);
    writeSendSwitches(liveSet.child("SendsPre"), song, plan.returns);
    writeGroovePool(liveSet, plan);
}

MainTrack writeMainTrack(XmlElement liveSet, const Project& song, SetLosses& losses) {
    const XmlElement main = liveSet.child("MainTrack");
    const XmlElement mixer = main.child("DeviceChain/Mixer");
    if (!main || !mixer) throw ConversionError("Live template has no MainTrack");
    sv(mixer, "Volume/Manual", std::clamp(song.master->volume, faderFloor, volumeTop));
    sv(mixer, "Pan/Manual", std::clamp(song.master->pan, -1.0, 1.0));
    if (mixer.child("GlobalGrooveAmount/Manual"))
        sv(mixer, "GlobalGrooveAmount/Manual", std::clamp(song.grooveAmount, 0.0, LiveFormat::grooveAmountTop));
    // Tempo and meter share this one object, as both write envelopes of the same main track.
    TrackEnvelopes envelopes;
    MainTrack written{.element = main};
    written.tempoPoints = writeTempo(main, mixer, song, losses, envelopes);
    written.meterPoints = writeMeter(main, mixer, song, envelopes);
    return written;
}

int writeLocators(XmlElement liveSet, const Project& song) {
    const XmlElement list = liveSet.child("Locators/Locators");
    // A template without a locator list is not an error here: the markers are left out and the
    // count is 0.
    if (!list) return 0;
    list.removeChildren();
    std::vector<Marker> markers = song.markers;
    // The sort is stable, so of several markers at one beat the song's first is the one kept.
    std::ranges::stable_sort(markers, {}, &Marker::beat);
    std::set<double> written;
    int count = 0;
    for (const Marker& marker : markers) {
        // Rounds to a millionth of a beat only to find duplicates: 4 and 4.0000001 both give 4, so
        // the second is dropped. The time written is the unrounded beat, raised to 0 if negative.
        const double rounded = std::nearbyint(marker.beat * 1e6) / 1e6;
        if (!written.insert(rounded).second) continue;
        const XmlElement locator = add(list, "Locator", std::nullopt, {{"Id", std::to_string(count++)}});
        add(locator, "LomId", 0);
        add(locator, "Time", std::max(marker.beat, 0.0));
        add(locator, "Name", marker.name);
        add(locator, "Annotation", "");
        add(locator, "IsSongStart", false);
    }
    return count;
}

}  // namespace trell::AbletonWriter
