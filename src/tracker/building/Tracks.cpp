/*
 * Turns the song's tracks into the project's. Returns are made first and sequencer tracks and
 * groups after them in song order, each entered in the record's `modelOf`. A group comes after its
 * members in the song, so finished tracks wait in `unclaimed_` until a group takes them. Sends are
 * wired last, when their targets exist, and then the project's track list is replaced.
 */
#include "tracker/building/Tracks.h"

#include <fmt/core.h>

#include "tracker/model/NoteOrder.h"

namespace trell::Tracker {
namespace {

using Kind = SongTrack::Kind;

constexpr double unityTolerance = 1e-6;

void mixer(Channel& channel, const SongTrack& track, double gain) {
    // A mute that is already set survives, while solo and volume are overwritten. Without a mixer
    // device the volume is just the gain.
    channel.mute |= track.state != activeState;
    channel.solo = track.solo;
    channel.volume = gain;
    if (const Device* device = track.mixer()) {
        channel.volume = std::max(0.0, gain * device->volume * device->postVolume);
        channel.pan = mixerPan(track);
    }
}

// The instruments in the order that they are first heard, each with its pan voices.
using Lineup = std::vector<std::pair<int, std::set<int>>>;

// `places` maps an instrument to its position in the lineup, so notes on instruments 3, 1, 3 give
// the order 3, 1. The set keeps the voices ascending and without duplicates.
Lineup lineupOf(const NoteRefs& notes) {
    Lineup lineup;
    std::map<int, size_t> places;
    for (const PlayedNote* note : byStartColumn(notes)) {
        const auto [place, isNew] = places.try_emplace(note->inst, lineup.size());
        if (isNew) lineup.push_back({note->inst, {}});
        lineup[place->second].second.insert(note->voice);
    }
    return lineup;
}

class TrackBuilder {
public:
    TrackBuilder(const Run& run, PlayedNotes& notes)
        : run_(run), song_(run.song), notes_(groupNotes(notes, &PlayedNote::track)) {}

    // Good for one call, since it moves `noteTracks_` out. Returns must come first and in song
    // order, because a send's `dest` is an index into `returns_`.
    NoteTracks build() {
        const int count = static_cast<int>(song_.tracks.size());
        for (int index = 0; index < count; ++index) {
            if (song_.tracks[index].kind != Kind::send) continue;
            returns_.push_back(newTrack(index, TrackKind::returnTrack, fmt::format("Send {:02}", returns_.size() + 1)));
        }
        for (int index = 0; index < count; ++index) {
            const SongTrack& track = song_.tracks[index];
            if (track.kind == Kind::seq) addSequencerTrack(index);
            if (track.kind == Kind::group) addGroup(index);
            if (track.kind == Kind::master) mixer(*run_.project.master, track, 1);
        }
        // Rings are refused according to the sends wired so far, so the order of this loop decides
        // which send of a ring is left out.
        for (const auto& [index, model] : run_.rec.modelOf) wire(*model, song_.tracks[index]);

        run_.project.tracks.clear();
        // What no group took is the top level, still in song order; the returns follow it.
        for (const Unclaimed& top : unclaimed_) run_.project.tracks.push_back(top.track);
        append(run_.project.tracks, returns_);
        return std::move(noteTracks_);
    }

private:
    // A track that no group has taken yet.
    struct Unclaimed {
        TrackPtr track;
        int level;
        int depth = 0;  // of the groups in it
    };

    TrackPtr newTrack(int index, TrackKind kind, const std::string& defaultName) {
        const SongTrack& source = song_.tracks[index];
        const auto track = std::make_shared<Track>(source.name.empty() ? defaultName : source.name, kind);
        track->color = source.color;
        if (kind == TrackKind::group) track->stack = StackKind::summing;
        mixer(*track->channel, source, headroomOf(song_, source));
        return run_.rec.modelOf[index] = track;
    }

    // A track without notes has an empty lineup and gets no entry in `noteTracks_`. It becomes a
    // plain instrument track unless the record counts a pan split for it.
    void addSequencerTrack(int index) {
        const Lineup lineup = lineupOf(notes_[index]);
        const bool splits = lineup.size() > 1 || (lineup.size() == 1 && lineup.front().second.size() > 1) ||
                            run_.rec.counts.contains(keyOf(Case::panSplit, index));
        const TrackPtr track =
            newTrack(index, splits ? TrackKind::group : TrackKind::instrument, fmt::format("Track {:02}", index + 1));
        unclaimed_.push_back({track, song_.tracks[index].level});

        for (const auto& [instrument, voices] : lineup) {
            for (const int voice : voices) {
                std::string name = track->name;
                if (lineup.size() > 1) name += " - " + instrumentName(song_, instrument);
                // Voices are numbered from 1. One instrument with voices 0 and 1 on "Bass" gives
                // "Bass 1" and "Bass 2"; two instruments with one voice each are told apart by
                // instrument name alone.
                if (voices.size() > 1 || lineup.size() == 1) name += fmt::format(" {}", voice + 1);
                noteTracks_[{index, instrument, voice}] = splits ? addChild(*track, std::move(name)) : track;
            }
        }
    }

    // The child's channel is left as it was made: the group carries the mixer settings and
    // headroom, which would otherwise apply twice.
    static TrackPtr addChild(Track& group, std::string name) {
        const TrackPtr child =
            group.children.emplace_back(std::make_shared<Track>(std::move(name), TrackKind::instrument));
        child->color = group.color;
        return child;
    }

    void addGroup(int index) {
        Unclaimed group{newTrack(index, TrackKind::group, fmt::format("Group {:02}", index + 1)),
                        song_.tracks[index].level};
        // A higher level is deeper. With waiting levels 0, 1, 1, a group of level 0 takes the last
        // two and stops at the first. Its depth is then 1, and a group around it would have 2.
        for (; !unclaimed_.empty() && unclaimed_.back().level > group.level; unclaimed_.pop_back()) {
            group.track->children.push_back(unclaimed_.back().track);
            group.depth = std::max(group.depth, unclaimed_.back().depth + 1);
        }
        checkLimit(group.depth, Limits::nestingDepth, "groups inside each other");
        // They were taken from the back, so this restores song order.
        std::ranges::reverse(group.track->children);
        unclaimed_.push_back(std::move(group));
    }

    void wire(const Track& track, const SongTrack& source) {
        Record& rec = run_.rec;
        Channel& channel = *track.channel;
        for (const Device& device : source.devices) {
            if (!device.isSend() || !device.active || device.dest < 0 || device.dest >= std::ssize(returns_)) continue;
            const TrackPtr& target = returns_[device.dest];
            // Compared by address, so `device` must stay a reference. An inactive device at the
            // end still counts as the last.
            const bool isLast = &device == &source.devices.back();
            // Sends lead only to returns, so only a return can close a ring. Such a send is
            // counted in the record and not wired.
            if (track.kind == TrackKind::returnTrack && feeds(*target, track)) {
                rec.inc(keyOf(Case::sendRing, track.name));
            } else if (device.muteSource && isLast) {
                // Only a last send that mutes its source can become the output, as nothing after
                // it needs the signal. An amount other than 1 is recorded, not applied.
                channel.output = target;
                if (std::abs(device.amount - 1) > unityTolerance)
                    rec.dbl.emplace(keyOf(Case::routeGain, track.name), device.amount);
            } else {
                channel.sends.push_back({target, device.amount, SendMode::post});
                if (!isLast) rec.inc(keyOf(device.muteSource ? Case::midRoute : Case::midSend, track.name));
            }
        }
    }

    // Whether the signal of one return track reaches another, or they are the same.
    bool feeds(const Track& from, const Track& to) {
        // Walks the sends and outputs from `from` with a stack. `seen` keeps a return that is
        // reached by several paths from being expanded again.
        std::set<Serial> seen;
        for (std::vector<const Track*> open{&from}; !open.empty();) {
            const Track& track = *open.back();
            open.pop_back();
            if (&track == &to) return true;
            run_.rec.work.spend(Cost::line);
            if (!seen.insert(track.serial()).second) continue;
            for (const Send& send : track.channel->sends) open.push_back(send.target.lock().get());
            if (const TrackPtr output = track.channel->output.lock()) open.push_back(output.get());
        }
        return false;
    }

    const Run& run_;
    const Song& song_;
    std::map<int, NoteRefs> notes_;  // by tracker track
    std::vector<TrackPtr> returns_;
    std::vector<Unclaimed> unclaimed_;
    NoteTracks noteTracks_;
};

}  // namespace

double mixerPan(const SongTrack& track) {
    const Device* device = track.mixer();
    // The two pans add up, so -0.75 and -0.5 are held at -1. Without a mixer device the pan is
    // central.
    return device ? std::clamp(centredPan(device->pan) + centredPan(device->postPan), -1.0, 1.0) : 0;
}

// Groups and returns get signal that sequencer tracks have already scaled. With a headroom of 0.5,
// a group that applied it again would bring the signal to 0.25.
double headroomOf(const Song& song, const SongTrack& track) { return track.kind == Kind::seq ? song.headroom : 1; }

NoteTracks buildTracks(const Run& run, PlayedNotes& notes) { return TrackBuilder(run, notes).build(); }

}  // namespace trell::Tracker
