/*
 * Turns short line texts into songs, then either runs a song through the engine or writes it as a
 * zipped Renoise document. trackerLines parses the texts and trackerSong wraps them in a song,
 * which a test may change before it goes on. playedSong lays out the timeline and builds the
 * project with made-up sample data. writeRenoiseSong fills an XML tree, collects the audio entries
 * on the way and hands both to writeRenoiseArchive.
 */
#include "support/TrackerSongs.h"

#include <fmt/core.h>

#include "audio/Wav.h"
#include "base/Text.h"
#include "files/ZipWriter.h"
#include "platform/Xml.h"
#include "tracker/Engine.h"
#include "tracker/playing/Sequence.h"

namespace trell {
namespace {

using namespace Tracker;

constexpr int sampleRate = 8000;

// By track kind, in the order of its cases.
constexpr const char* trackElements[] = {"SequencerTrack", "SequencerGroupTrack", "SequencerSendTrack",
                                         "SequencerMasterTrack"};
// The master is the last kind, so a kind added before it without an element name here stops the
// build.
static_assert(static_cast<size_t>(SongTrack::Kind::master) + 1 == std::size(trackElements));

// Text without fields gives no column at all, which differs from a column whose fields are empty.
std::optional<NoteColumn> noteColumn(std::string_view text) {
    std::vector<std::string> fields = split(text, ' ');
    if (fields.empty()) return std::nullopt;
    // Missing fields become empty and fields past the fifth are dropped, so "C-4 00" still fills
    // all five.
    fields.resize(5);
    for (std::string& field : fields) field = trimmed(field, ".");
    return NoteColumn{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

template <class Value>
void put(XmlElement parent, std::string_view name, const Value& value) {
    parent.append(name).setText(fmt::format("{}", value));
}

void putLine(XmlElement element, const Line& line) {
    const XmlElement notes = element.append("NoteColumns");
    for (const auto& column : line.ncs) {
        const XmlElement each = notes.append("NoteColumn");
        // An empty column keeps its bare element, so the columns after it stay in their places.
        if (!column) continue;
        put(each, "Note", column->note);
        put(each, "Instrument", column->inst);
        put(each, "Volume", column->vol);
        put(each, "Panning", column->pan);
        put(each, "Delay", column->delay);
    }
    const XmlElement effects = element.append("EffectColumns");
    for (const auto& [command, value] : line.ecs) {
        const XmlElement each = effects.append("EffectColumn");
        put(each, "Number", command);
        put(each, "Value", value);
    }
}

void putPatterns(XmlElement root, const Song& song) {
    const XmlElement pool = root.append("PatternPool").append("Patterns");
    for (const Pattern& pattern : song.patterns) {
        const XmlElement element = pool.append("Pattern");
        put(element, "NumberOfLines", pattern.lines);
        const XmlElement parts = element.append("Tracks");
        for (const PatternTrack& part : pattern.tracks) {
            const XmlElement lines = parts.append("PatternTrack").append("Lines");
            for (const auto& [index, line] : part.lines)
                putLine(lines.append("Line").setAttr("index", std::to_string(index)), line);
        }
    }
    const XmlElement entries = root.append("PatternSequence").append("SequenceEntries");
    for (const SequenceEntry& entry : song.sequence) put(entries.append("SequenceEntry"), "Pattern", entry.pattern);
}

// Describes the instruments in the XML list and returns their audio for the archive. The indexes
// in an entry's path tie it to its sample: the first sample of the first instrument is
// "SampleData/Instrument00/Sample00.wav" when no audio is given.
ArchiveEntries putInstruments(XmlElement list, const Song& song, const RenoiseAudio& given) {
    ArchiveEntries audio;
    for (size_t index = 0; index < song.instruments.size(); ++index) {
        const Instrument& instrument = song.instruments[index];
        const XmlElement element = list.append("Instrument");
        put(element, "Name", instrument.name);
        const XmlElement samples = element.append("SampleGenerator").append("Samples");
        for (size_t sample = 0; sample < instrument.samples.size(); ++sample) {
            put(samples.append("Sample"), "LoopMode", instrument.samples[sample].loopMode);
            // An empty function counts as false, so the default argument of writeRenoiseSong leads
            // to sampleWav.
            auto [extension, bytes] = given ? given(index, sample) : std::pair(std::string("wav"), sampleWav());
            audio.emplace_back(fmt::format("SampleData/Instrument{:02}/Sample{:02}.{}", index, sample, extension),
                               std::move(bytes));
        }
    }
    return audio;
}

}  // namespace

Lines trackerLines(const LineTexts& texts) {
    Lines lines;
    for (const auto& [index, text] : texts) {
        // The added bar guarantees a second half for text that has no effects: "C-4 00" splits
        // into "C-4 00" and an empty part. With a bar already there, the extra part at the end is
        // not read.
        const std::vector<std::string> halves = split(text + "|", '|', EmptyParts::keep);
        Line& line = lines[index];
        // Empty parts are kept so that commas alone can skip columns: ",,,, C-4 00" puts its note
        // in the fifth.
        for (const std::string& column : split(halves[0], ',', EmptyParts::keep))
            line.ncs.push_back(noteColumn(column));
        for (const std::string& effect : split(halves[1], ' '))
            line.ecs.push_back({effect.substr(0, 2), effect.substr(2)});
    }
    return lines;
}

Song trackerSong(const LineTexts& texts, int lines) {
    Song song{.bpm = 120};
    song.instruments.push_back({.name = "Tone", .samples = {SampleInfo{.loopMode = LoopMode::forward}}});
    song.tracks.push_back({.name = "Lead", .columns = {.visible = 4}, .devices = {Device{.type = Device::trackMixer}}});
    song.patterns.push_back({.lines = lines, .tracks = {PatternTrack{.lines = trackerLines(texts)}}});
    song.sequence.emplace_back();
    return song;
}

LineTexts choppedNote(int firstLine, int endLine, int on, int period) {
    LineTexts texts{{firstLine, "C-4 00"}, {endLine, "OFF"}};
    for (int line = firstLine + 1; line < endLine; ++line)
        texts[line] = (line - firstLine) % period < on ? ".. .. 80" : ".. .. 00";
    return texts;
}

Project playedSong(const Song& song) {
    const WorkFolder folder;
    Record rec;
    // The timeline comes before the build, which reads it, and both write to the same record.
    const Timeline laidOut = timeline(song, rec.work);
    Project project;
    project.sourceFormat = DAWFormat::renoise;
    // The loader ignores which sample is asked for and reports the same length, so tests can count
    // on 8000 frames, or one second, for any of them.
    const auto load = [](SampleKey) { return LoadedSample{LoadedSample::Status::ok, sampleRate, 1, sampleRate}; };
    build({project, song, laidOut, rec}, {load, folder.path()});
    return project;
}

// A 16-bit mono frame takes two bytes, hence twice the rate. Equal bytes make each frame 0x1010, a
// constant level that is not silence.
Bytes sampleWav() { return wavFile({sampleRate, 1, 16}, Bytes(2 * sampleRate, 0x10)); }

Path writeRenoiseSong(const Song& song, const Path& path, const RenoiseAudio& given) {
    const XmlDocument document("RenoiseSong");
    const XmlElement root = document.root().setAttr("doc_version", "63");
    const XmlElement globals = root.append("GlobalSongData");
    put(globals, "BeatsPerMin", song.bpm);
    put(globals, "LinesPerBeat", song.lpb);
    put(globals, "TicksPerLine", song.tpl);
    // The instruments are written into the tree here, while their audio waits until the finished
    // document can go into the archive with it.
    const ArchiveEntries audio = putInstruments(root.append("Instruments"), song, given);
    const XmlElement tracks = root.append("Tracks");
    for (const SongTrack& track : song.tracks) {
        const XmlElement element = tracks.append(trackElements[static_cast<size_t>(track.kind)]);
        put(element, "Name", track.name);
        put(element, "NumberOfVisibleNoteColumns", track.columns.visible);
        put(element, "GroupNestingLevel", track.level);
    }
    putPatterns(root, song);
    return writeRenoiseArchive(path, document.serialise(), audio);
}

Path writeRenoiseArchive(const Path& path, std::string_view document, const ArchiveEntries& others) {
    ZipWriter zip(path);
    zip.add("Song.xml", asBytes(document), true);
    for (const auto& [name, bytes] : others) zip.add(name, bytes, false);
    // A ZIP file ends with its directory, so this follows the last entry.
    zip.finish();
    return path;
}

}  // namespace trell
