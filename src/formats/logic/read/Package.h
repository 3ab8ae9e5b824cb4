// The files of a Logic package that the reader opens.
#pragma once

#include "base/Path.h"
#include "platform/PropertyList.h"

namespace trell::LogicRead {

struct PackageFiles {
    Bytes projectData;
    PropertyList meta;  // of the alternative; empty when it is missing or malformed
    PropertyList info;  // of the project
};

PackageFiles openPackage(const Path& package, std::string_view alternative);

struct ProjectHeader {
    std::string name;
    std::string sourceApp;
    int sampleRate;
    std::string key;
};

ProjectHeader projectHeader(const Path& package, const PackageFiles& files);

// The audio file paths that the metadata lists, used ones first.
std::vector<std::string> metadataAudioPaths(const PropertyList& meta);

}  // namespace trell::LogicRead
