#include "pipeline/FormatTable.h"

#include <algorithm>

#include "formats/dawproject/read/DAWprojectReader.h"
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "formats/elektron/ElektronReader.h"
#include "formats/live/read/AbletonReader.h"
#include "formats/live/write/AbletonWriter.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/write/LogicWriter.h"
#include "formats/med/MEDReader.h"
#include "formats/midi/MIDIFile.h"
#include "formats/mod/ModReader.h"
#include "formats/module/ModuleReader.h"
#include "formats/polyend/PolyendReader.h"
#include "formats/reason/read/ReasonReader.h"
#include "formats/reason/write/ReasonWriter.h"
#include "formats/renoise/RenoiseReader.h"

namespace trell {

std::span<const FormatRow> formatTable() {
    static const FormatRow rows[] = {
        {
            .format = DAWFormat::logic,
            .extensions = {"logicx"},
            .read = [](const ReadRequest& request) { return LogicReader::read(request.input); },
            .write =
                [](const WriteRequest& request) {
                    return LogicWriter::write(
                        request.song, request.output, request.workDir,
                        {.sampler = request.options.logicSampler, .drumTracks = request.options.logicDrumTracks});
                },
            .makesFolders = true,
        },
        {
            .format = DAWFormat::dawproject,
            .extensions = {"dawproject"},
            .read = [](const ReadRequest& request) { return DAWprojectReader::read(request.input, request.workDir); },
            .write =
                [](const WriteRequest& request) {
                    const ConversionOptions& options = request.options;
                    return DAWprojectWriter::write(request.song, request.output, request.workDir,
                                                   {.preferVST3 = options.preferVST3,
                                                    .samplerAudio = options.samplerAudio,
                                                    .clipLanesOnTrack = options.clipLanesOnTrack});
                },
        },
        {
            .format = DAWFormat::ableton,
            .extensions = {"als"},
            .read = [](const ReadRequest& request) { return AbletonReader::read(request.input); },
            .write =
                [](const WriteRequest& request) {
                    return AbletonWriter::write(request.song, request.output, std::nullopt,
                                                request.options.liveDrumTracks);
                },
            .makesFolders = true,
        },
        {
            .format = DAWFormat::midi,
            .extensions = {"mid", "midi"},
            .read = [](const ReadRequest& request) { return MIDIFile::read(request.input); },
            .write = [](const WriteRequest& request) { return MIDIFile::write(request.song, request.output); },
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
                    return ReasonWriter::write(request.song, request.output, request.workDir);
                },
        },
        {
            .format = DAWFormat::renoise,
            .extensions = {"xrns"},
            .read = [](const ReadRequest& request) { return RenoiseReader::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::mod,
            .extensions = {"mod"},
            .read = [](const ReadRequest& request) { return ModReader::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::med,
            .extensions = {"med", "mmd0", "mmd1", "mmd2", "mmd3"},
            .read = [](const ReadRequest& request) { return MEDReader::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::xm,
            .extensions = {"xm"},
            .read = [](const ReadRequest& request) { return TrackerSong::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::it,
            .extensions = {"it"},
            .read = [](const ReadRequest& request) { return TrackerSong::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::s3m,
            .extensions = {"s3m"},
            .read = [](const ReadRequest& request) { return TrackerSong::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::polyend,
            .extensions = {},  // a folder, known by what it holds
            .read = [](const ReadRequest& request) { return PolyendReader::read(request.input, request.workDir); },
        },
    };
    static_assert(std::size(rows) == allCases<DAWFormat>().size());
    return rows;
}

const FormatRow& formatRow(DAWFormat format) { return *std::ranges::find(formatTable(), format, &FormatRow::format); }

}  // namespace trell
