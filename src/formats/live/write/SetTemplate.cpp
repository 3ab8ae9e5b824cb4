/*
 * Loads a Live set and splits it into an empty shell to write into and one cleared layout for each
 * kind of track. The constructor does all the checking and emptying, so an object that exists has
 * its track list and the three required layouts. The layouts live in an extra element beside the
 * set, which `save` removes before it writes the document. Saving is thus the last step: layouts
 * fetched earlier or later no longer have a place in the document.
 */
#include "formats/live/write/SetTemplate.h"

#include <fmt/format.h>

#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "files/Gzip.h"
#include "files/Safety.h"
#include "formats/live/write/LiveResources.h"
#include "formats/live/write/SetValues.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::AbletonWriter {
namespace {

// Accepts both the compressed form and plain XML, told apart by the bytes and not the file's
// extension. The limit caps how far a small compressed file may expand.
LoadedFile parseLive(ByteView bytes) {
    LoadedFile file{Gzip::isGzip(bytes) ? XmlDocument::parse(Gzip::decompress(bytes, Limits::inflatedDocumentBytes))
                                        : XmlDocument::parse(bytes),
                    {}};
    file.root = file.doc.root();
    return file;
}

// A default set holds no clips, but a set that stands in for one may: its tracks' clips and envelopes are not the
// song's, and would otherwise be copied into every track.
void clearContent(XmlElement track) {
    // Only the contents go; the containers stay, so that they can be filled again.
    walk(track, [](XmlElement element) {
        const std::string_view name = element.name();
        if (name == "ArrangerAutomation") element.child("Events").removeChildren();
        if (name == "ClipSlot") element.child("ClipSlot/Value").removeChildren();
        if (name == "AutomationEnvelopes") element.child("Envelopes").removeChildren();
        if (name == "TakeLanes") element.child("TakeLanes").removeChildren();
    });
}

}  // namespace

// `file_` is declared before `set_` and so is initialised first; the read uses the member because
// the parameter has been moved from by then.
SetTemplate::SetTemplate(Path file) : file_(std::move(file)), set_(parseLive(readFile(file_))) {
    const XmlElement root = set_.root;
    const std::string where = file_.string();
    if (!root || !root.child("LiveSet")) throw ConversionError("bad Live template " + where);
    liveSet_ = root.child("LiveSet");
    const auto version = root.attr("MinorVersion");
    // The dot matters: "12.0" passes, while "120.1" does not.
    if (!version || !version->starts_with("12."))
        throw ConversionError(fmt::format("unexpected Live template version {}: {}", version.value_or("?"), where));
    tracks_ = liveSet_.child("Tracks");
    if (!tracks_) throw ConversionError("Live template has no Tracks");
    originals_ = root.append("Originals");
    // The first track of each kind becomes its layout and later ones are ignored. The copies have
    // to be made before the list is emptied below.
    for (const XmlElement& track : tracks_.kids()) {
        if (!layouts_.contains(track.name())) layouts_.emplace(std::string(track.name()), originals_.appendCopy(track));
    }
    for (const char* needed : {"MidiTrack", "AudioTrack", "ReturnTrack"}) {
        if (!layouts_.contains(needed))
            throw ConversionError(fmt::format("Live template has no {}: {}", needed, where));
    }
    tracks_.removeChildren();
    for (const auto& [name, layout] : layouts_) clearContent(layout);
    // The main track is not in the track list, so it has no layout and its envelopes are cleared
    // in place.
    liveSet_.child("MainTrack/AutomationEnvelopes/Envelopes").removeChildren();
}

bool SetTemplate::standIn() const { return isStandIn(file_); }

int64_t SetTemplate::firstFreeId() const {
    return parseInteger(liveSet_.value("NextPointeeId").value_or("")).value_or(0);
}

void SetTemplate::save(const Path& out) {
    originals_.remove();
    // Drops the handle to the element just removed.
    originals_ = {};
    const MappedText text = set_.doc.serialiseMapped("\t");
    createFolders(out.parent_path());
    const Path checked = Safety::newOutput(out);
    writeNewFile(checked, Gzip::compress(asBytes(text.view())));
}

}  // namespace trell::AbletonWriter
