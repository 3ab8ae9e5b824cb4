// Short ways to build a song in a test.
#pragma once

#include "model/Project.h"

namespace trell {

TrackPtr addTrack(Project& song, std::string name, TrackKind kind = TrackKind::instrument);
MidiClipPtr addMidiClip(Track& track, double start, double length, std::vector<Note> notes = {});
PluginPtr addPlugin(Channel& channel, std::string name, PluginRole role = PluginRole::audioFX);
AutomationPtr makeLane(AutoKind kind, std::vector<AutoPoint> points);

// One track with one clip of sixteenth notes.
Project songOfNotes(int count);

// Writes the song as a MIDI file and returns the path.
Path writeMidiFile(Project song, const Path& path);

}  // namespace trell
