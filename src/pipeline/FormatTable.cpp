#include "pipeline/FormatTable.h"

#include <algorithm>

#include "formats/elektron/ElektronReader.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/write/LogicWriter.h"
#include "formats/midi/MIDIFile.h"
#include "formats/polyend/PolyendReader.h"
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
                    return LogicWriter::write(request.song, request.output, request.workDir);
                },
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
            .read = [](const ReadRequest& request) { return ElektronReader::read(request.input, request.workDir); },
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
