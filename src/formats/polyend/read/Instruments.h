// The 48 sample instruments: .mti files with a WAV beside them in samples/, or .pti files that hold their audio.
#pragma once

#include "formats/polyend/format/Records.h"

namespace trell::PolyendReader {

// Read of one sample: of a longer one, the frames after them are left out, and the song says so.
inline constexpr int64_t mostSampleFrames = 33'554'432;

Slots loadInstruments(const Path& folder, Facts& facts);
// Instrument numbers to the .pti files that claim them, such as "01 Kick.pti".
std::map<int, Path> ptiList(const Path& instrumentsFolder);
std::optional<Inst> parseInstrument(ByteView bytes);
// A stereo .pti keeps its channels one after the other; this interleaves them.
Bytes pcm16(ByteView bytes, int channels);
// A 16-bit PCM WAV file, or none.
std::optional<Audio> wavPCM(const Path& file);

}  // namespace trell::PolyendReader
