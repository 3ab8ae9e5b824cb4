// Songs and settings for the tests of the app, and ways to use its widgets.
#pragma once

#include <QComboBox>
#include <QSettings>

#include "app/core/Queue.h"
#include "devices/stock/Schema.h"
#include "pipeline/FormatTable.h"
#include "qtsupport/Driving.h"
#include "support/Plugins.h"
#include "support/Songs.h"
#include "support/TrackerSongs.h"

namespace trellan {

using namespace trell;

// A tracker song with one note and a Delay and a Gain on its track, which converts to a MIDI file.
inline Path writeSongWithDelay(const Path& path) {
    createFolders(path.parent_path());
    return writeRenoiseArchive(path, R"(<?xml version="1.0" encoding="UTF-8"?>
<RenoiseSong doc_version="63"><GlobalSongData><BeatsPerMin>120</BeatsPerMin><LinesPerBeat>4</LinesPerBeat>
<TicksPerLine>12</TicksPerLine></GlobalSongData><Instruments><Instrument><Name>Lead</Name></Instrument></Instruments>
<Tracks><SequencerTrack><Name>Lead</Name><NumberOfVisibleNoteColumns>1</NumberOfVisibleNoteColumns><FilterDevices>
<Devices><TrackMixerDevice><Volume><Value>1</Value></Volume><Panning><Value>0.5</Value></Panning></TrackMixerDevice>
<DelayDevice><IsActive><Value>1</Value></IsActive></DelayDevice></Devices></FilterDevices></SequencerTrack>
<SequencerMasterTrack><Name>Master</Name></SequencerMasterTrack></Tracks><PatternPool><Patterns><Pattern>
<NumberOfLines>16</NumberOfLines><Tracks><PatternTrack><Lines><Line index="0"><NoteColumns><NoteColumn><Note>C-4</Note>
<Instrument>00</Instrument></NoteColumn></NoteColumns></Line><Line index="4"><NoteColumns><NoteColumn><Note>OFF</Note>
</NoteColumn></NoteColumns></Line></Lines></PatternTrack><PatternMasterTrack/></Tracks></Pattern></Patterns>
</PatternPool><PatternSequence><SequenceEntries><SequenceEntry><Pattern>0</Pattern></SequenceEntry></SequenceEntries>
</PatternSequence></RenoiseSong>)");
}

// A DAWproject song whose track "Drums" holds the Audio Unit "Squash" of Acme, then a Compressor and a Limiter. Where
// Acme's "Squash Mk2" is installed in its place, the two effects are the track's second and third; where the missing
// unit is left out, they move up a place.
inline Path writeSongAfterAMissingUnit(const Path& path) {
    Project song;
    const ChannelPtr drums = addTrack(song, "Drums", TrackKind::audio)->channel;
    addAU(*drums, "Squash", "aufx:Sqs1:ACME", PluginRole::audioFX)->vendor = "Acme";
    for (const auto& [name, kind, source] : {std::tuple{"Compressor", "compressor", "live.Compressor2"},
                                             std::tuple{"Limiter", "limiter", "live.Limiter"}}) {
        addPlugin(*drums, name)->stock = StockFX::newStock(kind, source, {});
    }
    const TrackPtr keys = addTrack(song, "Keys");
    addAU(*keys->channel, "Synth One", "aumu:Syn1:ACME")->vendor = "Acme";
    addMidiClip(*keys, 0, 4, {{.time = 0, .duration = 1, .key = 60}});
    const Scratch work;
    const ConversionOptions options;
    formatRow(DAWFormat::dawproject).write({song, path, work.path(), options});
    return path;
}

// The default target once its writer is there, else the one writer that the kit has for sure.
inline DAWFormat writtenTarget() {
    return formatRow(DAWFormat::dawproject).write ? DAWFormat::dawproject : DAWFormat::midi;
}

inline Path writeMidiSong(const Path& path, int notes = 4) {
    createFolders(path.parent_path());
    return writeMidiFile(songOfNotes(notes), path);
}

// Every test starts from the defaults.
class AppTest : public testing::Test {
protected:
    AppTest() { QSettings("Tavrin", "Trellan").clear(); }

    static void waitForState(const Job& job, State state) {
        waitUntil([&] { return job.state.is(state); });
    }
    static void waitForRun(const Queue& queue) {
        waitUntil([&] { return !queue.running(); });
    }

    const Scratch folder;
};

// Picks an item by its text, as a user would.
inline void pick(const QWidget& root, const std::string& id, const std::string& text) {
    auto* picker = qobject_cast<QComboBox*>(shownWidget(root, id));
    if (!picker || !picker->isEnabled()) throw std::runtime_error("cannot pick in " + id);
    const int index = picker->findText(QString::fromStdString(text), Qt::MatchStartsWith);
    if (index < 0) throw std::runtime_error("no " + text + " in " + id);
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
}

inline std::string shownText(const QWidget& root, const std::string& id) {
    const QWidget* widget = shownWidget(root, id);
    if (const auto* picker = qobject_cast<const QComboBox*>(widget)) return picker->currentText().toStdString();
    return widget ? widget->property("text").toString().toStdString() : "";
}

}  // namespace trellan
