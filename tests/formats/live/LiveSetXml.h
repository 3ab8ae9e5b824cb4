// Small Live sets as text, for the reader's tests. Each builder gives the XML of one element.
#pragma once

#include <fmt/core.h>

#include <string>

#include "files/Gzip.h"
#include "formats/live/read/AbletonReader.h"
#include "support/Scratch.h"

namespace trell::LiveSetXml {

// A parameter with a manual value and an automation target.
inline std::string param(std::string_view name, std::string_view value, int target = 0) {
    // The name fills both tags through {0}, so they can't differ: param("Tempo", "120", 90) gives
    // a Tempo element with the manual value 120 and the automation target 90.
    return fmt::format(R"(<{0}><Manual Value="{1}"/><AutomationTarget Id="{2}"/></{0}>)", name, value, target);
}

// Nothing is escaped here or in the other builders, so an ampersand, a quote or an angle bracket
// in an argument ends up in the XML as it is.
inline std::string setting(std::string_view name, std::string_view value) {
    return fmt::format(R"(<{} Value="{}"/>)", name, value);
}

// The target has to equal the id given to param() for the parameter that moves, such as 90 for the
// set's default tempo. The events are floatEvent() texts joined together.
inline std::string envelope(int target, std::string_view events) {
    return fmt::format(R"(<AutomationEnvelope><EnvelopeTarget><PointeeId Value="{}"/></EnvelopeTarget>)"
                       R"(<Automation><Events>{}</Events></Automation></AutomationEnvelope>)",
                       target, events);
}

inline std::string floatEvent(double time, double value) {
    return fmt::format(R"(<FloatEvent Time="{}" Value="{}"/>)", time, value);
}

// Tests fill this with designated initialisers, which must follow the order of the fields. Every
// track has the id 1 unless told otherwise, so a set of several tracks gives each its own.
struct TrackXml {
    std::string element = "MidiTrack";
    std::string id = "1";
    std::string name = "Track";
    std::string group = "-1";
    // The text goes into the Mixer element as it is. A test can therefore close that element, add
    // a routing beside it in the device chain and open it again for the closing tag that xml()
    // writes.
    std::string mixer = param("Volume", "1") + param("Pan", "0") + param("Speaker", "true");
    std::string devices;
    std::string sequencer;
    std::string envelopes;
    // Children of the track element itself, such as a TrackDelay or TakeLanes.
    std::string extra;

    std::string xml() const {
        // The numbers matter: the element's name is used twice, and extra, the last argument, is
        // written before the envelopes.
        return fmt::format(R"(<{0} Id="{1}"><Name><EffectiveName Value="{2}"/><UserName Value=""/></Name>)"
                           R"(<TrackGroupId Value="{3}"/>{8}<AutomationEnvelopes><Envelopes>{7}</Envelopes>)"
                           R"(</AutomationEnvelopes><DeviceChain><Mixer>{4}</Mixer><DeviceChain><Devices>{5})"
                           R"(</Devices></DeviceChain><MainSequencer>{6}</MainSequencer></DeviceChain></{0}>)",
                           element, id, name, group, mixer, devices, sequencer, envelopes, extra);
    }
};

struct SetXml {
    std::vector<TrackXml> tracks;
    // The targets 90 to 92 are fixed so that mainEnvelopes can point at them. A parameter added to
    // this mixer needs another id, as 93 for the groove amount.
    std::string mainMixer = param("Tempo", "120", 90) + param("TimeSignature", "201", 91) + param("Volume", "1", 92);
    std::string mainEnvelopes;
    std::string mainDevices;
    std::string rest;  // further children of the set

    std::string xml() const {
        std::string list;
        for (const TrackXml& track : tracks) list += track.xml();
        // The arguments follow the places in the text, not the order of the fields: envelopes come
        // before the mixer.
        return fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?><Ableton Creator="Ableton Live 12.1"><LiveSet>)"
                           R"(<Tracks>{}</Tracks><MainTrack><AutomationEnvelopes><Envelopes>{}</Envelopes>)"
                           R"(</AutomationEnvelopes><DeviceChain><Mixer>{}</Mixer><DeviceChain><Devices>{}</Devices>)"
                           R"(</DeviceChain></DeviceChain></MainTrack>{}</LiveSet></Ableton>)",
                           list, mainEnvelopes, mainMixer, mainDevices, rest);
    }
};

// Gzip-compressed, as Live saves it.
inline Project readSet(const Scratch& folder, const SetXml& set, const std::string& name = "Song.als") {
    // The name may hold folders, as in "Set/Song.als", which places the set among the samples it
    // refers to.
    return AbletonReader::read(folder.write(name, Gzip::compress(asBytes(set.xml()))));
}

// The note carries no key: that comes from the KeyTrack around it.
inline std::string midiNote(double time, double duration, int velocity = 100) {
    return fmt::format(R"(<MidiNoteEvent Time="{}" Duration="{}" Velocity="{}"/>)", time, duration, velocity);
}

// All the notes share key 60. For a chord, insert further KeyTrack elements before the closing
// KeyTracks tag.
inline std::string midiClip(std::string_view loop, std::string_view notes, std::string_view extra = "") {
    return fmt::format(R"(<MidiClip><Name Value="Clip"/>{}<Loop>{}</Loop><Notes><KeyTracks><KeyTrack>)"
                       R"(<MidiKey Value="60"/><Notes>{}</Notes></KeyTrack></KeyTracks></Notes></MidiClip>)",
                       extra, loop, notes);
}

// The start marker is counted from the loop's start, not from the clip's: loop(4, 8, -4, true)
// starts at 0 and then repeats 4 to 8.
inline std::string loop(double start, double end, double relative, bool on) {
    return setting("LoopStart", fmt::format("{}", start)) + setting("LoopEnd", fmt::format("{}", end)) +
           setting("StartRelative", fmt::format("{}", relative)) + setting("LoopOn", on ? "true" : "false");
}

inline std::string arrangement(std::string_view midiClips) {
    return fmt::format("<ClipTimeable><ArrangerAutomation><Events>{}</Events></ArrangerAutomation></ClipTimeable>",
                       midiClips);
}

// Audio clips lie under Sample where MIDI clips lie under ClipTimeable, so the two builders can't
// be swapped.
inline std::string arrangementAudio(std::string_view audioClips) {
    return fmt::format("<Sample><ArrangerAutomation><Events>{}</Events></ArrangerAutomation></Sample>", audioClips);
}

// The position in the list is the slot's index, and an empty string holds that place with a slot
// without a clip.
inline std::string slots(const std::vector<std::string>& contents) {
    std::string list;
    for (const std::string& content : contents)
        list += fmt::format("<ClipSlot><ClipSlot><Value>{}</Value></ClipSlot></ClipSlot>", content);
    return "<ClipSlotList>" + list + "</ClipSlotList>";
}

// The absolute path is the first argument though the second in the XML. Places not given are
// written as empty values, not left out.
inline std::string fileRef(std::string_view path, std::string_view relative = "", std::string_view name = "") {
    return fmt::format(R"(<FileRef><RelativePath Value="{}"/><Path Value="{}"/><Name Value="{}"/></FileRef>)", relative,
                       path, name);
}

inline std::string audioClip(std::string_view fileRefXml, std::string_view loopXml, std::string_view extra = "") {
    return fmt::format(R"(<AudioClip><Name Value="Take"/>{}<Loop>{}</Loop><SampleRef>{}</SampleRef></AudioClip>)",
                       extra, loopXml, fileRefXml);
}

}  // namespace trell::LiveSetXml
