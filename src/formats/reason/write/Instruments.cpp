// Instrument devices, the players in front of them, and hardware instruments.
#include <fmt/format.h>

#include "base/ByteWriter.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/stock/notes/Arpeggiator.h"
#include "devices/stock/notes/Pitch.h"
#include "formats/reason/write/Tracks.h"

namespace trell::ReasonWriter::TrackSteps {

namespace {

// Turns a track's instrument into rack devices with sequencer rows that play them. An instrument
// track gets a device, its effects, its note players and a mixer channel, while a hardware
// instrument gets a MIDI Out device and, if it listens to an input, an audio track for the
// returning sound. Device numbers come from the shared rack, nodes go into the shared document,
// and whatever cannot be written is listed in the report and as to-do entries. Devices are
// numbered before they are cabled, since cables refer to them by number.
constexpr const char* bakedChord =
    "written into the notes: the track's clips hold the chord's notes (Reason has no player for free intervals); "
    "edit the clips to change the chord";

}  // namespace

// Writes one instrument track from the device to its sequencer rows. The effects are added without
// a channel, so this method makes the cables at both ends of their chain itself: instrument to
// first effect, and last effect to the channel.
Sequenced instrumentTrack(const TrackRun& run, Track& track, FolderMix mix, const PluginPtr& instrument) {
    const int64_t d = run.rack.numbers.take();
    const int64_t c = run.rack.numbers.channel();
    NodePtr device = instrumentDevice(run, track, instrument, d);
    // A copy, because the template's channel is the pattern for other tracks too and must stay
    // unchanged.
    NodePtr channel = run.doc.prototypes.templateDevices.at(mixChannel)->copy();
    setDesc(*channel, c);
    setMix(*channel, track, run.plan.returns, mix);
    const int colour = trackIndex(track, *device);
    setDevColor(*device, colour);
    setDevColor(*channel, colour);
    // As Reason cables an instrument's effects: one after the other between the instrument and its channel's input.
    const std::vector<int64_t> inserts = run.effects.addInserts(track, std::nullopt, nullptr, std::nullopt);
    // The input side comes first in the call: the first effect takes its stereo signal from the
    // instrument. Without effects there is nothing to cable here, and the channel is fed by the
    // instrument directly further down.
    if (!inserts.empty()) run.doc.stereo(inserts.front(), 0, d, 0);
    const std::vector<int64_t> players = notePlayers(run, track, d);
    kidsOf(run.doc.devices).push_back(device);
    kidsOf(run.doc.devices).push_back(channel);
    // The rack as Reason lays it out: the channel above what plays into it.
    std::vector<int64_t> column{c};
    // With players P1 and P2, instrument D and effects E1 and E2, the column reads channel, P1,
    // P2, D, E1, E2.
    append(column, players);
    column.push_back(d);
    append(column, inserts);
    run.rack.columns.push_back(std::move(column));
    run.rack.channels.push_back(c);
    run.doc.addPlanEntry(c);
    // The channel hears the end of the chain. Cabling it to the instrument while there are effects
    // would leave them out of the sound.
    run.doc.cableChannel(c, inserts.empty() ? d : inserts.back());
    Sequenced written = noteTracks(run, track, mix, d, c, colour);
    ++run.report.counts["tracks"];
    // An instrument track plays notes only, so audio clips lying on it are reported instead of
    // written.
    if (!track.audioClips.empty()) run.report.lost.push_back("audio clips on '" + track.name + "'");
    return written;
}

// Makes the row with the notes for device d and, only if the mixer channel c has lanes to write, a
// second row for that channel's automation.
Sequenced noteTracks(const TrackRun& run, const Track& track, FolderMix mix, int64_t d, int64_t c, int colour) {
    // The sequencer track holds the mute too, as Reason's own songs do, unless a mute lane of the mixer channel is to
    // unmute it.
    const bool muteLane = std::ranges::any_of(track.channel->automation, [](const AutomationPtr& lane) {
        // A mute lane without points changes nothing, so it does not count. A muted track with an
        // empty mute lane keeps its sequencer mute; with one point in the lane the row is left
        // unmuted, so that the lane decides.
        return lane->target.kind == AutoKind::mute && !lane->points.empty();
    });
    Sequenced written = Sequenced::row(addNoteTrack(run, track, d, colour, track.channel->mute && !muteLane));
    Nodes lanes = channelLanes(run, track, mix);
    if (!lanes.empty()) {
        NodePtr automation = run.doc.sequencerTrack(c, colour, true);
        // Counted before the lanes are moved into the track two lines below, after which the list
        // no longer holds them.
        run.report.counts["automation_lanes"] += std::ssize(lanes);
        need(automation, "LNCT", templateDamaged)->kids = std::move(lanes);
        run.doc.stilEntry(run.doc.prototypes.stilAutomation);
        written.add(Sequenced::row(automation));
    }
    return written;
}

// Picks the device in a fixed order: a VST3 for the plug-in, a loop player for a REX instrument,
// an NN-XT for one that came from Reason, and last the template's default. The result is numbered
// and named but not yet added to the document; the caller does that.
NodePtr instrumentDevice(const TrackRun& run, const Track& track, const PluginPtr& instrument, int64_t d) {
    if (instrument) {
        // Asked first, so a plug-in that has a VST3 description does not reach the choices below.
        if (const std::optional<VST3Description> vst3 = run.effects.vst3Of(track, *instrument)) {
            const NodePtr* seed = findValue(run.library.devices, vst3InstrumentSeed);
            if (!seed) throw libraryDamaged();
            ++run.report.counts["vst3"];
            return vstDevice(**seed, d, track.name, *vst3);
        }
    }
    if (instrument && instrument->rex) {
        NodePtr player = run.seeds.octoSeed()->copy();
        setDesc(*player, d, track.name);
        ++run.report.counts["octo_rex"];
        return player;
    }
    if (instrument && instrument->sourceApp == "Reason" && instrument->pluginID == nnxtType) {
        NodePtr sampler = run.seeds.nnxtSeed()->copy();
        setDesc(*sampler, d, track.name);
        ++run.report.counts["nnxt"];
        return sampler;
    }
    NodePtr device = run.doc.prototypes.templateDevices.at(defaultInstrument)->copy();
    setDesc(*device, d, track.name);
    // No instrument at all, or an ID8 in a Reason source, is already served by the default device,
    // so neither is reported as a replacement.
    if (!instrument || (instrument->sourceApp == "Reason" && instrument->pluginID == id8Type)) return device;
    // From here the default device stands in for something else. The text tells a sampler, whose
    // samples are not loaded, from a plug-in that was not found.
    const std::string problem =
        instrument->sampler
            ? "a sample instrument; Reason keeps a song's sample references in an encoded part of "
              "the song file that the converter cannot write, so its samples are not loaded"
            : Todo::missing(*instrument, "Reason", "not available in Reason (no VST3 of it on this Mac)");
    run.report.lost.push_back("instrument " + instrument->name + " (an ID8 plays instead)");
    Todo::plugin(run.song, track.name, *instrument, problem + ": an ID8 plays the notes instead");
    return device;
}

// Writes the track's note effects as players in the order of the plug-in list and returns their
// device numbers in that order. Each one is cabled to the device before it, and the last is cabled
// back to the instrument, which closes the chain.
std::vector<int64_t> notePlayers(const TrackRun& run, Track& track, int64_t instrument) {
    std::vector<int64_t> players;
    bool arpeggiator = false;
    std::string player;  // the name of the one being written
    // Read before the new number is stored, so the first player gets the instrument as its
    // predecessor and each later one gets the player before it.
    const auto previous = [&] { return players.empty() ? instrument : players.back(); };
    // The callback reads the name through a reference, so the name must be set before the values
    // of a plug-in are worked out; otherwise a warning would carry the name of the previous one.
    const StockFX::Warn warn([&](const std::string& text) {
        run.song.warnings.push_back("'" + player + "' on '" + track.name + "': " + text);
    });
    for (const PluginPtr& plugin : track.channel->plugins) {
        if (!StockFX::isNoteFX(plugin->stock)) continue;
        player = plugin->name;
        const std::string& kind = plugin->stock->kind;
        if (kind == "arpeggiator") {
            // Only the first arpeggiator in the list is written, and a switched-off one takes that
            // place too. Later ones are reported and skipped, without breaking the chain of
            // cables.
            if (arpeggiator) {
                run.report.lost.push_back("MIDI effect " + plugin->name);
                Todo::plugin(run.song, track.name, *plugin, "not written: one arpeggiator per track in Reason");
                continue;
            }
            arpeggiator = true;
            ++run.report.counts["arpeggiators"];
            // The arpeggiator's values are worked out at one tempo: the song's first, or 120 when
            // the song has no tempo entry.
            const double bpm = run.song.tempo.empty() ? 120 : run.song.tempo.front().bpm;
            players.push_back(writePlayer(run, track, *plugin, run.library.arp,
                                          StockFX::reasonArpProps(*plugin->stock, warn, bpm), plugin->name,
                                          previous()));
        } else if (kind == "pitch") {
            // A switched-off transposer is left out altogether, whereas a switched-off arpeggiator
            // is written and then handled by the bypass step.
            if (!plugin->enabled) {
                run.report.lost.push_back("MIDI effect " + plugin->name);
                Todo::plugin(run.song, track.name, *plugin,
                             "not written: it was switched off in the source, so the notes play untransposed, as "
                             "they did there");
                continue;
            }
            players.push_back(writePlayer(run, track, *plugin, run.seeds.noteToolSeed(),
                                          StockFX::reasonNoteToolProps(*plugin->stock, warn), Todo::label(*plugin),
                                          previous()));
        } else if (run.plan.baked.contains(plugin->serial())) {
            // The clips already hold these notes, so the effect is explained in a to-do entry but
            // not counted as lost.
            Todo::plugin(run.song, track.name, *plugin, bakedChord);
        } else {
            run.report.lost.push_back("MIDI effect " + plugin->name);
            Todo::plugin(run.song, track.name, *plugin,
                         plugin->enabled ? "not written: Reason has no player that adds notes at free intervals "
                                           "(Scales & Chords builds chords of a scale)"
                                         : "not written: it was switched off in the source, so the notes play as "
                                           "written, as they did there");
        }
    }
    // With players P1 and P2 the note cables run instrument 0 to P1, P1 to P2, and P2 to socket 1
    // of the instrument. With no players there is no note cable at all.
    if (!players.empty()) run.doc.cable(noteCableHead, instrument, 1, players.back(), 0);
    return players;
}

// Copies the seed device, puts the values into its patch, and cables it to the previous device.
// The seed is a pair: the device itself, and the entry that lists its product in the song.
int64_t writePlayer(const TrackRun& run, const Track& track, const Plugin& plugin,
                    const std::pair<NodePtr, NodePtr>& seed, const StockFX::ReasonValues& values,
                    const std::string& name, int64_t previous) {
    const int64_t p = run.rack.numbers.take();
    NodePtr device = seed.first->copy();
    setDesc(*device, p, name);
    const std::string_view damaged =
        plugin.stock->kind == "arpeggiator" ? "Reason arpeggiator seed is damaged" : "Reason Note Tool seed is damaged";
    const NodePtr body = need(need(device, "PTCH", damaged), "BODY", damaged);
    // The values replace settings inside the seed's own patch text, so settings not named in them
    // stay as the seed has them.
    body->raw = ReasonFX::setXMLValues(body->raw, values);
    initPatch(*device);
    run.effects.bypassOrReport(track.name, plugin, *device);
    kidsOf(run.doc.devices).push_back(device);
    run.doc.cable(noteCableHead, p, 0, previous, 0);
    if (const NodePtr registry = run.doc.song->child("45IL"); registry && registry->kids) {
        const Bytes key = productKey(*seed.second);
        // One entry per product is enough. Two Note Tools on different tracks share the entry that
        // the first one added.
        const bool listed =
            std::ranges::any_of(*registry->kids, [&](const NodePtr& e) { return productKey(*e) == key; });
        if (!listed) registry->kids->push_back(seed.second->copy());
    }
    return p;
}

// Reports the note effects of a track that has no instrument device to put players in front of.
// Chords already written into the clips get only their to-do entry; the rest also count as lost. A
// text passed in replaces the standard explanation for arpeggiators.
void loseArps(const TrackRun& run, const Track& track, std::string_view arpText) {
    for (const PluginPtr& plugin : track.channel->plugins) {
        if (!StockFX::isNoteFX(plugin->stock)) continue;
        if (run.plan.baked.contains(plugin->serial())) {
            Todo::plugin(run.song, track.name, *plugin, bakedChord);
            continue;
        }
        run.report.lost.push_back("MIDI effect " + plugin->name);
        const bool rendered = arpText == renderedArp;
        std::string problem;
        if (plugin->stock->kind == "arpeggiator") {
            problem = arpText.empty() ? "not written: Reason's arpeggiator (a Dual Arpeggio) is written only in "
                                        "front of an instrument device (this track has none)"
                                      : std::string(arpText);
        } else {
            problem = rendered ? "not written: the audio track plays the notes as written, without this MIDI "
                                 "effect (the sample instrument is rendered without it), and Reason's MIDI effects "
                                 "(players) are written only in front of an instrument device (this track has none)"
                               : "not written: Reason's MIDI effects (players) are written only in front of an "
                                 "instrument device (this track has none)";
        }
        Todo::plugin(run.song, track.name, *plugin, problem);
    }
}

// Writes a MIDI Out device for an external instrument, with a sequencer row for its notes. Its
// column holds that device alone, and no channel is listed for it in the rack.
Sequenced hardware(const TrackRun& run, Track& track, FolderMix mix, const ExternalInstrument& external) {
    const int64_t d = run.rack.numbers.take();
    loseArps(run, track);
    NodePtr device = midiOutDevice(*run.library.devices.at(midiOutSeed), d, track.name, external);
    kidsOf(run.doc.devices).push_back(device);
    const int colour = trackIndex(track, *device);
    setDevColor(*device, colour);
    run.rack.columns.push_back({d});
    // A MIDI Out device has no mixer channel: the sequencer track holds the mute.
    Sequenced written = Sequenced::row(addNoteTrack(run, track, d, colour, track.channel->mute || mix.muted));
    ++run.report.counts["tracks"];
    ++run.report.counts["midi_out"];
    // An input of 0 means that no sound is brought back, so no audio track is made.
    if (external.audioInput != 0) written.add(addExtReturn(run, track, mix, external));
    return written;
}

// Builds a temporary audio track that takes the mixer settings, lanes and effects of the external
// instrument's track, and writes it through the usual audio path. The input settings are then
// patched into the finished device.
Sequenced addExtReturn(const TrackRun& run, const Track& track, FolderMix mix, const ExternalInstrument& external) {
    auto input = std::make_shared<Track>(track.name + " (Audio In)", TrackKind::audio);
    input->color = track.color;
    Channel& strip = *input->channel;
    mixLike(strip, *track.channel);
    strip.automation = track.channel->automation;
    takeEffects(strip, *track.channel, true);
    const AudioTrack audio = addAudio(run, *input, mix);
    Sequenced added = Sequenced::row(audio.sequencer);
    // A gain of zero has no level in decibels, so a very low figure stands for it and ends up at
    // the lowest step.
    const double gain = external.inputGain > 0 ? dbFromGain(external.inputGain) : -99;
    // An audio track's input gain, in steps of 0.2867 dB.
    constexpr double stepDB = 0.2867;
    constexpr int64_t lowestStep = -64, highestStep = 63;
    // For +6 dB, 6 / 0.2867 is about 20.9, so step 21 is stored, which is +6.02 dB. Silence at -99
    // dB would be step -345 and is held at -64, about -18.3 dB.
    const int64_t step = clampToInteger<int64_t>(roundHalfEven(gain / stepDB), lowestStep, highestStep);
    // Two four-byte values at offsets 2 and 6 reach up to byte 9, hence the minimum of ten bytes.
    // The input is counted from 1 in the source and from 0 here, so input 3 is stored as 2.
    if (const NodePtr body = audio.device->child("BODY"); body && body->raw.size() >= 10) {
        storeBytes(body->raw, 2, u32Bytes(external.audioStereo ? 1 : 0));
        storeBytes(body->raw, 6, u32Bytes(std::max(0, external.audioInput - 1)));
    }
    // The step is signed but stored as one byte: -64 becomes 192.
    if (const NodePtr parm = audio.device->child("PARM")) parm->raw = setParm(parm->raw, {{3, step & 0xFF}}, {});
    added.inputs = added.rows;
    const std::string inputs = external.audioStereo
                                   ? fmt::format("inputs {} + {}", external.audioInput, external.audioInput + 1)
                                   : fmt::format("input {}", external.audioInput);
    std::vector<std::string> parts{"its sound comes back on audio track '" + input->name + "' (" + inputs +
                                   ", monitoring on), with this track's fader, pan, sends and effects"};
    const double written = static_cast<double>(step) * stepDB;
    // Rounding to a step is off by at most about 0.14 dB, so a difference above 0.2 dB means that
    // the gain was outside the range and was held at its end.
    if (std::abs(written - gain) > 0.2) {
        parts.push_back(fmt::format("its input volume {:+.1f} dB set to {:+.1f} dB (Reason's Input Gain holds {:.1f} "
                                    "to {:+.1f} dB)",
                                    gain, written, lowestStep * stepDB, highestStep * stepDB));
    }
    if (external.latencyMs != 0) {
        parts.push_back(fmt::format("its hardware latency {:.1f} ms not carried over (Reason has no track delay)",
                                    external.latencyMs));
    }
    Todo::add(run.song, Todo{.track = track.name,
                             .kind = "track",
                             .what = "External Instrument",
                             .problem = join(parts, "; "),
                             .action = "Check that the hardware is connected to that input."});
    return added;
}

}  // namespace trell::ReasonWriter::TrackSteps
