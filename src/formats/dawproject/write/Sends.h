// The sends of every written channel, each to the channel of its target or of the return added in front of it. A
// pre-fader send on a fader that never moves is written post-fader at its level divided by the volume, which sounds
// the same where pre-fader sends play post-fader; our reader puts it back.
#pragma once

#include "formats/dawproject/write/Structure.h"

namespace trell::DAWprojectWriter {

struct SendRoutes {
    // 1 / the channel's volume, by "<channel>|<target track>", for the sends written post-fader, whose lanes are
    // scaled alike.
    std::map<std::string, double> divisors;
    ExtValue::Object sends;  // send_routes: the model send of each, by send id
};

// Inserts `Sends` into the channel elements, enters the ids of the send levels and tells the song what plays otherwise.
SendRoutes writeSends(Project& song, const Structure& structure, Ids& ids, ParameterIds& parameters);

}  // namespace trell::DAWprojectWriter
