/*
 * The environment is asked on each call, so no earlier answer is kept here.
 */
#include "support/RealSongs.h"

#include "platform/Environment.h"

namespace trell {

Path realSongsFolder() {
    const auto named = environmentValue("TRELL_SONGS");
    return named && !named->empty() ? Path(*named) : Path(TRELL_REAL_SONGS);
}

}  // namespace trell
