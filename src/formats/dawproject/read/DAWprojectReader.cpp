// The run of a DAWproject read: the document's transport, structure and time line, each stage taking what the ones
// before it made, then the archive's extension records and the passes that restore from them.
#include "formats/dawproject/read/DAWprojectReader.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Text.h"
#include "formats/dawproject/read/Restore.h"
#include "model/DAWFormat.h"
#include "platform/XmlRoot.h"

namespace trell::DAWprojectReader {

namespace {

// The song takes its name from the input file, not from the document.
void readApplication(XmlElement root, const Path& input, Project& song) {
    song.name = fileStem(input);
    song.sourceFormat = DAWFormat::dawproject;
    if (const XmlElement application = root.child("Application")) {
        // Trimming removes the space that is left when the name or the version is missing.
        song.sourceApp = trimmed(
            fmt::format("{} {}", application.attr("name").value_or(""), application.attr("version").value_or("")),
            " \t");
    }
}

// Counted after the scenes, so that the losses in launcher clips are told too.
void reportLosses(const TimelineLosses& losses, int64_t unreadableStates, Project& song) {
    if (losses.lostLanes > 0) {
        song.lost.push_back(fmt::format("{} on unsupported targets (unknown parameters or expressions)",
                                        counted(losses.lostLanes, "automation lane")));
    }
    if (losses.clipLanes > 0) song.lost.push_back(counted(losses.clipLanes, "automation lane") + " inside clips");
    if (losses.expressiveNotes > 0) {
        song.lost.push_back(fmt::format("the expression lanes inside {} (pitch, pressure, timbre and the like of "
                                        "single notes): the notes play without them",
                                        counted(losses.expressiveNotes, "note")));
    }
    if (losses.videoClips > 0) {
        std::string files;
        // The first file follows a colon and the later ones a comma, as in ": a.mov, b.mov";
        // without files the sentence simply ends.
        for (const std::string& file : losses.videoFiles) files += (files.empty() ? ": " : ", ") + file;
        song.lost.push_back(fmt::format("{} and {}{}", counted(losses.videoClips, "video clip"),
                                        agreeing(losses.videoClips, "its video", "their videos"), files));
    }
    if (losses.mutedClips > 0) {
        song.warnings.push_back(fmt::format("{} read as {}", counted(losses.mutedClips, "disabled clip"),
                                            agreeing(losses.mutedClips, "a muted clip", "muted clips")));
    }
    if (unreadableStates > 0) {
        song.warnings.push_back(fmt::format("{} missing from the archive or unreadable: {} at {} defaults",
                                            counted(unreadableStates, "plug-in state"),
                                            agreeing(unreadableStates, "that plug-in opens", "those plug-ins open"),
                                            agreeing(unreadableStates, "its", "their")));
    }
    if (losses.unknownTrackAudio > 0) {
        song.warnings.push_back(counted(losses.unknownTrackAudio, "audio clip") + " on an unknown track skipped");
    }
    if (losses.unknownTrackSlots > 0) {
        song.warnings.push_back(counted(losses.unknownTrackSlots, "launcher clip") + " on an unknown track skipped");
    }
    if (losses.hiddenSlotClips > 0) {
        song.warnings.push_back(
            fmt::format("{} left out: a launcher slot holds one clip here, so only the last clip of a slot is kept",
                        counted(losses.hiddenSlotClips, "launcher clip")));
    }
}

// The records this system's writer stored, and any other JSON extension beside them, into the song's records.
void readExtensions(const ZipReader& zip, Project& song) {
    std::vector<std::string> names = zip.names();
    // Sorted, so that the order of the warnings depends on the names and not on the archive's own
    // order.
    std::ranges::sort(names);
    for (const std::string& name : names) {
        // Exactly one slash keeps to files directly in the folder: "extensions/drum_pads.json"
        // passes, while one inside "extensions/au_twins/" does not.
        if (!name.starts_with("extensions/") || !name.ends_with(".json") || std::ranges::count(name, '/') != 1)
            continue;
        // Cuts off "extensions/", 11 characters, and ".json", 5 characters: the 25 of
        // "extensions/drum_pads.json" leave the 9 of "drum_pads".
        const std::string key = name.substr(11, name.size() - 11 - 5);
        try {
            const DecodedBytes bytes = zip.read(name, Limits::inflatedDocumentBytes);
            // The right side is evaluated first, so when reading or parsing throws, no empty
            // record is left under the key. One bad record costs a warning and not the whole read.
            song.ext[key] = ExtValue::parse(asText(bytes));
        } catch (const std::exception&) {
            song.warnings.push_back(name + ": not a readable extension (JSON without floats), ignored");
        }
    }
}

}  // namespace

// Failures in the archive or in "project.xml" are not caught here and end the read, unlike a
// broken extension or plug-in state, which only adds a warning. The archive stays open to the end,
// because the media, the plug-in states and the twins are still read from it after the document
// has been parsed.
Project read(const Path& input, const Path& workDir) {
    const ZipReader zip(input);
    XmlDocument document = XmlDocument::parse(zip.read("project.xml", Limits::inflatedDocumentBytes));
    const XmlElement root = requireRoot(document.root(), "Project", "DAWproject document", "DAWprojectReader-10");
    if (!root) throw ConversionError("empty project.xml", "DAWprojectReader-9");
    Project song;
    ArchiveMedia media(zip, workDir);
    // Has to come before the structure, as native devices copy `sourceApp` from the song while
    // they are read.
    readApplication(root, input, song);
    // The markers and the time line both need what this returns, the markers its tempo.
    const Transport transport = readTransport(root, song);
    readMarkers(root, transport.tempo, song);
    // The time line and several restore passes find tracks through `trackById`, so the tracks must
    // exist before them.
    const Structure structure = readStructure(root, zip, media, song);
    const Timeline timeline = readTimeline(root, transport, structure, media, song);
    reportLosses(timeline.losses, structure.unreadableStates, song);

    // The restore passes take their records from `song.ext`, which is filled here; run earlier,
    // they would find none. They also need the tracks, lanes and sends already in place, since the
    // records refer to them by the document's ids.
    readExtensions(zip, song);
    restoreLaneOriginals(song, timeline.laneIDs, structure.trackById);
    restoreSendRoutes(song, structure.sendIDs, structure.trackById);
    restoreTwins(song, zip);
    restoreStock(song);
    restoreExternal(song);
    restoreSamplerAudio(song, structure.trackById);
    restoreDrumPads(song, structure.trackById);
    return song;
}

}  // namespace trell::DAWprojectReader
