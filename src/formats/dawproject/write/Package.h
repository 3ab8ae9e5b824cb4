// The archive of one write, entry by entry in a fixed order: the project document, its metadata, the audio files, the
// plug-in states and the round-trip records, each of the last three in the order of their names.
#pragma once

#include "files/DeflateWriter.h"
#include "formats/dawproject/write/MediaFiles.h"
#include "formats/dawproject/write/PluginStates.h"
#include "model/Project.h"

namespace trell::DAWprojectWriter {

struct ArchiveParts {
    const Deflated& project;  // the document
    const MediaFiles& media;
    const PluginStates& states;
    const std::map<std::string, std::string>& records;  // JSON text by key
};

// Gives the counts of what it stores: "extensions" and "audio_files".
Counts package(const Path& output, const Project& song, const ArchiveParts& parts);

}  // namespace trell::DAWprojectWriter
