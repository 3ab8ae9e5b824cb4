/*
 * Each builder appends a new object to its owner and hands back a shared pointer, so a test can go
 * on changing it in place.
 */
#include "support/Songs.h"

#include "formats/midi/MIDIFile.h"

namespace trell {

TrackPtr addTrack(Project& song, std::string name, TrackKind kind) {
    return song.tracks.emplace_back(std::make_shared<Track>(std::move(name), kind));
}

MidiClipPtr addMidiClip(Track& track, double start, double length, std::vector<Note> notes) {
    const MidiClipPtr clip = track.midiClips.emplace_back(std::make_shared<MidiClip>(start, length));
    clip->notes = std::move(notes);
    return clip;
}

PluginPtr addPlugin(Channel& channel, std::string name, PluginRole role) {
    const PluginPtr plugin = channel.plugins.emplace_back(std::make_shared<Plugin>(std::move(name)));
    plugin->role = role;
    return plugin;
}

AutomationPtr makeLane(AutoKind kind, std::vector<AutoPoint> points) {
    return std::make_shared<Automation>(AutoTarget{kind}, std::move(points));
}

Project songOfNotes(int count) {
    std::vector<Note> notes;
    // Keys wrap within 48 to 83 and velocities within 40 to 119. Note 5 starts at beat 1.25 with
    // key 48 + 35 = 83; note 6 wraps to 48 + 42 % 36 = 54.
    for (int i = 0; i < count; ++i) notes.push_back({i / 4.0, 0.25, 48 + i * 7 % 36, 40 + i % 80});
    Project song;
    addMidiClip(*addTrack(song, "Piano"), 0, count / 4.0, std::move(notes));
    return song;
}

Path writeMidiFile(Project song, const Path& path) {
    MIDIFile::write(song, path);
    return path;
}

}  // namespace trell
