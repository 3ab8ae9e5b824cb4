// The run of a Reason read: the song file, then the stages that each take what the ones before them made.
#include "formats/reason/read/ReasonReader.h"

#include "base/ConversionError.h"
#include "formats/reason/format/Container.h"
#include "formats/reason/read/Devices.h"
#include "formats/reason/read/Mixer.h"
#include "formats/reason/read/Recordings.h"
#include "formats/reason/read/Report.h"
#include "formats/reason/read/Tempo.h"
#include "formats/reason/read/Tracks.h"
#include "formats/reason/read/Wiring.h"
#include "model/DAWFormat.h"
#include "platform/FileSystem.h"

namespace trell::ReasonReader {

namespace {

// Older formats are listed so that a refusal can name the program that saved the song; an unlisted
// tag is shown as it stands.
constexpr std::pair<std::string_view, std::string_view> bodyVersions[] = {
    {"RSN600", "Reason 6"},       {"RSN650", "Reason 6.5"}, {"RSN700", "Reason 7"},
    {"RSN800", "Reason 8"},       {"RS9000", "Reason 9"},   {"RS1000", "Reason 10 / 11"},
    {"RS1100", "Reason 10 / 11"}, {"RS1250", "Reason 12"},  {"RS1300", "Reason 13 / 14"},
};
constexpr std::string_view readableBodies[] = {"RS1250", "RS1300"};

// The song's file, its container and its song tree, which views the body; refused unless the format is readable.
struct SongFile {
    // Members are set up in the order they are declared, and each of these reads one before it:
    // the container needs the bytes, the body the container, the tag the body. Moving a field
    // would read one not yet made. The tag takes at most 6 bytes, so a shorter body is not
    // overrun.
    explicit SongFile(const Path& path)
        : bytes(readFile(path)),
          container(bytes),
          body(songBody(container)),
          tag(fromLatin1(asText(ByteView(body).first(std::min<size_t>(6, body.size()))))),
          version(lookUp(bodyVersions, tag).value_or(tag)) {
        // Tested before the tree is read, so an unreadable format is refused by its version and
        // not for a missing tree.
        if (!contains(readableBodies, tag)) {
            throw ConversionError::refusal(fileName(path) + " was saved by " + version +
                                               ", whose song format is not readable here. Open it in Reason 12 or "
                                               "later, save it, and convert that file.",
                                           "ReasonReader-699");
        }
        const std::optional<int64_t> start = findBytes(body, "CAT ");
        const Chunks top = start ? readChunks(body, *start) : Chunks{};
        const Chunk* song = firstGroup(top, "RS10");
        if (!song) throw ConversionError::refusal("Reason song: no RS10 song tree", "ReasonReader-702");
        // Copied out because `top` ends with the constructor; the bytes it views live on in
        // `body`.
        tree = song->kids;
    }
    // A copy would hold views into the bytes of the object it was copied from, so copying is ruled
    // out.
    SongFile(const SongFile&) = delete;
    SongFile& operator=(const SongFile&) = delete;

    Bytes bytes;
    Container container;  // views `bytes`
    Bytes body;
    std::string tag;  // the body's format
    std::string version;
    Chunks tree;  // views `body`
};

}  // namespace

Project read(const Path& path, const Path& workDir) {
    // Kept until the end of the read, since the wiring and the recordings go on using its bytes
    // and container.
    const SongFile file(path);
    Project song;
    song.name = fileStem(path);
    song.sourceFormat = DAWFormat::reason;
    song.sourceApp = file.version;
    const std::optional<int64_t> songEnd = readTempoAndMeter(file.tree, song);
    Wiring wiring = wire(file.tree);
    const Sequencer sequencer = collectSequencer(firstList(file.tree, "SQCT"));
    // Must run before the returns and tracks are built, as their effects look at the mark when a
    // closed filter is judged.
    markAutomated(wiring.rack, sequencer);
    const AutoLane* tempoLane = readTempoLane(sequencer, songEnd, song);
    Returns returns = readMasterAndReturns(wiring, song);
    RecordingFiles recordings(file.container, workDir);
    SongTracks tracks = buildTracks(sequencer, wiring, returns, recordings, song);
    // Needs the channels that buildTracks handed to tracks, and the levels already set on them.
    const int deviceLanes = readMixerAutomation(sequencer, wiring, tracks.channels, tempoLane, songEnd, song);
    // Moves `top` and the returns away; the lines below use only the other fields of `tracks`.
    placeTracks(std::move(tracks.top), std::move(returns), song);
    reportUnplayedLoops(wiring.rack, tracks.played, song);
    report(file.tag, wiring.rack, sequencer, {deviceLanes, tracks.unknownControllers, tracks.withoutNotes}, song);
    return song;
}

}  // namespace trell::ReasonReader
