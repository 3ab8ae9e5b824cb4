// The run of a DAWproject write: the plan, then the stages that build the document, each taking what the ones
// before it made, then the archive.
#include "formats/dawproject/write/DAWprojectWriter.h"

#include "files/Safety.h"
#include "formats/dawproject/write/Head.h"
#include "formats/dawproject/write/Package.h"
#include "formats/dawproject/write/Plan.h"
#include "formats/dawproject/write/RoundTrip.h"
#include "formats/dawproject/write/Sends.h"
#include "formats/dawproject/write/Structure.h"
#include "formats/dawproject/write/Timeline.h"

namespace trell::DAWprojectWriter {

namespace {

void addCounts(Counts& into, const Counts& counts) {
    for (const auto& [key, count] : counts) into[key] += count;
}

}  // namespace

Counts write(Project& song, const Path& output, const Path& workDir, const Options& options) {
    const Path target = Safety::newOutput(output);
    const Plan plan = planWrite(song, workDir, options);
    Ids ids;
    MediaFiles media(workDir);
    PluginStates states;
    // The head and the structure are built as a tree, as their ids and references (outputs, sends, the master track
    // last) are settled after their elements; the time line, nearly all of a song, is written as it is made.
    XmlDocument head("Project");
    const TransportIds transport = writeHead(head.root(), song, ids);
    ParameterIds parameters;
    DeviceWriter deviceWriter(song, plan, options.preferVST3, ids, media, states);
    const Structure structure = writeStructure(head.root(), song, plan, ids, deviceWriter, parameters);
    const SendRoutes sends = writeSends(song, structure, ids, parameters);
    const WrittenDevices devices = std::move(deviceWriter).finish();
    const Timeline timeline =
        writeDocument(head, song, plan, {transport, structure, {parameters, sends.divisors, devices.twinned}}, ids,
                      media, options.clipLanesOnTrack);
    tellLosses(song, timeline.losses);

    Counts counts;
    for (const char* key :
         {"audio_clips", "midi_clips", "notes", "plugins_with_state", "automation_lanes", "automation_points"})
        counts[key] = 0;
    addCounts(counts, devices.counts);
    addCounts(counts, timeline.counts);
    if (!structure.samplerAudio.empty()) counts["sampler_audio_tracks"] = std::ssize(structure.samplerAudio);
    const auto records = recordTexts(song, {structure, sends, devices, timeline});
    addCounts(counts, package(target, song, {timeline.document, media, states, records}));
    return counts;
}

}  // namespace trell::DAWprojectWriter
