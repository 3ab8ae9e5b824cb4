/*
 * Holds one table with a row for each format: its extensions, how to recognise it, its reader, its
 * writer and what that writer can hold. Detection asks the rows for names, sniffers and folder
 * tests, and the converter calls their readers and writers through uniform request types, so
 * neither needs a branch for a single format. The small functions after the table are lookups into
 * it. They return references or views into static storage, which callers may keep. A row without a
 * writer makes its format read-only, and that alone decides it.
 */
#include "pipeline/FormatTable.h"

#include <algorithm>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/stock/DAWprojectDevices.h"
#include "devices/stock/reason/ReasonFX.h"
#include "formats/dawproject/format/Mixer.h"
#include "formats/dawproject/read/DAWprojectReader.h"
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "formats/elektron/ElektronReader.h"
#include "formats/live/read/AbletonReader.h"
#include "formats/live/write/AbletonWriter.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/write/LogicWriter.h"
#include "formats/med/MEDReader.h"
#include "formats/med/MedFile.h"
#include "formats/midi/MIDIFile.h"
#include "formats/mod/ModFile.h"
#include "formats/mod/ModReader.h"
#include "formats/module/ModuleReader.h"
#include "formats/module/Sniff.h"
#include "formats/polyend/PolyendReader.h"
#include "formats/reason/format/Mixer.h"
#include "formats/reason/read/ReasonReader.h"
#include "formats/reason/write/ReasonWriter.h"
#include "formats/renoise/RenoiseReader.h"
#include "model/LiveTaper.h"
#include "model/LogicTaper.h"

namespace trell {
namespace {

// Detection reads as much as the longest row wants, 66,620 bytes for mod, and then cuts the view
// for each row. The sniffers of xm, it, s3m and med therefore see no more than these first 1,084
// bytes, and must cope with fewer.
constexpr int64_t headerBytes = 1084;
// A module without a tag is known by its name and the samples after its header.
constexpr int64_t modHeaderBytes = 66'620;

// The format is a template argument so that each row gets a plain function of the shape that its
// sniffer field takes. The file's name is ignored: these formats are told by content alone.
template <DAWFormat kind>
bool isModule(ByteView start, std::string_view) {
    // The sniffer answers with the format's name as text, so what it returns and the format's raw
    // value must stay spelled alike, or the row stops recognising its files.
    return TrackerSong::sniff(start) == rawValue(kind);
}

// For writers that have some place for any effect, used by the logic and ableton rows. The
// dawproject and reason rows ask their own device tables instead.
bool writesAnyEffect(const Plugin&, const Track&) { return true; }

}  // namespace

// Built at the first call and kept until the program ends; the language makes that first call safe
// when several threads arrive together. The initialisers name fields, which must follow the order
// of their declaration, and a field that a row leaves out keeps its default. The order of the rows
// matters too: detection takes the first that matches, and targets() lists the writable formats in
// this order.
std::span<const FormatRow> formatTable() {
    static const FormatRow rows[] = {
        {
            .format = DAWFormat::logic,
            .extensions = {"logicx"},
            .read = [](const ReadRequest& request) { return LogicReader::read(request.input); },
            .write =
                [](const WriteRequest& request) {
                    // The two Logic options are copied into the writer's own option type here, so
                    // a new one reaches the writer only if it is added to this list.
                    return LogicWriter::write(
                        request.song, request.output, request.workDir,
                        {.sampler = request.options.logicSampler, .drumTracks = request.options.logicDrumTracks});
                },
            .makesFolders = true,
            .holds =
                WriterHolds{
                    .format = DAWFormat::logic,
                    .faderMax = LogicTaper::topGain(),
                    .gainDeviceDb = 50,
                    .controllerLanes = true,
                    .songKey = true,
                    .volumeLanes = true,
                    .effectLanes = EffectLanesHeld::all,
                    .writesEffect = writesAnyEffect,
                    .noteEffects = true,
                    .clipTransposition = true,
                    .trackDelay = TrackDelayHeld::instrumentTracks,
                    .installedPlugins = true,
                    .noLauncherClips = "the converter does not write Logic Pro's Live Loops yet",
                    .noSendsOnly = "the converter does not write Logic Pro's No Output yet",
                    .noTrackDelay = "Logic Pro has a track delay on instrument tracks only",
                },
        },
        {
            .format = DAWFormat::dawproject,
            .extensions = {"dawproject"},
            .read = [](const ReadRequest& request) { return DAWprojectReader::read(request.input, request.workDir); },
            .write =
                [](const WriteRequest& request) {
                    const ConversionOptions& options = request.options;
                    // The three DAWproject options are handed on together.
                    // ConversionOptions::defaultsFor sets all of them on for bitwig and off for
                    // kestel, and this call passes whatever the caller finally chose.
                    return DAWprojectWriter::write(request.song, request.output, request.workDir,
                                                   {.preferVST3 = options.preferVST3,
                                                    .samplerAudio = options.samplerAudio,
                                                    .clipLanesOnTrack = options.clipLanesOnTrack});
                },
            .holds =
                WriterHolds{
                    .format = DAWFormat::dawproject,
                    .faderMax = DAWproject::faderTop,
                    .controllerLanes = true,
                    .volumeLanes = true,
                    .effectLanes = EffectLanesHeld::mainParameters,
                    .writesEffect = [](const Plugin& effect, const Track&) { return StockFX::dpDescribes(effect); },
                    .reportsLeftOutEffects = true,
                    .launcherClips = true,
                    .extensionRecords = true,
                },
        },
        {
            .format = DAWFormat::ableton,
            .extensions = {"als"},
            .read = [](const ReadRequest& request) { return AbletonReader::read(request.input); },
            .write =
                [](const WriteRequest& request) {
                    // Of the options only the one for drum tracks is for this writer, and unlike
                    // the Logic, DAWproject and Reason writers it is given no work folder.
                    return AbletonWriter::write(request.song, request.output, std::nullopt,
                                                request.options.liveDrumTracks);
                },
            .makesFolders = true,
            .holds =
                WriterHolds{
                    .format = DAWFormat::ableton,
                    .faderMax = LiveTaper::volumeTop,
                    .gainDeviceDb = 35,
                    .controllerLanes = true,
                    .volumeLanes = true,
                    .effectLanes = EffectLanesHeld::all,
                    .writesEffect = writesAnyEffect,
                    .noteEffects = true,
                    .launcherClips = true,
                    .sceneTempo = true,
                    .clipTransposition = true,
                    .noteChance = true,
                    .deactivatedNotes = true,
                    .grooves = true,
                    .warpModes = true,
                    .launchSettings = true,
                    .midiFromTracks = true,
                    .audioFromTracks = true,
                    .liveDeviceSettings = true,
                    .sendsOnly = true,
                    .sideChains = true,
                    .trackDelay = TrackDelayHeld::everyTrack,
                    .installedPlugins = true,
                    .vst3MidiEffects = true,
                    .delayMixLowersDry = true,
                },
        },
        {
            .format = DAWFormat::midi,
            .extensions = {"mid", "midi"},
            .read = [](const ReadRequest& request) { return MIDIFile::read(request.input); },
            .write = [](const WriteRequest& request) { return MIDIFile::write(request.song, request.output); },
            .holds =
                WriterHolds{
                    .format = DAWFormat::midi,
                    .notesOnly = true,
                    .controllerLanes = true,
                    .trackBendRange = true,
                    .songKey = true,
                },
        },
        {
            .format = DAWFormat::elektron,
            .extensions = {"dn2prj", "dt2prj"},
            .read = [](const ReadRequest& request) { return ElektronReader::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::reason,
            .extensions = {"reason"},
            .read = [](const ReadRequest& request) { return ReasonReader::read(request.input, request.workDir); },
            .write =
                [](const WriteRequest& request) {
                    // This writer takes no options, but it gets the work folder, where the media
                    // of the song may lie.
                    return ReasonWriter::write(request.song, request.output, request.workDir);
                },
            .holds =
                WriterHolds{
                    .format = DAWFormat::reason,
                    .faderMax = Reason::faderTopGain(),
                    // The Gain Tool's top to a tenth of a decibel, as Reason shows it: 18.1, where the tool itself
                    // holds 18.06 and sets a gain of 18.1 to that.
                    .gainDeviceDb = roundHalfAway(ReasonFX::gainMaxDB * 10) / 10,
                    .controllerLanes = true,
                    .volumeLanes = true,
                    // Reason has no mixer channel for a group to hold its effects.
                    .writesEffect =
                        [](const Plugin& effect, const Track& track) {
                            // The group test comes first, so an effect on a group is turned down
                            // even if Reason has a device for it. On other tracks the answer is
                            // whether a device is found.
                            return track.kind != TrackKind::group && ReasonFX::device(effect).has_value();
                        },
                    .reportsLeftOutEffects = true,
                    .noteEffects = true,
                    .noteEffectsNeedInstrumentDevice = true,
                    .clipTransposition = true,
                    .bareTrackInstrument = "an ID8",
                },
        },
        {
            .format = DAWFormat::renoise,
            .extensions = {"xrns"},
            .read = [](const ReadRequest& request) { return RenoiseReader::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::xm,
            .extensions = {"xm"},
            .sniff = isModule<DAWFormat::xm>,
            .sniffBytes = headerBytes,
            .read = [](const ReadRequest& request) { return TrackerSong::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::it,
            .extensions = {"it"},
            .sniff = isModule<DAWFormat::it>,
            .sniffBytes = headerBytes,
            .read = [](const ReadRequest& request) { return TrackerSong::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::s3m,
            .extensions = {"s3m"},
            .sniff = isModule<DAWFormat::s3m>,
            .sniffBytes = headerBytes,
            .read = [](const ReadRequest& request) { return TrackerSong::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::med,
            .extensions = {"med", "mmd0", "mmd1", "mmd2", "mmd3"},
            .sniff = [](ByteView start, std::string_view) { return !MEDReader::signature(start).empty(); },
            .sniffBytes = headerBytes,
            .read = [](const ReadRequest& request) { return MEDReader::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::mod,
            .extensions = {"mod"},
            .sniff = ModReader::sniff,
            .sniffBytes = modHeaderBytes,
            // Many formats are named .mod.
            .nameIsEnough = false,
            .read = [](const ReadRequest& request) { return ModReader::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::polyend,
            .extensions = {},  // a folder, known by what it holds
            .projectFolder = PolyendReader::projectFolder,
            .read = [](const ReadRequest& request) { return PolyendReader::read(request.input, request.workDir); },
        },
    };
    // A format added to the enum without a row stops the build here. Only the number is compared,
    // so each format must have exactly one row; formatRow depends on that.
    static_assert(std::size(rows) == allCases<DAWFormat>().size());
    return rows;
}

// The search result is used without a test for the end of the table, which is sound as long as
// every format has its row.
const FormatRow& formatRow(DAWFormat format) { return *std::ranges::find(formatTable(), format, &FormatRow::format); }

const WriterHolds& writerHolds(DAWFormat format) {
    // A format that is not written holds nothing.
    static const std::vector<WriterHolds> nothing = [] {
        // One record for each format, not one shared by all, so that the record returned for a
        // read-only format still names that format. Its other fields keep their defaults.
        std::vector<WriterHolds> records;
        for (const DAWFormat each : allCases<DAWFormat>()) records.push_back({.format = each});
        return records;
    }();
    const FormatRow& row = formatRow(format);
    // The format's value serves as the index, so the enum must count up from zero in the order of
    // allCases. A value past the end makes at() throw.
    return row.holds ? *row.holds : nothing.at(static_cast<size_t>(format));
}

// The writer field is the single sign of a writable format. The converter tests this before it
// makes anything, since calling an empty writer is not possible.
bool isWritable(DAWFormat format) { return formatRow(format).write != nullptr; }

// The first extension listed is the one given, without a dot: "mid" for midi and "med" for med.
// Reordering a row's list therefore changes the answer. A folder format such as polyend has none
// and gives an empty string.
std::string fileExtension(DAWFormat format) {
    const std::vector<std::string_view>& extensions = formatRow(format).extensions;
    return extensions.empty() ? "" : std::string(extensions.front());
}

std::span<const DAWFormat> DAWFormats::targets() {
    // Collected once from the rows that have a writer, in table order: logic, dawproject, ableton,
    // midi, reason. The list is static because the span that is returned only points into it.
    static const std::vector<DAWFormat> writable = [] {
        std::vector<DAWFormat> found;
        for (const FormatRow& row : formatTable()) {
            if (row.write) found.push_back(row.format);
        }
        return found;
    }();
    return writable;
}

std::string DAWFormats::importList() {
    // The order in which the app names what it writes.
    constexpr std::array writtenFirst{dawproject, midi, ableton, logic, reason};
    std::vector<std::string> written;
    std::vector<std::string> onlyRead;
    // The written formats follow the hand-made order above, not that of the table. A format that
    // gains a writer must be added to that order too: the loop below takes only those without one,
    // so it would otherwise be named in neither half.
    for (const DAWFormat format : writtenFirst) {
        if (isWritable(format)) written.push_back(displayName(format));
    }
    // These follow the order of the enum, so a new read-only format appears by itself.
    for (const DAWFormat format : allCases<DAWFormat>()) {
        if (!isWritable(format)) onlyRead.push_back(importLabel(format));
    }
    // Gives one line of the shape "A, B; read only: C, D".
    return join(written, ", ") + "; read only: " + join(onlyRead, ", ");
}

}  // namespace trell
