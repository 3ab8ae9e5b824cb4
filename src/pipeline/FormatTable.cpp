#include "pipeline/FormatTable.h"

#include <algorithm>

#include "formats/dawproject/read/DAWprojectReader.h"
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "formats/midi/MIDIFile.h"
#include "formats/renoise/RenoiseReader.h"

namespace trell {

std::span<const FormatRow> formatTable() {
    static const FormatRow rows[] = {
        {
            .format = DAWFormat::logic,
            .extensions = {"logicx"},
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
        },
        {
            .format = DAWFormat::reason,
            .extensions = {"reason"},
        },
        {
            .format = DAWFormat::renoise,
            .extensions = {"xrns"},
            .read = [](const ReadRequest& request) { return RenoiseReader::read(request.input, request.workDir); },
        },
        {
            .format = DAWFormat::mod,
            .extensions = {"mod"},
        },
        {
            .format = DAWFormat::med,
            .extensions = {"med", "mmd0", "mmd1", "mmd2", "mmd3"},
        },
        {
            .format = DAWFormat::xm,
            .extensions = {"xm"},
        },
        {
            .format = DAWFormat::it,
            .extensions = {"it"},
        },
        {
            .format = DAWFormat::s3m,
            .extensions = {"s3m"},
        },
        {
            .format = DAWFormat::polyend, .extensions = {},  // a folder, known by what it holds
        },
    };
    static_assert(std::size(rows) == allCases<DAWFormat>().size());
    return rows;
}

const FormatRow& formatRow(DAWFormat format) { return *std::ranges::find(formatTable(), format, &FormatRow::format); }

}  // namespace trell
