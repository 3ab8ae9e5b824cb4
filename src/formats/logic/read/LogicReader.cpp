/*
 * Builds a song from a package in one pass: the project data is parsed into records once, and each
 * reader then takes its share from them and adds to the same song. Later steps lean on tables made
 * by earlier ones, so the order of the calls matters.
 */
#include "formats/logic/read/LogicReader.h"

#include "formats/logic/format/ProjectData.h"
#include "formats/logic/read/AudioRegions.h"
#include "formats/logic/read/Automation.h"
#include "formats/logic/read/Package.h"
#include "formats/logic/read/Samplers.h"
#include "formats/logic/read/SongTiming.h"
#include "formats/logic/read/Strips.h"
#include "model/DAWFormat.h"

namespace trell::LogicReader {

using namespace LogicRead;

Project read(const Path& package, std::string_view alternative) {
    const PackageFiles files = openPackage(package, alternative);
    const std::vector<Logic::LRecord> records = Logic::ProjectDataFile::parse(files.projectData);

    Project song;
    ProjectHeader header = projectHeader(package, files);
    song.name = std::move(header.name);
    song.sourceFormat = DAWFormat::logic;
    song.sourceApp = std::move(header.sourceApp);
    song.sampleRate = header.sampleRate;
    song.key = std::move(header.key);
    panLawTodo(song, panLawSetting(records));

    const StripList strips = readStrips(records);
    ChannelFactory channels(song, strips);
    const TrackTables tables = readTracks(records, channels, song);

    SongTiming timing = readTiming(records, files.meta);
    song.tempo = std::move(timing.tempo);
    song.meter = std::move(timing.meter);
    song.markers = std::move(timing.markers);
    // Built from the song's tempo, since the one in `timing` has been moved away by now.
    const TempoMap tempo(song.tempo);

    const RegionResult regions = readMidiRegions(records, tables, song);
    const std::vector<std::string> metaPaths = metadataAudioPaths(files.meta);
    // Needs the placements and take folders that the MIDI pass returned, so it cannot come before
    // it.
    readAudioRegions(records, {regions.placements, regions.takeFolders, tables.rowTracks, package, metaPaths, tempo},
                     song);
    readAutomation(records, {tables.channels, tables.sendCodes, channels.insertSlots(), tables.instChannels}, song);
    readSamplers(song, package);
    // Left until the readers above have run: it puts warnings into the middle of the list, at
    // places noted earlier, which would shift places still to be used.
    collapseNotPortable(song, channels.notPortable());
    song.lost.push_back(builtInSettingsNotCarried());
    return song;
}

}  // namespace trell::LogicReader
