// Small tracker songs, in memory and as Renoise files.
#pragma once

#include <functional>

#include "model/Project.h"
#include "tracker/model/Song.h"

namespace trell {

// Lines by index, written as a tracker shows them: "C-4 00 40, E-4 | 0A37 ZT80". Commas part the note columns, whose
// fields are note, instrument, volume, panning and delay; a field of dots is empty. Effect columns follow the bar.
using LineTexts = std::map<int, std::string>;
Tracker::Lines trackerLines(const LineTexts& texts);

// One pattern played once at 120 BPM, with 4 lines to a beat and 12 ticks to a line. Its one track, "Lead", shows four
// note columns. Its one instrument, "Tone", has one looping sample.
Tracker::Song trackerSong(const LineTexts& texts, int lines = 16);

// A note that the volume column switches on and off, `on` lines in every `period`, up to the line that ends it.
LineTexts choppedNote(int firstLine, int endLine, int on, int period);

// Runs the engine. Each sample is a second of audio, in a file that is not there.
Project playedSong(const Tracker::Song& song);

// A WAV file of one second.
Bytes sampleWav();

// A sample's entry in the archive: its extension ("wav", "flac") and bytes, by instrument and sample index.
using RenoiseAudio = std::function<std::pair<std::string, Bytes>(size_t instrument, size_t sample)>;

// The song's timing, lines, sequence, track names, and instruments with their names, loops and audio: one second of a
// WAV file each, unless `audio` gives them.
Path writeRenoiseSong(const Tracker::Song& song, const Path& path, const RenoiseAudio& audio = {});

using ArchiveEntries = std::vector<std::pair<std::string, Bytes>>;
Path writeRenoiseArchive(const Path& path, std::string_view document, const ArchiveEntries& others = {});

}  // namespace trell
