#include <fmt/format.h>

#include <cmath>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Text.h"
#include "files/Safety.h"
#include "formats/live/format/Values.h"
#include "formats/live/write/AbletonWriter.h"
#include "formats/live/write/DrumMachines.h"
#include "formats/live/write/LiveResources.h"
#include "formats/live/write/Writer.h"
#include "model/Colours.h"
#include "model/Flatten.h"
#include "model/LiveTaper.h"

namespace trell::AbletonWriter {
SetWriter::SetWriter(Project& song, Path output, Path templateFile)
    : p(song),
      out(std::move(output)),
      set(std::move(templateFile)),
      ids(set.firstFreeId()),
      tempo(song.tempo),
      samples(out),
      presets(set.file()) {
    for (const char* key : {"tracks", "midi_clips", "notes", "audio_clips", "slot_clips", "audio_files", "locators",
                            "tempo_points", "meter_points", "automation_lanes", "automation_points"})
        stats[key] = 0;
}

std::string volumeText(double gain) { return fmt::format("{:+.1f}", 20 * std::log10(gain)); }

void SetWriter::freshIds(XmlElement subtree) { ids.renew(subtree); }

namespace {

// As many scenes as the template, the song or its highest launcher slot needs; at least one.
int sceneCount(const Project& song, XmlElement liveSet) {
    int count = static_cast<int>(liveSet.child("Scenes").kids().size());
    count = std::max(count, static_cast<int>(song.scenes.size()));
    for (const TrackPtr& track : song.allTracks()) {
        if (!track->slots.empty()) count = std::max(count, track->slots.rbegin()->first + 1);
    }
    return std::max(count, 1);
}

}  // namespace

SetPlan planSet(const Project& song, XmlElement liveSet, std::set<Serial> racks) {
    // Each track holds the whole of Live's track layout, a thousand elements and some 200 KB of memory while the set
    // is built, whatever it plays; a set of more is no song that Live could work with.
    constexpr int64_t mostTracks = 3000;
    if (const int64_t tracks = std::ssize(song.allTracks()); tracks > mostTracks) {
        throw ConversionError(
            fmt::format("Live writer: {} tracks are more than the {} a set is written with here", tracks, mostTracks));
    }
    SetPlan plan;
    for (const TrackPtr& track : song.allTracks()) {
        if (track->kind != TrackKind::returnTrack) continue;
        plan.returnIndex[track->serial()] = static_cast<int>(plan.returns.size());
        plan.returns.push_back(track);
    }
    plan.scenes = sceneCount(song, liveSet);
    checkLimit(plan.scenes, Limits::clipRepeats, "scenes");
    // Every track holds a slot for each scene and a send for each return track: a small song can ask for millions.
    const double slotsPerTrack = plan.scenes + static_cast<double>(plan.returns.size());
    checkLimit(slotsPerTrack * static_cast<double>(song.allTracks().size()), Limits::trackSlots,
               "clip slots and sends");
    plan.racks = std::move(racks);
    // The song's grooves, and any that a clip plays to beside them.
    const auto take = [&](const GroovePtr& groove) {
        if (groove && plan.grooveIds.emplace(groove->serial(), std::ssize(plan.grooves)).second)
            plan.grooves.push_back(groove);
    };
    for (const GroovePtr& groove : song.grooves) take(groove);
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) take(clip->groove);
        for (const AudioClipPtr& clip : track->audioClips) take(clip->groove);
        for (const auto& [scene, clip] : track->slots) take(clip.midi() ? clip.midi()->groove : clip.audio()->groove);
    }
    return plan;
}

Counts SetWriter::write(const SetPlan& plan) {
    if (!set.liveSet().child("Scenes") || !set.liveSet().child("SendsPre"))
        throw ConversionError("Live template layout");
    scenes(set.liveSet().child("Scenes"), plan.scenes);
    sendSwitches(plan.returns);
    groovePool(plan);

    for (const TrackPtr& track : p.tracks) {
        if (track->kind != TrackKind::returnTrack) emit(track, -1, plan);
    }
    for (const TrackPtr& track : plan.returns) {
        writeDelay(newTrack("ReturnTrack", track->name, track->channel, -1, ids.newTrack(), plan, track->color),
                   track->delay);
        losses.trackMidiLanes += static_cast<int>(midiLanes(track->channel).size());
        if (!track->midiClips.empty() || !track->audioClips.empty() || !track->slots.empty())
            p.warnings.push_back(
                fmt::format("return track '{}': clips dropped (Live return tracks hold no clips)", track->name));
    }
    routing.route(p);
    master();
    locators();
    losses.say(p, set.standIn(), presets.standInTaken());
    sv(set.liveSet(), "NextPointeeId", ids.nextTarget());
    set.save(out);
    stats["audio_files"] = samples.files();
    return stats;
}

// Whether each return is fed before the fader: by any send to it that is.
void SetWriter::sendSwitches(const std::vector<TrackPtr>& returns) {
    std::set<Serial> fedBeforeFader;
    for (const TrackPtr& track : p.allTracks()) {
        for (const Send& send : track->channel->sends) {
            if (const TrackPtr target = send.target.lock(); target && send.preFader())
                fedBeforeFader.insert(target->serial());
        }
    }
    const XmlElement sendsPre = set.liveSet().child("SendsPre");
    sendsPre.removeChildren();
    for (size_t i = 0; i < returns.size(); ++i)
        add(sendsPre, "SendPreBool", fedBeforeFader.contains(returns[i]->serial()), {{"Id", std::to_string(i)}});
}

// The plan's grooves, written into the set's pool.
void SetWriter::groovePool(const SetPlan& plan) {
    const XmlElement list = set.liveSet().child("GroovePool/Grooves");
    if (!list) throw ConversionError("Live template has no groove pool");
    list.removeChildren();
    for (const GroovePtr& groove : plan.grooves) {
        const XmlElement element =
            add(list, "Groove", std::nullopt, {{"Id", std::to_string(plan.grooveIds.at(groove->serial()))}});
        add(element, "LomId", 0);
        add(element, "Name", groove->name);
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

void SetWriter::scenes(XmlElement scenesElement, int count) {
    const auto existing = scenesElement.kids();
    if (existing.empty()) throw ConversionError("Live template has no scenes");
    const XmlElement pattern = scratch.root().appendCopy(existing.front());
    scenesElement.removeChildren();
    const double bpm = p.tempo.empty() ? defaultBPM : p.tempo.front().bpm;
    for (int i = 0; i < count; ++i) {
        const XmlElement scene = scenesElement.appendCopy(pattern);
        scene.setAttr("Id", std::to_string(i));
        const Scene song = i < std::ssize(p.scenes) ? p.scenes[i] : Scene{};
        sv(scene, "Name", song.name);
        sv(scene, "Tempo", song.bpm ? losses.heldTempo(*song.bpm) : std::clamp(bpm, slowestTempo, fastestTempo));
        sv(scene, "IsTempoEnabled", song.bpm.has_value());
        if (song.meter) sv(scene, "TimeSignatureId", LiveFormat::meterCode({song.meter->first, song.meter->second}));
        sv(scene, "IsTimeSignatureEnabled", song.meter.has_value());
    }
    pattern.remove();
}

void SetWriter::master() {
    const XmlElement main = set.liveSet().child("MainTrack");
    const XmlElement mixer = main.child("DeviceChain/Mixer");
    if (!main || !mixer) throw ConversionError("Live template has no MainTrack");
    sv(mixer, "Volume/Manual", std::clamp(p.master->volume, faderFloor, volumeTop));
    sv(mixer, "Pan/Manual", std::clamp(p.master->pan, -1.0, 1.0));
    masterTempo(main, mixer);
    masterMeter(main, mixer);
    DeviceMap deviceMap;
    if (const XmlElement list = main.child("DeviceChain/DeviceChain/Devices"))
        deviceMap = devices(list, *p.master, false, "Main");
    if (!p.master->automation.empty()) lanes(main, mixer, *p.master, {}, deviceMap);
}

// The tempo at the start and its changes: the song's lane, or a jump at each step.
void SetWriter::masterTempo(XmlElement main, XmlElement mixer) {
    std::map<double, double> steps;
    for (const TempoPoint& point : p.tempo) steps[point.beat] = point.bpm;
    if (steps.empty()) steps[0] = defaultBPM;
    const AutomationPtr& lane = p.tempoAutomation;
    double start = steps.begin()->second;
    if (lane) start = lane->defaultValue ? *lane->defaultValue : lane->points.empty() ? 0 : lane->points[0].value;
    start = losses.heldTempo(start);
    sv(mixer, "Tempo/Manual", start);

    const XmlElement tempoEvents = envelopes.events(main, mixer.child("Tempo"));
    if (lane && !lane->points.empty()) {
        stats["tempo_points"] =
            floatEvents(tempoEvents, *lane, false, [this](double bpm) { return losses.heldTempo(bpm); });
    } else {
        add(tempoEvents, "FloatEvent", std::nullopt, {{"Id", "0"}, {"Time", beforeSong}, {"Value", num(start)}});
        double inForce = start;
        int id = 1;
        for (const auto& [beat, stepBPM] : steps) {
            const double bpm = losses.heldTempo(stepBPM);
            if (beat <= 0 || std::abs(bpm - inForce) <= 1e-9) continue;
            for (const double value : {inForce, bpm})
                add(tempoEvents, "FloatEvent", std::nullopt,
                    {{"Id", std::to_string(id++)}, {"Time", num(beat)}, {"Value", num(value)}});
            inForce = bpm;
        }
        stats["tempo_points"] = 1 + (id - 1) / 2;
    }
}

void SetWriter::masterMeter(XmlElement main, XmlElement mixer) {
    std::vector<MeterPoint> meters = p.meter;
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
        if (meters[i].beat <= 0 || value == inForce) continue;
        add(meterEvents, "EnumEvent", std::nullopt,
            {{"Id", std::to_string(id++)}, {"Time", num(meters[i].beat)}, {"Value", std::to_string(value)}});
        inForce = value;
    }
    stats["meter_points"] = id;
}

void SetWriter::locators() {
    const XmlElement list = set.liveSet().child("Locators/Locators");
    if (!list) return;
    list.removeChildren();
    std::vector<Marker> markers = p.markers;
    std::ranges::stable_sort(markers, {}, &Marker::beat);
    std::set<double> written;
    int count = 0;
    for (const Marker& marker : markers) {
        const double rounded = std::nearbyint(marker.beat * 1e6) / 1e6;
        if (!written.insert(rounded).second) continue;
        const XmlElement locator = add(list, "Locator", std::nullopt, {{"Id", std::to_string(count++)}});
        add(locator, "LomId", 0);
        add(locator, "Time", std::max(marker.beat, 0.0));
        add(locator, "Name", marker.name);
        add(locator, "Annotation", "");
        add(locator, "IsSongStart", false);
    }
    stats["locators"] = count;
}

Counts writeScoped(Project& song, const Path& output, const std::optional<Path>& templateFile, bool drumTracks) {
    const Path checked = Safety::newOutput(output);
    LiveTaper::fitLogicCurves(song);
    flattenLogicCurves(song, "Ableton Live");
    const Path chosen = templateFile ? *templateFile : findTemplate();
    SetWriter writer(song, checked, chosen);
    std::set<Serial> racks;
    Restore split = decideDrumRacks(song, writer.presets, drumTracks, racks);
    return writer.write(planSet(song, writer.set.liveSet(), std::move(racks)));
}

Counts write(Project& song, const Path& output, const std::optional<Path>& templateFile, bool drumTracks) {
    const Colours::Scope scope(song);
    return writeScoped(song, output, templateFile, drumTracks);
}

}  // namespace trell::AbletonWriter
