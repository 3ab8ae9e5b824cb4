#include "Benchmark.h"
#include "formats/live/LiveSetXml.h"

namespace trell {
namespace {

using namespace LiveSetXml;

// A set of about 20 MB of XML: many tracks with devices, automation and clips full of notes.
std::string largeSet() {
    SetXml set;
    for (int index = 0; index < 160; ++index) {
        TrackXml track{.id = std::to_string(index + 1), .name = fmt::format("Track {}", index + 1)};
        track.mixer = param("Volume", "0.8", 1000 + index) + param("Pan", "0") + param("Speaker", "true");
        std::string ramp;
        for (int point = 0; point < 64; ++point) ramp += floatEvent(point * 2, 0.5 + 0.005 * point);
        track.envelopes = envelope(1000 + index, ramp);
        std::string bands;
        for (int band = 0; band < 8; ++band) {
            bands += fmt::format("<Bands.{0}><ParameterA>{1}</ParameterA></Bands.{0}>", band,
                                 param("Mode", "3") + param("Freq", "1000") + param("Gain", "2") + param("Q", "1"));
        }
        track.devices = "<Eq8>" + param("On", "true") + bands + "</Eq8><Reverb>" + param("On", "true") +
                        param("DecayTime", "2000") + param("RoomSize", "50") + "</Reverb>";
        std::string clips;
        for (int clip = 0; clip < 16; ++clip) {
            std::string notes;
            for (int note = 0; note < 100; ++note) notes += midiNote(note * 0.25, 0.25, 64 + note % 60);
            clips += midiClip(loop(0, 32, 0, false), notes,
                              setting("CurrentStart", std::to_string(clip * 32)) +
                                  setting("CurrentEnd", std::to_string(clip * 32 + 32)));
        }
        track.sequencer = arrangement(clips);
        set.tracks.push_back(std::move(track));
    }
    return set.xml();
}

const Benchmark live("live", [] {
    const Scratch folder;
    const std::string xml = largeSet();
    const Path set = folder.write("Large.als", Gzip::compress(asBytes(xml)));
    const Path midi = folder / "Large.mid";
    const double megabytes = static_cast<double>(xml.size()) / (1 << 20);

    const ProgramResult ours = bestConversion(set, midi);
    const ProgramResult theirs = bestRun({"xmllint", "--noout", "--huge", set.string()});
    reportAtMost(fmt::format("Live set of {:.0f} MB of XML to MIDI: time against xmllint", megabytes),
                 ours.seconds / theirs.seconds, 0.5);
    reportAtMost("its peak memory in MB", ours.peakMegabytes, 6 * megabytes + 30);
});

}  // namespace
}  // namespace trell
