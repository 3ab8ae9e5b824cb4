// The clip elements of a set: MIDI clips with their notes, audio clips with their file and warp markers, and what
// both hold in common.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/live/write/SampleFolder.h"
#include "model/ClipLayout.h"
#include "model/Project.h"
#include "platform/Xml.h"

namespace trell::AbletonWriter {

// A clip's groove, and a launcher clip's quantisation.
void clipSettings(XmlElement clip, const GroovePtr& groove, std::optional<LaunchQuantisation> launch,
                  const std::map<Serial, int>& grooveIds);
void clipCommon(XmlElement clip, int id, double time, double curStart, double curEnd, double loopStart, double loopEnd,
                bool loopOn, const std::string& name, int color, bool warped, double startRelative);
// A launcher clip that loops starts at its own start marker (`MidiClip::launchStart`) and loops from its loop start
// (`MidiClip::loopStart`); any other plays from its start.
std::pair<XmlElement, int> midiClipEl(XmlElement parent, int id, double time, double length, const MidiClip& clip,
                                      bool loopOn, int color);
struct KeyedNote {
    Note note;
    double duration;
};
std::pair<std::vector<KeyedNote>, int> keyNotes(std::vector<Note> notes);
int overlapCut(const std::vector<Note>& notes);
// How many of the notes are left out, since a note of their key starts with them.
int stackedNotes(const std::vector<Note>& notes);
XmlElement audioClipEl(XmlElement parent, int id, double time, double length, const std::string& name, int color,
                       bool warped, double loopStart, double loopEnd, bool loopOn, double startRelative,
                       const std::vector<WarpMarker>& markers, const Sample& sample, double gain);
std::vector<WarpMarker> cleanMarkers(std::vector<WarpMarker> markers);
// The reference to a placed file, as clips and sample parts hold it.
XmlElement sampleRef(XmlElement parent, const Sample& sample, int64_t duration);

}  // namespace trell::AbletonWriter
