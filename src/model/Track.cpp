/*
 * Copies mix settings between channels, tells instrument tracks from audio tracks, and flattens a
 * track with its descendants into a list.
 */
#include "model/Track.h"

#include "base/Collections.h"

namespace trell {

void mixLike(Channel& to, const Channel& from) {
    to.volume = from.volume;
    to.pan = from.pan;
    to.mute = from.mute;
    to.solo = from.solo;
    to.audioChannels = from.audioChannels;
    to.sends = from.sends;
    to.output = from.output;
    to.sendsOnly = from.sendsOnly;
}

WrittenAs instrumentOrAudio(const Track& track) {
    const bool midi = !track.midiClips.empty(), audio = !track.audioClips.empty();
    // Clips outweigh the kind: an audio track holding only MIDI clips counts as an instrument
    // track.
    if (midi || audio) return {.instrument = midi, .audio = audio};
    return {.instrument = track.kind == TrackKind::instrument || track.kind == TrackKind::midi,
            .audio = track.kind == TrackKind::audio};
}

std::vector<TrackPtr> walk(const TrackPtr& track) {
    std::vector<TrackPtr> tracks{track};
    // A holding B and D, with C inside B, gives A, B, C, D.
    for (const TrackPtr& child : track->children) append(tracks, walk(child));
    return tracks;
}

}  // namespace trell
