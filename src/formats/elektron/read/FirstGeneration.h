// The older Digitakt's image, read into the same records as the second generation's.
#pragma once

#include "formats/elektron/format/Layout.h"
#include "formats/elektron/format/Records.h"

namespace trell::ElektronReader {

// The caller has checked that the image reaches `FirstGeneration::extent`.
void readDT1(const Image& image, const ManifestSamples& samples, Decoded& project);
std::optional<Sound> dt1Sound(const Image& image, int64_t offset, const ManifestSamples& samples);

}  // namespace trell::ElektronReader
