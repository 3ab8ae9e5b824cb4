#include "formats/dawproject/read/Reader.h"

namespace trell::DAWprojectReader {

void R::samplerFromPreset(Plugin&) {}

}  // namespace trell::DAWprojectReader
