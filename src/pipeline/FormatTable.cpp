#include "pipeline/FormatTable.h"

#include <algorithm>

#include "formats/midi/MIDIFile.h"
#include "formats/reason/read/ReasonReader.h"
#include "formats/reason/write/ReasonWriter.h"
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
