/*
 * Writes levels, mute, solo and mono settings straight into the bytes of existing channel strips.
 * Tracks reach their strip through the name they were written under, so the tracks and their names
 * must be in the project before these functions run. Solo concerns the whole mixer: one soloed
 * track changes the mute byte of the others and the solo byte of the output strips.
 */
#include "formats/logic/write/Mixer.h"

#include <cmath>
#include <map>

#include "base/Numbers.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/StripPool.h"
#include "formats/logic/write/StripSlots.h"
#include "formats/logic/write/TrackNames.h"
#include "model/LogicTaper.h"

namespace trell::Logic {
namespace {

constexpr uint8_t soloSilenced = 2, soloExempt = 4;
constexpr std::array<uint8_t, 3> soloExemptKinds{StripKind::output, StripKind::master, StripKind::stereoOut};

void writeLevel(Bytes& strip, const Channel& channel) {
    // The level is stored twice, as the full 32-bit value and as its top byte, so 0x5A000000 also
    // gives 0x5A. Both are written here to keep them in step.
    const uint32_t fader = LogicTaper::fixed(channel.volume);
    lxPut32(strip, ChannelStrip::fader.offset, fader);
    strip[ChannelStrip::faderByte.offset] = static_cast<uint8_t>(fader >> 24);
    strip[ChannelStrip::pan.offset] = lxByte(panByte(channel.pan));
}

}  // namespace

int64_t panByte(double pan) {
    // NaN is caught first, since it would fail the comparisons and reach the integer cast, whose
    // result is then undefined.
    if (std::isnan(pan) || pan >= 1) return 127;
    if (pan < -1) return 0;
    // Each side has its own scale, so both ends land inside 0 to 127: -0.5 gives 32, and 0.5 gives
    // 95.5, which rounds to the even 96.
    return static_cast<int64_t>(roundHalfEven(pan <= 0 ? 64 * pan + 64 : 63 * pan + 64));
}

int64_t setMixer(LogicProjectData& data, const std::vector<std::pair<std::string, ChannelPtr>>& tracks,
                 const ChannelPtr& master, const std::function<void(std::string)>& warn) {
    std::vector<std::shared_ptr<LXRecord>> list;
    for (const auto& record : data.records)
        if (LogicExtras::isMixerStrip(*record)) list.push_back(record);
    const auto byName = LogicExtras::stripsByTrackName(data);
    const bool anySolo = std::ranges::any_of(tracks, [](const auto& track) { return track.second->solo; });
    int64_t written = 0;
    for (const auto& [name, channel] : tracks) {
        const auto found = byName.find(writtenTrackName(name));
        // A track without a strip costs a warning and is left out of the returned count, but the
        // rest are still written.
        if (found == byName.end() || !found->second) {
            warn("mixer: no channel strip found for track '" + name + "'");
            continue;
        }
        Bytes& strip = found->second->raw;
        writeLevel(strip, *channel);
        uint8_t& mute = strip[ChannelStrip::mute.offset];
        // Bit 0 is the track's own mute and bit 1 the silence caused by another track's solo. Both
        // are cleared first; a muted, unsoloed track beside a soloed one ends with 3.
        mute = static_cast<uint8_t>((mute & ~3) | (channel->mute ? 1 : 0) |
                                    (anySolo && !channel->solo ? soloSilenced : 0));
        uint8_t& solo = strip[ChannelStrip::solo.offset];
        solo = static_cast<uint8_t>((solo & ~1) | (channel->solo ? 1 : 0));
        ++written;
    }
    // A master at volume 1 and centre pan is not written, so Stereo Out then keeps the level it
    // already has.
    if (master && (std::abs(master->volume - 1) > 1e-9 || std::abs(master->pan) > 1e-9)) {
        const auto stereoOut = std::ranges::find_if(list, [](const auto& strip) {
            const StripView view(strip->raw);
            return view.kind() == StripKind::stereoOut && view.number() == 0;
        });
        if (stereoOut == list.end()) {
            warn("mixer: no Stereo Out strip found for the master volume");
        } else {
            writeLevel((*stereoOut)->raw, *master);
        }
    }
    if (anySolo) {
        for (const auto& strip : list) {
            if (std::ranges::find(soloExemptKinds, StripView(strip->raw).kind()) != soloExemptKinds.end()) {
                // The bit is added with OR, which keeps the strip's other solo bits.
                strip->raw[ChannelStrip::solo.offset] |= soloExempt;
            }
        }
    }
    return written;
}

void setMonoStrips(LogicProjectData& data, const std::vector<std::string>& names) {
    if (names.empty()) return;
    const auto byName = LogicExtras::stripsByTrackName(data);
    for (const std::string& name : names) {
        const auto found = byName.find(writtenTrackName(name));
        // Names without a strip are passed over without a warning.
        if (found != byName.end() && found->second)
            found->second->raw = LogicSynth::setStripStereo(found->second->raw, false);
    }
}

}  // namespace trell::Logic
