/*
 * Turns the tracks of a Reason sequencer into tracks of the song model, with their clips, plugins,
 * channel strips and folders. One builder goes through the sequencer tracks in order: it makes the
 * note and audio clips first, decides from them whether there is a track at all, then adds the
 * instrument, the mixer channel and the place in the folders. That order shows in the result,
 * since the first track to reach a mixer channel takes it, and a folder is created when its first
 * track comes by. The tracks gather in one SongTracks, while warnings and to-dos go straight into
 * the project.
 */
#include "formats/reason/read/Tracks.h"

#include "base/Numbers.h"
#include "devices/stock/notes/Arpeggiator.h"
#include "fmt/format.h"
#include "formats/reason/format/Mixer.h"
#include "formats/reason/read/Devices.h"
#include "model/Colours.h"

namespace trell::ReasonReader {

namespace {

// A clip's colour of its own, when it differs from the track's.
Color own(std::optional<int> index, const Color& trackColour) {
    Color colour = Colours::reasonHex(index);
    return colour && colour != trackColour ? colour : std::nullopt;
}

// A value holds until the next point where that point follows within a tick or keeps it: Reason draws a step as two
// points.
AutomationPtr controllerLane(const ControllerLane& lane) {
    // Returns null for a lane that maps to no target, and midiClips counts those instead of adding
    // them.
    const std::optional<AutoTarget> target = controllerTarget(lane.number, lane.low);
    if (!target) return nullptr;
    std::vector<AutoPoint> points;
    for (size_t i = 0; i < lane.points.size(); ++i) {
        const auto [tick, value] = lane.points[i];
        const bool last = i + 1 == lane.points.size();
        // With points (0, 10), (240, 10), (241, 90) the first holds because the value stays, the
        // second because the next is one tick away, and the third because nothing follows. From
        // (0, 10) to (480, 90) the first point does not hold.
        const bool step = last || lane.points[i + 1].first - tick < 2 || lane.points[i + 1].second == value;
        points.push_back({.time = beatsOf(tick), .value = static_cast<double>(value), .hold = step});
    }
    return std::make_shared<Automation>(*target, std::move(points), std::nullopt, "reason");
}

// A clip whose tempo changes within it is written as pieces, one between each two warp markers: pieces that follow on
// in the song and in the file are one clip again, with all its markers.
std::vector<AudioClipPtr> joinWarpPieces(std::vector<AudioClipPtr> clips) {
    // Needs the clips sorted by start, since each is compared only with the last one joined. That
    // last clip is extended in place.
    std::vector<AudioClipPtr> joined;
    for (const AudioClipPtr& clip : clips) {
        AudioClip* last = joined.empty() ? nullptr : joined.back().get();
        const bool continues = last && last->followsTempo && clip->followsTempo && last->file == clip->file &&
                               last->gain == clip->gain && last->color == clip->color && last->warps && clip->warps &&
                               std::abs(last->start + last->length - clip->start) < 1 / ticksPerBeat &&
                               std::abs(last->srcEnd.value_or(0) - clip->srcStart) < 1e-4;
        if (!continues) {
            joined.push_back(clip);
            continue;
        }
        // Marker beats count from their own clip's start, so they move by the distance between the
        // two starts. For clips at beats 4 and 8, a marker at beat 4 of the second becomes beat 8
        // of the joined clip. The loop begins at 1 because marker 0 is the point where the last
        // clip already ends.
        const double shift = clip->start - last->start;
        for (size_t i = 1; i < clip->warps->size(); ++i) {
            const WarpMarker marker = (*clip->warps)[i];
            last->warps->push_back({marker.beat + shift, marker.sec});
        }
        // Taken from the two starts and not by adding lengths, so the small gap that the test lets
        // through does not shift the end.
        last->length = clip->start + clip->length - last->start;
        last->srcEnd = clip->srcEnd;
    }
    return joined;
}

// Serves for one build: build() takes an rvalue and moves the result out. The sequencer, wiring,
// returns, recordings and song are held by reference and must outlive it.
class TrackBuilder {
public:
    TrackBuilder(const Sequencer& sequencer, const Wiring& wiring, const Returns& returns, RecordingFiles& recordings,
                 Project& song)
        : sequencer_(sequencer),
          wiring_(wiring),
          returns_(returns),
          recordings_(recordings),
          song_(song),
          tempo_(song.tempo) {}

    SongTracks build() && {
        // The mixer channels already given to a track, shared by the whole run.
        std::set<int64_t> taken;
        for (const SeqTrack& seq : sequencer_.tracks) track(seq, taken);
        return std::move(made_);
    }

private:
    void track(const SeqTrack& seq, std::set<int64_t>& taken) {
        const Rack& rack = wiring_.rack;
        // Stands in for a device that the rack does not hold, so name, kind and colour can be read
        // without a null check. The tests of `found` below keep it from counting as an audio track
        // or getting an instrument.
        const Device placeholder{.name = "Track " + std::to_string(seq.device)};
        const Device* found = rack.find(seq.device);
        const Device& device = found ? *found : placeholder;
        const Color colour = Colours::reasonHex(device.colour);
        std::vector<MidiClipPtr> midi = midiClips(seq, colour);
        const std::optional<int64_t> channel = wiring_.channelOf(seq.device);
        std::vector<AudioClipPtr> audio = audioClips(seq, colour);
        // An audio track is one even without recordings, with its fader, inserts and lanes.
        if (midi.empty() && audio.empty() && !(found && isDiskChannel(device.kind))) {
            // The transport's and the master's tracks are expected to have no notes and so are not
            // counted.
            if (seq.notes.empty() && !wiring_.isTransportOrMaster(seq.device)) ++made_.withoutNotes;
            return;
        }
        std::string name = device.name;
        // An unnamed device takes its mixer channel's name, and failing that "Track" with the
        // device number. The find comes first because at() throws for a channel that is not in the
        // rack.
        if (name.empty() && channel && rack.find(*channel)) name = rack.devices.at(*channel).name;
        if (name.empty()) name = "Track " + std::to_string(seq.device);
        auto track =
            std::make_shared<Track>(name, isDiskChannel(device.kind) ? TrackKind::audio : TrackKind::instrument);
        track->color = colour;
        track->midiClips = mergeOverlaps(std::move(midi));
        if (const int64_t folded = foldStacked(track->midiClips))
            song_.warnings.push_back(stackedNotesPlayOnce(name, folded));
        track->audioClips = std::move(audio);
        track->comment = device.kind;
        if (found && !isMixerChannel(device.kind)) instrumentChain(*track, seq.device, device);
        // Only the first track to reach a channel gets its settings. If devices 5 and 6 both play
        // into channel 9 and the track of 5 comes first, channels[9] is that track and the track
        // of 6 keeps the strip it was made with.
        if (channel && taken.insert(*channel).second) {
            applyChannel(*track, *channel, seq.device, wiring_, returns_, song_);
            made_.channels[*channel] = track;
        }
        // A muted sequencer track is silent as a muted channel is; its clips are still the song's.
        track->channel->mute = track->channel->mute || seq.muted;
        placeInFolders(seq.path, track);
    }

    std::vector<MidiClipPtr> midiClips(const SeqTrack& seq, const Color& colour) {
        std::vector<MidiClipPtr> clips;
        for (const NotePiece& piece : seq.notes) {
            // A clip of controller lanes alone plays them: a swell, a pedal, a bend.
            if (piece.notes.empty() && piece.controllers.empty()) continue;
            auto clip = std::make_shared<MidiClip>(beatsOf(piece.start), beatsOf(piece.length));
            clip->color = own(piece.colour, colour);
            std::vector<NoteEvent> notes = piece.notes;
            // Ordered by tick, then key, velocity and length, so the result does not hang on the
            // order in the file. The sort works on a copy, as the piece is const.
            std::ranges::stable_sort(notes, [](const NoteEvent& a, const NoteEvent& b) {
                return std::tuple(a.tick, a.key, a.velocity, a.length) <
                       std::tuple(b.tick, b.key, b.velocity, b.length);
            });
            for (const NoteEvent& note : notes) {
                // Velocity is raised to at least 1 because a MIDI note-on with velocity 0 means
                // note off.
                clip->notes.push_back({.time = beatsOf(note.tick),
                                       .duration = beatsOf(note.length),
                                       .key = note.key,
                                       .velocity = std::max(note.velocity, 1),
                                       .channel = 0,
                                       .release = 64});
            }
            for (const ControllerLane& lane : piece.controllers) {
                if (AutomationPtr automation = controllerLane(lane)) {
                    clip->automation.push_back(std::move(automation));
                } else {
                    ++made_.unknownControllers;
                }
            }
            // Checked again because a piece whose lanes all lack a target has passed the first
            // test and still holds nothing.
            if (clip->notes.empty() && clip->automation.empty()) continue;
            clip->muted = piece.muted;
            clips.push_back(std::move(clip));
        }
        return clips;
    }

    std::vector<AudioClipPtr> audioClips(const SeqTrack& seq, const Color& colour) {
        std::vector<AudioClipPtr> clips;
        for (const AudioRecord& record : seq.audio) {
            // A record that points outside the track's recordings, or whose recording yields no
            // file, makes no clip.
            if (record.recording < 0 || record.recording >= std::ssize(seq.recordings)) continue;
            const Recording& recording = seq.recordings[record.recording];
            const std::optional<Path> file = recordings_.wavFor(recording);
            if (!file) continue;
            const bool stretched = recording.stretch && recording.tempo > 0;
            // A recording's offset and length in ticks count at the tempo it was stored at: its own, or else the
            // song's where the clip starts.
            const double tempo = recording.tempo > 0 ? recording.tempo : tempoAt(beatsOf(record.start));
            const double length = beatsOf(record.length);
            auto clip = std::make_shared<AudioClip>(beatsOf(record.start), length, *file);
            // The offset has the opposite sign of the position in the file. At 120 bpm an offset
            // of -2 beats starts 1 second into the file, and a length of 4 beats then ends at
            // second 3.
            clip->srcStart = -beatsOf(record.offset) * 60 / tempo;
            clip->name = recording.name;
            clip->gain = gainOfLevel(static_cast<double>(record.level));
            clip->color = own(record.colour, colour);
            clip->srcEnd = clip->srcStart + length * 60 / tempo;
            if (stretched) {
                clip->followsTempo = true;
                // One marker at each end ties the clip's beats to seconds of the file;
                // joinWarpPieces adds further ones where pieces follow on.
                clip->warps = std::vector<WarpMarker>{{0, clip->srcStart}, {length, *clip->srcEnd}};
            }
            clips.push_back(std::move(clip));
        }
        // joinWarpPieces relies on this order.
        std::ranges::stable_sort(clips, {}, &AudioClip::start);
        return joinWarpPieces(std::move(clips));
    }

    // The last point at or before the beat counts, and before the first point the first one does.
    // With 120 at beat 0 and 90 at beat 16, beat 15.9 gives 120 and beat 16 gives 90. The points
    // must be sorted by beat and not empty.
    double tempoAt(double beat) const {
        const std::vector<TempoPoint>& points = tempo_.pts();
        const auto after = std::ranges::upper_bound(points, beat, {}, &TempoPoint::beat);
        return after == points.begin() ? points.front().bpm : std::prev(after)->bpm;
    }

    void instrumentChain(Track& track, int64_t id, const Device& device) {
        PluginPtr instrument = pluginOf(device, PluginRole::instrument, track.name, nullptr);
        track.channel->plugins.push_back(instrument);
        if (device.type == Rex2::rexType) {
            rexPlayer(track.name, *instrument, device);
            made_.played.insert(id);
        }
        if (device.type == nnxtType && nnxtZones(device.patch) > 0) {
            Todo::plugin(song_, track.name, *instrument,
                         "its samples are not read: Reason keeps a song's samples in an encoded part of the file");
        }
        // Looks for an arpeggiator cabled into socket 1 of this instrument, deviceA being the
        // receiving end. The first one found goes to the front of the plugins, so that it comes
        // before the instrument it feeds, and the search stops there.
        for (const Cable& cable : wiring_.cables) {
            if (cable.deviceA != id || cable.socketA != 1) continue;
            const Device* arp = wiring_.rack.find(cable.deviceB);
            if (!arp || arp->type != StockFX::reasonArpProduct) continue;
            track.channel->plugins.insert(track.channel->plugins.begin(), arpeggiator(*arp, track.name, song_));
            break;
        }
    }

    void rexPlayer(const std::string& track, Plugin& plugin, const Device& device) {
        plugin.rex = loopOf(device);
        plugin.name = "Dr. Octo Rex";
        // Warns only for a loop that is known but whose file was not found. The name above is set
        // in either case.
        if (!plugin.rex || plugin.rex->file) return;
        const std::string where = plugin.rex->whereText.empty() ? "" : ", " + plugin.rex->whereText;
        song_.warnings.push_back(
            "'" + track + "': the Dr. Octo Rex loop (" + plugin.rex->name + where +
            ") was not found on this Mac (Reason keeps a loop's file name in an encoded part of the "
            "song; only its folder and slice count are readable)");
    }

    // Walks the path from the outermost folder in, creating what is missing. For {"Drums", "Top"}
    // it looks up {"Drums"} and then {"Drums", "Top"}. A track with an empty path goes to the top
    // level.
    void placeInFolders(const std::vector<std::string>& path, const TrackPtr& track) {
        TrackPtr parent;
        for (size_t length = 1; length <= path.size(); ++length) {
            const std::vector<std::string> prefix(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(length));
            // A reference into the map, so assigning to it below also stores the new folder for
            // later tracks.
            TrackPtr& folder = folders_[prefix];
            if (!folder) {
                folder = std::make_shared<Track>(prefix.back(), TrackKind::group);
                folder->stack = StackKind::folder;
                folder->color = Colours::reasonHex(lookUp(sequencer_.folderColours, prefix).value_or(std::nullopt));
                (parent ? parent->children : made_.top).push_back(folder);
            }
            parent = folder;
        }
        (parent ? parent->children : made_.top).push_back(track);
    }

    const Sequencer& sequencer_;
    const Wiring& wiring_;
    const Returns& returns_;
    RecordingFiles& recordings_;
    Project& song_;
    TempoMap tempo_;  // of the song's tempo as read, by which unstretched recordings are laid out
    // By whole path and not by name, so folders of the same name under different parents stay
    // apart.
    std::map<std::vector<std::string>, TrackPtr> folders_;
    SongTracks made_;
};

}  // namespace

SongTracks buildTracks(const Sequencer& sequencer, const Wiring& wiring, const Returns& returns,
                       RecordingFiles& recordings, Project& song) {
    return TrackBuilder(sequencer, wiring, returns, recordings, song).build();
}

}  // namespace trell::ReasonReader
