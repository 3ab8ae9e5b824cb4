// The records of a second-generation image: patterns, kits and their sounds, the sample slots, songs and globals.
// The caller has checked that the image holds every offset that the layout names.
#pragma once

#include "formats/elektron/format/Layout.h"
#include "formats/elektron/format/Records.h"

namespace trell::ElektronReader {

// Sample slot numbers to the samples that they hold.
using SlotMap = std::map<int, SampleRef>;

// Fills everything that a Digitakt II or Digitone II image holds.
void readSecondGeneration(const Image& image, const Layout& layout, const ManifestSamples& samples, Decoded& project);

Pattern readPattern(const Image& image, bool digitakt, int index);
void readMeta(const Image& image, int64_t offset, Pattern& pattern);
std::vector<PLock> readPlocks(const Image& image, int64_t base, int steps, int64_t stride);

Kit readKit(const Image& image, bool digitakt, int index, const SlotMap& slots);
std::optional<Sound> readSound(const Image& image, int64_t offset, const Layout& layout);

std::vector<Song> readSongs(const Image& image, int64_t base);
ExtValue readGlobals(const Image& image, int64_t offset);

// The manifest's file for a sample, first under the size less its 16-byte header.
SampleRef sampleRef(const ManifestSamples& samples, int64_t location, int64_t hash, int64_t size);
// The object that the sample pool lists for a used slot.
ExtValue samplePoolEntry(int slot, int64_t location, int64_t hash, int64_t size, const SampleRef& found);

}  // namespace trell::ElektronReader
