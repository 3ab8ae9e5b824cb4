// The settings of Live's own devices that a target other than Live does not get.
#pragma once

#include "model/Project.h"
#include "model/WriterHolds.h"

namespace trell::LiveDeviceSettings {

// Names, among what is not carried, each setting of a device read from a Live set that is away from Live's preset
// and that the device's neutral description does not give. Live itself gets the device as the set held it; a MIDI
// file gets no devices.
void note(Project& song, const WriterHolds& target);

}  // namespace trell::LiveDeviceSettings
