#include "formats/reason/write/SongParts.h"

#include <cmath>
#include <limits>

#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/stock/Schema.h"
#include "fmt/format.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/write/DeviceNodes.h"
#include "model/Colours.h"

namespace trell::Reason {

namespace {

constexpr std::array<uint8_t, 37> snicTemplate{0xbc, 0x05, 0,    0, 0, 0, 0, 0, 0, 0, 0x01, 0xe0, 0,
                                               0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,    0,    0,
                                               0x07, 0x01, 0x17, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<uint8_t, 37> snicAuto{0xbc, 0x05, 0, 0, 0, 0, 0, 0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0,    0,    0, 0, 0, 0, 0, 0x06, 0x01, 0x0e, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<uint8_t, 11> laneHead{0xbc, 0x03, 0x01, 0x00, 0x00, 0x5b, 0, 0, 0, 0, 0};
constexpr int tempoParameter = 128;
constexpr int64_t lowestTempo = 1000;
constexpr int64_t highestTempo = 999999;

NodePtr group(std::string kind, std::string tag, Nodes kids) {
    return std::make_shared<Node>(std::move(kind), std::move(tag), std::move(kids));
}

std::optional<int> paletteIndex(const Color& colour) {
    if (!colour || colour->empty()) return std::nullopt;
    return Colours::reasonIndex(colour);
}

Bytes saut(int64_t low, int64_t high, const std::vector<std::pair<int64_t, int64_t>>& points) {
    ByteWriter out(std::endian::big);
    out.putBytes(Bytes{0xBC, 0x02, 0, 0, 0, 0}).putBytes(u32Bytes(low)).putBytes(u32Bytes(high));
    out.put<uint32_t>(narrow<uint32_t>(points.size(), "the number of automation points"));
    int64_t previous = 0;
    for (const auto& [tick, value] : points) {
        out.putBytes(vlq(tick - previous)).putBytes(u32Bytes(value)).putZeros(10);
        previous = tick;
    }
    return out.take();
}

NodePtr laneForm(int parameter, int64_t low, int64_t high, Bytes values, int64_t songTicks) {
    ByteWriter settings(std::endian::big);
    settings.put<uint8_t>(0).put<uint8_t>(narrow<uint8_t>(parameter, "a parameter number")).put<uint8_t>(0);
    settings.putBytes(u32Bytes(low)).putBytes(u32Bytes(high));
    Bytes header(snicAuto.begin(), snicAuto.end());
    storeBytes(header, 9, u32Bytes(songTicks + ticksPerBar));
    return group("FORM", "LANF",
                 {Node::leaf("LASC", settings.take()), Node::leaf("LANC", Bytes(laneHead.begin(), laneHead.end())),
                  group("CAT ", "LCCT",
                        {group("FORM", "LCFM",
                               {Node::leaf("LCAI", {0}), group("CAT ", "SNCT",
                                                               {group("FORM", "SNIF",
                                                                      {Node::leaf("SNIC", std::move(header)),
                                                                       Node::leaf("SAUT", std::move(values))})})})})});
}

}  // namespace

int64_t addTicks(int64_t a, int64_t b, std::source_location where) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        detail::failOutOfRange("a time in the song", static_cast<double>(a) + static_cast<double>(b), where);
    }
    return sum;
}

int64_t ticksOf(double beats) { return toInteger<int64_t>(roundHalfEven(beats * 15360), "a time in the song"); }

Bytes vlq(int64_t value) {
    if (value < 0) return {static_cast<uint8_t>(value & 0x7F)};
    std::vector<uint8_t> bytes{static_cast<uint8_t>(value & 0x7F)};
    for (value >>= 7; value >= 1; value >>= 7) bytes.push_back(static_cast<uint8_t>((value & 0x7F) | 0x80));
    return Bytes(bytes.rbegin(), bytes.rend());
}

Bytes snte(const std::vector<NoteRecord>& notes) {
    ByteWriter out(std::endian::big);
    out.putBytes(Bytes{0xBC, 0x02, 0, 0, 0}).put<uint32_t>(narrow<uint32_t>(notes.size(), "the number of notes"));
    int64_t previous = 0;
    for (const NoteRecord& note : notes) {
        out.putBytes(vlq(note.start - previous));
        out.put<uint8_t>(static_cast<uint8_t>(note.key & 0x7F));
        out.put<uint8_t>(static_cast<uint8_t>(std::clamp(note.velocity, 1, 127)));
        out.putBytes(vlq(std::max<int64_t>(note.duration, 1))).put<uint8_t>(0);
        previous = note.start;
    }
    out.putZeros(4);
    return out.take();
}

Nodes clipNodes(const Track& track, std::vector<std::string>& lost, std::vector<std::string>& warnings,
                int trackColour) {
    std::vector<MidiClipPtr> clips = track.midiClips;
    std::ranges::stable_sort(clips, {}, &MidiClip::start);
    Nodes written;
    // A later clip hides what an earlier one plays under it, so a clip reaches back to its earliest note only as far
    // as that hides no note of the clips before it; nor can it start before the song.
    int64_t earliestStart = 0;
    int64_t moved = 0;
    for (const MidiClipPtr& clip : clips) {
        if (clip->muted) {
            lost.emplace_back("muted clip");
            continue;
        }
        const int64_t start = ticksOf(clip->start);
        const int64_t end = addTicks(start, std::max<int64_t>(1, ticksOf(clip->length)));
        std::vector<NoteRecord> notes;  // at song ticks
        for (const Note& note : clip->notes) {
            if (!(note.time > -std::numeric_limits<double>::infinity())) continue;
            notes.push_back({addTicks(start, ticksOf(note.time)), note.key, note.velocity, ticksOf(note.duration)});
        }
        std::ranges::sort(notes);
        int64_t begin = std::max<int64_t>(start, 0);
        if (!notes.empty() && notes.front().start < begin) {
            begin = std::max(notes.front().start, std::min(earliestStart, begin));
        }
        const int64_t length = std::max<int64_t>(1, end - begin);
        for (NoteRecord& note : notes) {
            if (note.start < begin) {
                // Held where the clip starts, and still ending where it ended.
                note.duration = std::max<int64_t>(1, addTicks(note.start, note.duration) - begin);
                note.start = begin;
                ++moved;
            }
            if (note.start - begin < length) earliestStart = std::max(earliestStart, addTicks(note.start, 1));
            note.start -= begin;
        }
        std::ranges::sort(notes);
        const int colour = paletteIndex(clip->color).value_or(trackColour);
        Bytes header(snicTemplate.begin(), snicTemplate.end());
        storeBytes(header, 5, u32Bytes(begin));
        storeBytes(header, 9, u32Bytes(length));
        setSnicColor(header, trackColour, colour);
        written.push_back(
            group("FORM", "SNIF", {Node::leaf("SNIC", std::move(header)), Node::leaf("SNTE", snte(notes))}));
    }
    if (moved > 0) {
        warnings.push_back(fmt::format("'{}': {} note{} that start{} before {} clip, where an earlier clip's notes or "
                                       "the song's start leave no room, start{} with the clip instead",
                                       track.name, moved, moved == 1 ? "" : "s", moved == 1 ? "s" : "",
                                       moved == 1 ? "its" : "their", moved == 1 ? "s" : ""));
    }
    if (written.empty()) return {};
    return {group("FORM", "LCFM", {Node::leaf("LCAI", {0}), group("CAT ", "SNCT", std::move(written))})};
}

Bytes tfdc(std::string_view name, int64_t tracks, bool root, std::optional<int> colour) {
    ByteWriter out(std::endian::big);
    out.putBytes(Bytes{0xBC, 0x01, 0x02, 0, 0}).put<uint32_t>(narrow<uint32_t>(name.size(), "a folder name"));
    out.putText(name).put<uint8_t>(root ? 1 : 0);
    const Bytes code = u32Bytes(root ? 0 : colour.value_or(11));
    out.putBytes(ByteView(code).subspan(1)).putBytes(u32Bytes(tracks)).putZeros(2);
    return out.take();
}

bool bakeChord(Track& track) {
    const auto first =
        std::ranges::find_if(track.channel->plugins, [](const PluginPtr& p) { return StockFX::isNoteFX(p->stock); });
    if (first == track.channel->plugins.end()) return false;
    const Plugin& chord = **first;
    if (chord.stock->kind != "chord" || !chord.enabled) return false;
    Stock::Params params = StockFX::kindDefaults("chord");
    for (const auto& [name, value] : chord.stock->params) params[name] = value;
    for (int j = 1; j <= 6; ++j) {
        if (const auto chance = lookUp(params, "chance" + std::to_string(j)); chance && *chance < 0.999999999)
            return false;
    }
    if (const auto strum = lookUp(params, "strum"); strum && std::abs(*strum) > 1e-9) return false;
    std::vector<std::pair<int64_t, double>> voices;
    for (int j = 1; j <= 6; ++j) {
        const double raw = std::clamp(lookUp(params, "shift" + std::to_string(j)).value_or(0), -1e9, 1e9);
        const auto shift = toInteger<int64_t>(std::floor(raw + 0.5));
        if (shift != 0) voices.emplace_back(shift, lookUp(params, "velocity" + std::to_string(j)).value_or(1.0));
    }
    std::vector<MidiClipPtr> clips = track.midiClips;
    for (const auto& [slot, clip] : track.slots) {
        if (clip.midi()) clips.push_back(clip.midi());
    }
    for (const MidiClipPtr& clip : clips) {
        std::set<std::pair<double, int64_t>> taken;
        for (const Note& note : clip->notes) taken.emplace(note.time + 0.0, note.key);
        std::vector<Note> added;
        for (const Note& note : clip->notes) {
            for (const auto& [shift, factor] : voices) {
                const int64_t key = note.key + shift;
                if (key < 0 || key > 127 || !taken.emplace(note.time + 0.0, key).second) continue;
                Note voice = note;
                voice.key = static_cast<int>(key);
                const double velocity = std::max(std::min(note.velocity * factor, 1e9), -1e9);
                voice.velocity =
                    static_cast<int>(std::clamp<int64_t>(toInteger<int64_t>(std::floor(velocity + 0.5)), 1, 127));
                added.push_back(voice);
            }
        }
        append(clip->notes, added);
        std::ranges::stable_sort(clip->notes, [](const Note& a, const Note& b) {
            return std::pair(a.time, a.key) < std::pair(b.time, b.key);
        });
    }
    return true;
}

NodePtr autoLane(AutoKind kind, LaneRange range, const std::vector<AutoPoint>& points, int64_t songTicks, double factor,
                 bool groupMuted) {
    std::vector<std::pair<int64_t, int64_t>> pairs;
    const AutoPoint* previous = nullptr;
    for (const AutoPoint& point : points) {
        const int64_t tick = ticksOf(point.time);
        int64_t value = 0;
        if (kind == AutoKind::pan) {
            value = clampToInteger<int64_t>(roundHalfEven(point.value * 100), -100, 100);
        } else if (kind == AutoKind::volume) {
            value = faderValue(factor * point.value);
        } else {
            value = groupMuted || point.value >= 0.5 ? 1 : 0;
        }
        if (previous && previous->hold && !pairs.empty() && pairs.back().second != value) {
            pairs.emplace_back(std::max<int64_t>(tick, 0), pairs.back().second);
        }
        if (tick <= 0 && !pairs.empty() && pairs.back().first == 0) pairs.pop_back();
        pairs.emplace_back(std::max<int64_t>(tick, 0), value);
        previous = &point;
    }
    return laneForm(range.parameter, range.low, range.high, saut(range.low, range.high, pairs), songTicks);
}

std::pair<NodePtr, Bytes> tempoLane(const std::vector<TempoPoint>& points, int64_t songTicks) {
    std::vector<TempoPoint> sorted = points;
    std::ranges::stable_sort(sorted, {}, &TempoPoint::beat);
    std::vector<std::pair<int64_t, int64_t>> pairs;
    for (const TempoPoint& point : sorted) {
        const int64_t tick = std::max<int64_t>(ticksOf(point.beat), 0);
        const int64_t value = clampToInteger<int64_t>(roundHalfEven(point.bpm * 1000), lowestTempo, highestTempo);
        if (!pairs.empty() && pairs.back().first == tick) {
            pairs.back().second = value;
        } else if (!pairs.empty() && pairs.back().second != value) {
            pairs.emplace_back(tick - 1, pairs.back().second);
            pairs.emplace_back(tick, value);
        } else if (pairs.empty()) {
            pairs.emplace_back(tick, value);
        }
    }
    ByteWriter settings(std::endian::big);
    settings.put<uint32_t>(1).put<uint8_t>(0).put<uint8_t>(0x80).putBytes(u32Bytes(pairs.front().second));
    settings.put<uint8_t>(0).put<uint32_t>(lowestTempo).put<uint32_t>(highestTempo);
    return {laneForm(tempoParameter, lowestTempo, highestTempo, saut(lowestTempo, highestTempo, pairs), songTicks),
            settings.take()};
}

int64_t faderValue(double gain) {
    if (!(gain > 0)) return 0;
    return std::min<int64_t>(clampToInteger<int64_t>(roundHalfEven(std::cbrt(gain) * 734), 0, 1000), 1000);
}

FolderMixes folderMix(const Project& song) {
    FolderMixes mixes;
    const auto walk = [&](const auto& self, const TrackPtr& track, double gain, bool muted) -> void {
        mixes[track->serial()] = {gain, muted};
        if (track->kind == TrackKind::group) {
            gain *= track->channel->volume;
            muted = muted || track->channel->mute;
        }
        for (const TrackPtr& child : track->children) self(self, child, gain, muted);
    };
    for (const TrackPtr& track : song.tracks) walk(walk, track, 1, false);
    return mixes;
}

void setMix(Node& channel, const Track& track, const ReturnIndexes& returns, FolderMix inherited) {
    const NodePtr parm = need(channel, "PARM", "Reason template is damaged");
    const Channel& strip = *track.channel;
    ReasonFX::ParmTable small{{1, inherited.muted || strip.mute ? 1 : 0}, {2, strip.solo ? 1 : 0}};
    const ReasonFX::ParmTable big{{6, faderValue(inherited.gain * strip.volume)},
                                  {7, clampToInteger<int64_t>(roundHalfEven(strip.pan * 100), -100, 100)}};
    for (const Send& send : strip.sends) {
        const TrackPtr target = send.target.lock();
        const int* index = target ? findValue(returns, target->serial()) : nullptr;
        if (!index) continue;
        const int k = *index;
        small[43 + 3 * k] = 1;
        small[44 + 3 * k] =
            send.gain <= 0 ? 0
                           : std::min<int64_t>(clampToInteger<int64_t>(roundHalfEven(std::cbrt(send.gain) * 100)), 127);
        small[45 + 3 * k] = send.mode == SendMode::pre ? 1 : 0;
    }
    parm->raw = setParm(parm->raw, small, big);
}

void setMaster(Node& master, double level) {
    const NodePtr parm = need(master, "PARM", "Reason template is damaged");
    parm->raw = setParm(parm->raw, {}, {{8, faderValue(level)}});
}

void setDevColor(Node& device, int index) {
    const NodePtr desc = device.child("DESC");
    if (!desc || !descColour(desc->raw)) return;
    Bytes& raw = desc->raw;
    const int64_t length = std::ssize(raw);
    raw[length - (raw[1] == 3 ? 14 : 9)] = Colours::reasonCode[index];
    storeBytes(raw, length - 7, u32Bytes(index));
}

void setSnicColor(Bytes& clip, int trackIndex, int clipIndex) {
    if (clip.size() < 29) return;
    clip[26] = Colours::reasonCode[clipIndex];
    clip[27] = clipIndex == trackIndex ? 1 : 0;
    clip[28] = static_cast<uint8_t>(clipIndex);
}

void folderTodos(Project& song) {
    for (const TrackPtr& track : song.allTracks()) {
        if (track->kind != TrackKind::group || track->children.empty()) continue;
        std::vector<std::string> parts;
        const double volume = track->channel->volume;
        if (std::abs(volume - 1) > 1e-9) {
            parts.push_back(volume > 0 ? fmt::format("its level ({:.1f} dB)", dbFromGain(volume))
                                       : "its level (silent)");
        }
        if (track->channel->mute) parts.emplace_back("its mute");
        if (parts.empty()) continue;
        Todo::add(song, Todo{.track = track->name,
                             .kind = "track",
                             .what = "folder",
                             .problem = "Reason folders have no mixer channel: " + join(parts, " and ") +
                                        (parts.size() == 1 ? " is" : " are") + " applied to each track in it",
                             .action = "Check the levels of the tracks in the folder."});
    }
}

}  // namespace trell::Reason
