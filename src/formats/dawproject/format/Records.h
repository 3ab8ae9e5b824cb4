// The round-trip records that a DAWproject written here carries in "extensions/<key>.json": what the format cannot
// hold, keyed by the ids of the elements it belongs to. Exact numbers travel as "%.17g" texts, short ones as
// six-decimal texts.
#pragma once

#include "model/Project.h"

namespace trell::DAWproject {

namespace RecordKey {
inline constexpr std::string_view laneOriginals = "lane_originals";
inline constexpr std::string_view sendRoutes = "send_routes";
inline constexpr std::string_view auTwins = "au_twins";
inline constexpr std::string_view stockDevices = "stock_devices";
inline constexpr std::string_view externalInstruments = "external_instruments";
inline constexpr std::string_view samplerAudio = "sampler_audio";
inline constexpr std::string_view drumPads = "drum_pads";
}  // namespace RecordKey

// The folder of the records in the archive, and of the Audio Unit states kept beside them.
inline constexpr std::string_view recordFolder = "extensions/";
inline constexpr std::string_view twinStateFolder = "extensions/au_twins/";

// Writing
ExtValue encPoint(const AutoPoint& point);
ExtValue encPoints(const std::vector<AutoPoint>& points);
// The JSON text of `encPoints`, added to `out` as it is made, without the values between.
void appendPointsText(const std::vector<AutoPoint>& points, std::string& out);
// The lane of a clip without its identity: "midi_cc|0|74", "pitch_bend|0|-".
std::string laneKey(const Automation& lane);
// A plug-in parameter lane with short numbers.
ExtValue twinLane(const Automation& lane);
ExtValue drumPadExt(const DrumPad& pad);
// The JSON text of a lane of a clip, as the "lifted" entries hold it, added to `out`.
void appendClipLaneText(const Automation& lane, const std::vector<AutoPoint>& points, std::string& out);
// Runs of characters other than letters and digits of ASCII become one "_".
std::string plainName(std::string_view name);

// Reading. Each is none for a value that is not what it should be, as a whole.
std::optional<std::vector<AutoPoint>> decPoints(const ExtValue& value);
AutomationPtr decLane(const ExtValue& value);
AutomationPtr twinLaneRead(const ExtValue& value, const PluginPtr& plugin);
// A missing or null default is none; a text that is not a number, or another type, is a failure.
std::optional<std::optional<double>> decDefault(const ExtValue& value);

}  // namespace trell::DAWproject
