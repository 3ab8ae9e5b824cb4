#include "formats/reason/read/ReasonReader.h"

#include <deque>

#include "audio/RexPlayer.h"
#include "base/ConversionError.h"
#include "base/MediaBudget.h"
#include "base/Numbers.h"
#include "devices/stock/notes/Arpeggiator.h"
#include "devices/stock/reason/Parm.h"
#include "fmt/format.h"
#include "formats/reason/format/Container.h"
#include "formats/reason/format/Sequencer.h"
#include "formats/reason/read/Devices.h"
#include "formats/reason/read/Song.h"
#include "model/Colours.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "platform/Regex.h"

namespace trell::ReasonReader {

using namespace Reason;

namespace {

constexpr std::pair<std::string_view, std::string_view> bodyVersions[] = {
    {"RSN600", "Reason 6"},       {"RSN650", "Reason 6.5"}, {"RSN700", "Reason 7"},
    {"RSN800", "Reason 8"},       {"RS9000", "Reason 9"},   {"RS1000", "Reason 10 / 11"},
    {"RS1100", "Reason 10 / 11"}, {"RS1250", "Reason 12"},  {"RS1300", "Reason 13 / 14"},
};
constexpr std::string_view readableBodies[] = {"RS1250", "RS1300"};

constexpr std::string_view devicesLine =
    "Reason's own devices (instruments, effects; {} devices in the rack) carry their names only, not their sound: only "
    "VST3 plug-ins, MIDI Out Devices and these effects convert: Gain Tool, DDL-1, The Echo, Channel EQ, Channel "
    "Dynamics, MClass Maximizer, MClass Stereo Compressor, Scream 4, CF-101, PH-90, ECF-42, RV7000 (Hall, Plate), "
    "Alligator (as written for a gate)";
constexpr std::string_view blocksLine = "Blocks (clip groups other than the song) are not read";
constexpr int mostDeviceKinds = 200;

double beatsOf(int64_t ticks) { return static_cast<double>(ticks) / ticksPerBeat; }

double tempoOf(double value) { return value / tempoScale; }
double volumeOf(double value) { return gainOfLevel(value); }
double panOf(double value) { return panOfValue(value); }
double muteOf(double value) { return value == 0 ? 0 : 1; }

struct Return {
    int slot;
    TrackPtr track;
};

class Reader {
public:
    Reader(const Path& path, const Path& workDir) : path_(path), workDir_(workDir) {}

    Project read() {
        openSong();
        readTempoAndMeter();
        readRackAndCables();
        sequencer_ = collectSequencer(firstList(tree_, "SQCT"));
        readTempoLane();
        tempoMap_ = TempoMap(song_.tempo);
        readMasterAndReturns();
        buildTracks();
        readMixerAutomation();
        placeTracks();
        rexUnplayed();
        report();
        return std::move(song_);
    }

private:
    void openSong() {
        file_ = readFile(path_);
        container_.emplace(file_);
        body_ = songBody(*container_);
        tag_ = fromLatin1(asText(ByteView(body_).first(std::min<size_t>(6, body_.size()))));
        const std::string version(lookUp(bodyVersions, tag_).value_or(tag_));
        if (!contains(readableBodies, tag_)) {
            throw ConversionError::refusal(fileName(path_) + " was saved by " + version +
                                               ", whose song format is not readable here. Open it in Reason 12 or "
                                               "later, save it, and convert that file.",
                                           "ReasonReader-699");
        }
        const std::optional<int64_t> start = findBytes(body_, "CAT ");
        const Chunks top = start ? readChunks(body_, *start) : Chunks{};
        const Chunk* song = firstGroup(top, "RS10");
        if (!song) throw ConversionError::refusal("Reason song: no RS10 song tree", "ReasonReader-702");
        tree_ = song->kids;
        song_.name = fileStem(path_);
        song_.sourceFormat = "reason";
        song_.sourceApp = version;
    }

    void readTempoAndMeter() {
        const ByteView settings = firstLeaf(tree_, "SNGI");
        // The song's length in ticks, in the song settings and in the transport's.
        const ByteView transport = firstLeaf(firstList(tree_, "SQCT"), "TRDC");
        for (const std::optional<uint32_t> ticks :
             {u32At(settings, SongSettingsLayout::ticks), u32At(transport, TransportLayout::ticks)}) {
            if (ticks && *ticks > 0) {
                songEnd_ = *ticks;
                break;
            }
        }
        if (std::ssize(settings) < SongSettingsLayout::size) return;
        double tempo = *u32At(settings, SongSettingsLayout::tempo);
        if (const std::optional<uint32_t> transportTempo = u32At(transport, TransportLayout::tempo);
            transportTempo && *transportTempo >= 1)
            tempo = *transportTempo;
        if (tempo / tempoScale > 0) {
            song_.tempo = {{0, tempo / tempoScale}};
        } else {
            song_.warnings.push_back(tempoReadAsDefault(0));
        }
        const uint8_t numerator = settings[SongSettingsLayout::numerator];
        const uint8_t denominator = settings[SongSettingsLayout::denominator];
        if (numerator != 0 && denominator != 0) song_.meter = {{0, numerator, denominator}};
    }

    void readRackAndCables() {
        rack_ = devices(tree_);
        cables_ = cables(tree_);
        for (const Cable& cable : cables_) {
            neighbours_[cable.deviceA].insert(cable.deviceB);
            neighbours_[cable.deviceB].insert(cable.deviceA);
        }
        for (const auto& [id, device] : rack_.devices) {
            if (isMixerChannel(device.kind)) inserts_.insert(device.chain.begin(), device.chain.end());
        }
        for (const int64_t id : rack_.order) {
            if (isMasterSection(rack_.devices.at(id).kind)) {
                master_ = id;
                break;
            }
        }
    }

    // The mixer channel that a device plays through, found along the cables.
    std::optional<int64_t> channelOf(int64_t id) const {
        if (const Device* device = rack_.find(id); device && isMixerChannel(device->kind)) return id;
        if (inserts_.contains(id)) return std::nullopt;
        std::set<int64_t> visited{id};
        std::vector<int64_t> frontier{id};
        while (!frontier.empty()) {
            std::vector<int64_t> next;
            for (const int64_t from : frontier) {
                const std::set<int64_t>* around = findValue(neighbours_, from);
                if (!around) continue;
                for (const int64_t to : *around) {
                    const Device* device = rack_.find(to);
                    if (!device || !visited.insert(to).second) continue;
                    if (isMixerChannel(device->kind)) return to;
                    if (!isMasterSection(device->kind) && !containsText(device->kind, "Hardware Interface")) {
                        next.push_back(to);
                    }
                }
            }
            frontier = std::move(next);
        }
        return std::nullopt;
    }

    void readTempoLane() {
        for (const SeqTrack& track : sequencer_.tracks) {
            if (track.device != 0) continue;
            for (const AutoLane& lane : track.autos) {
                if (lane.parameter != tempoParameter || lane.clips.empty()) continue;
                tempoLane_ = &lane;
                tempoMap(lane);
                return;
            }
        }
    }

    void tempoMap(const AutoLane& lane) {
        std::vector<std::pair<int64_t, double>> points = lanePoints(lane.clips, song_.bpm(), tempoOf, songEnd_);
        // A tempo of 0 would stop time, and one below it run time backwards.
        if (const auto stopped = std::erase_if(points, [](const auto& point) { return !usableTempo(point.second); })) {
            song_.warnings.push_back(tempoPointsPassedOver(stopped));
        }
        if (points.size() >= 2 && points[points.size() - 1].first == points[points.size() - 2].first) points.pop_back();
        std::vector<AutoPoint> lanePoints;
        for (size_t i = 0; i < points.size(); ++i) {
            const bool last = i + 1 == points.size();
            const bool step =
                last || points[i + 1].first - points[i].first < 2 || points[i + 1].second == points[i].second;
            lanePoints.push_back({.time = beatsOf(points[i].first), .value = points[i].second, .hold = step});
        }
        auto tempo = std::make_shared<Automation>(AutoTarget{.kind = AutoKind::tempo}, lanePoints,
                                                  lanePoints.front().value, "reason");
        const double first = song_.bpm();
        if (hasRamp(tempo)) {
            song_.tempoAutomation = tempo;
            song_.tempo = tempoSteps(*tempo, first, 16);
            return;
        }
        std::vector<TempoPoint> steps{{0, lanePoints.front().value}};
        for (const AutoPoint& point : lanePoints) {
            if (point.value == steps.back().bpm) continue;
            if (point.time - steps.back().beat < 1e-12) {
                steps.back().bpm = point.value;
            } else {
                steps.push_back({point.time, point.value});
            }
        }
        song_.tempo = std::move(steps);
    }

    void readMasterAndReturns() {
        if (!master_) return;
        const int64_t m = *master_;
        struct Claim {
            int64_t device;
            bool feeding;
        };
        std::map<int64_t, Claim> slots;
        for (const Cable& cable : cables_) {
            std::optional<Claim> candidate;
            int64_t socket = 0;
            if (cable.deviceA == m && cable.deviceB != m && rack_.find(cable.deviceB) && cable.socketA <= 15) {
                candidate = Claim{cable.deviceB, false};
                socket = cable.socketA;
            } else if (cable.deviceB == m && cable.deviceA != m && rack_.find(cable.deviceA) && cable.socketB <= 15) {
                candidate = Claim{cable.deviceA, true};
                socket = cable.socketB;
            }
            if (!candidate || isMixerChannel(rack_.find(candidate->device)->kind)) continue;
            const int64_t slot = socket / 2;
            const auto held = slots.find(slot);
            if (held == slots.end()) {
                slots.emplace(slot, *candidate);
            } else if (candidate->feeding && !held->second.feeding) {
                held->second = *candidate;
            }
        }
        for (const auto& [slot, claim] : slots) returnTrack(static_cast<int>(slot), claim.device, claim.feeding);

        const Device& master = rack_.devices.at(m);
        if (const auto level = lookUp(master.big, MixerParm::masterLevel))
            song_.master->volume = gainOfLevel(static_cast<double>(*level));
        for (const int64_t id : master.chain) {
            if (const Device* device = rack_.find(id)) {
                song_.master->plugins.push_back(pluginOf(*device, PluginRole::audioFX, "Master", &song_));
            }
        }
    }

    void returnTrack(int slot, int64_t first, bool feeding) {
        std::vector<int64_t> chain{first};
        while (feeding) {
            const int64_t last = chain.back();
            const auto cable = std::ranges::find(cables_, last, &Cable::deviceB);
            if (cable == cables_.end()) break;
            const Device* device = rack_.find(cable->deviceA);
            if (!device || cable->deviceA == *master_ || contains(chain, cable->deviceA) ||
                isMixerChannel(device->kind)) {
                break;
            }
            chain.push_back(cable->deviceA);
        }
        const Device& head = rack_.devices.at(first);
        auto track = std::make_shared<Track>(head.name.empty() ? "FX " + std::to_string(slot + 1) : head.name,
                                             TrackKind::returnTrack);
        track->comment = head.kind;
        for (const int64_t id : chain) {
            track->channel->plugins.push_back(pluginOf(rack_.devices.at(id), PluginRole::audioFX, track->name, &song_));
        }
        returns_.push_back({slot, track});
    }

    TrackPtr returnOfSlot(int slot) const {
        const auto found = std::ranges::find(returns_, slot, &Return::slot);
        return found == returns_.end() ? nullptr : found->track;
    }

    // A clip's colour of its own, when it differs from the track's.
    Color own(std::optional<int> index, const Color& trackColour) const {
        Color colour = Colours::reasonHex(index);
        return colour && colour != trackColour ? colour : std::nullopt;
    }

    void buildTracks() {
        std::set<int64_t> taken;
        for (const SeqTrack& seq : sequencer_.tracks) {
            const Device placeholder{.name = "Track " + std::to_string(seq.device)};
            const Device* found = rack_.find(seq.device);
            const Device& device = found ? *found : placeholder;
            const Color colour = Colours::reasonHex(device.colour);
            std::vector<MidiClipPtr> midi = midiClips(seq, colour);
            const std::optional<int64_t> channel = channelOf(seq.device);
            std::vector<AudioClipPtr> audio = audioClips(seq, colour);
            // An audio track is one even without recordings, with its fader, inserts and lanes.
            if (midi.empty() && audio.empty() && !(found && isDiskChannel(device.kind))) {
                if (seq.notes.empty() && !isTransportOrMaster(seq.device)) ++withoutNotes_;
                continue;
            }
            std::string name = device.name;
            if (name.empty() && channel && rack_.find(*channel)) name = rack_.devices.at(*channel).name;
            if (name.empty()) name = "Track " + std::to_string(seq.device);
            auto track =
                std::make_shared<Track>(name, isDiskChannel(device.kind) ? TrackKind::audio : TrackKind::instrument);
            track->color = colour;
            track->midiClips = mergeOverlaps(std::move(midi));
            if (const int64_t folded = foldStacked(track->midiClips)) {
                song_.warnings.push_back(fmt::format("'{}': {} stacked exactly on another (same start, key, velocity "
                                                     "and length) play{} once, as in Reason",
                                                     name, counted(folded, "note"), folded == 1 ? "s" : ""));
            }
            track->audioClips = std::move(audio);
            track->comment = device.kind;
            if (found && !isMixerChannel(device.kind)) instrumentChain(*track, seq.device, device);
            if (channel && taken.insert(*channel).second) {
                applyChannel(*track, rack_.devices.at(*channel));
                channelTracks_[*channel] = track;
            }
            // A muted sequencer track is silent as a muted channel is; its clips are still the song's.
            track->channel->mute = track->channel->mute || seq.muted;
            placeInFolders(seq.path, track);
        }
    }

    // The transport track plays device 0; the master's track holds the master's lanes.
    bool isTransportOrMaster(int64_t device) const { return device == 0 || device == master_; }

    std::vector<MidiClipPtr> midiClips(const SeqTrack& seq, const Color& colour) {
        std::vector<MidiClipPtr> clips;
        for (const NotePiece& piece : seq.notes) {
            // A clip of controller lanes alone plays them: a swell, a pedal, a bend.
            if (piece.notes.empty() && piece.controllers.empty()) continue;
            auto clip = std::make_shared<MidiClip>(beatsOf(piece.start), beatsOf(piece.length));
            clip->color = own(piece.colour, colour);
            std::vector<NoteEvent> notes = piece.notes;
            std::ranges::stable_sort(notes, [](const NoteEvent& a, const NoteEvent& b) {
                return std::tuple(a.tick, a.key, a.velocity, a.length) <
                       std::tuple(b.tick, b.key, b.velocity, b.length);
            });
            for (const NoteEvent& note : notes) {
                clip->notes.push_back({.time = beatsOf(note.tick),
                                       .duration = beatsOf(note.length),
                                       .key = note.key,
                                       .velocity = std::max(note.velocity, 1),
                                       .channel = 0,
                                       .release = 64});
            }
            for (const ControllerLane& lane : piece.controllers) {
                if (AutomationPtr automation = controllerLane(lane)) {
                    clip->automation.push_back(std::move(automation));
                } else {
                    ++unknownControllers_;
                }
            }
            if (clip->notes.empty() && clip->automation.empty()) continue;
            clip->muted = piece.muted;
            clips.push_back(std::move(clip));
        }
        return clips;
    }

    // A value holds until the next point where that point follows within a tick or keeps it: Reason draws a step as
    // two points.
    static AutomationPtr controllerLane(const ControllerLane& lane) {
        const std::optional<AutoTarget> target = controllerTarget(lane.number, lane.low);
        if (!target) return nullptr;
        std::vector<AutoPoint> points;
        for (size_t i = 0; i < lane.points.size(); ++i) {
            const auto [tick, value] = lane.points[i];
            const bool last = i + 1 == lane.points.size();
            const bool step = last || lane.points[i + 1].first - tick < 2 || lane.points[i + 1].second == value;
            points.push_back({.time = beatsOf(tick), .value = static_cast<double>(value), .hold = step});
        }
        return std::make_shared<Automation>(*target, std::move(points), std::nullopt, "reason");
    }

    std::vector<AudioClipPtr> audioClips(const SeqTrack& seq, const Color& colour) {
        std::vector<AudioClipPtr> clips;
        for (const AudioRecord& record : seq.audio) {
            if (record.recording < 0 || record.recording >= std::ssize(seq.recordings)) continue;
            const Recording& recording = seq.recordings[record.recording];
            const std::optional<Path> file = wavFor(recording);
            if (!file) continue;
            const bool stretched = recording.stretch && recording.tempo > 0;
            // A recording's offset and length in ticks count at the tempo it was stored at: its own, or else the
            // song's where the clip starts.
            const double tempo = recording.tempo > 0 ? recording.tempo : tempoAt(beatsOf(record.start));
            const double length = beatsOf(record.length);
            auto clip = std::make_shared<AudioClip>(beatsOf(record.start), length, *file);
            clip->srcStart = -beatsOf(record.offset) * 60 / tempo;
            clip->name = recording.name;
            clip->gain = gainOfLevel(static_cast<double>(record.level));
            clip->color = own(record.colour, colour);
            clip->srcEnd = clip->srcStart + length * 60 / tempo;
            if (stretched) {
                clip->followsTempo = true;
                clip->warps = std::vector<WarpMarker>{{0, clip->srcStart}, {length, *clip->srcEnd}};
            }
            clips.push_back(std::move(clip));
        }
        std::ranges::stable_sort(clips, {}, &AudioClip::start);
        return joinWarpPieces(std::move(clips));
    }

    // A clip whose tempo changes within it is written as pieces, one between each two warp markers: pieces that follow
    // on in the song and in the file are one clip again, with all its markers.
    static std::vector<AudioClipPtr> joinWarpPieces(std::vector<AudioClipPtr> clips) {
        std::vector<AudioClipPtr> joined;
        for (const AudioClipPtr& clip : clips) {
            AudioClip* last = joined.empty() ? nullptr : joined.back().get();
            const bool continues = last && last->followsTempo && clip->followsTempo && last->file == clip->file &&
                                   last->gain == clip->gain && last->color == clip->color && last->warps &&
                                   clip->warps &&
                                   std::abs(last->start + last->length - clip->start) < 1 / ticksPerBeat &&
                                   std::abs(last->srcEnd.value_or(0) - clip->srcStart) < 1e-4;
            if (!continues) {
                joined.push_back(clip);
                continue;
            }
            const double shift = clip->start - last->start;
            for (size_t i = 1; i < clip->warps->size(); ++i) {
                const WarpMarker marker = (*clip->warps)[i];
                last->warps->push_back({marker.beat + shift, marker.sec});
            }
            last->length = clip->start + clip->length - last->start;
            last->srcEnd = clip->srcEnd;
        }
        return joined;
    }

    double tempoAt(double beat) const {
        const std::vector<TempoPoint>& points = tempoMap_.pts();
        const auto after = std::ranges::upper_bound(points, beat, {}, &TempoPoint::beat);
        return after == points.begin() ? points.front().bpm : std::prev(after)->bpm;
    }

    // A recording's stream as a WAV file in the work folder, made once for each stream.
    std::optional<Path> wavFor(const Recording& recording) {
        if (const auto* cached = findValue(wavs_, recording.stream)) return *cached;
        std::optional<Path> file;
        const int64_t length = container_->length(recording.stream);
        if (!workDir_.empty() && length > RecordingStreamLayout::head &&
            (recording.channels == 1 || recording.channels == 2) && recording.rate >= 1) {
            static const Regex unsafe("[^A-Za-z0-9 ._-]+");
            std::string name = trimmed(unsafe.replaceAll(recording.name, "_"));
            if (name.empty()) name = "audio";
            name = name.substr(0, 60);
            if (!lowerASCII(name).ends_with(".wav")) name += ".wav";
            // A folder for each stream keeps the file named as the recording, which a song written again names it.
            const Path folder = workDir_ / fmt::format("{:02d}", recording.stream);
            file = folder / name;
            if (MediaBudget::used()) {
                MediaBudget::spend(length);
                createFolders(folder);
                streamWAV(container_->pieces(recording.stream), length, recording.rate, recording.channels, *file);
            }
        }
        wavs_.emplace(recording.stream, file);
        return file;
    }

    void instrumentChain(Track& track, int64_t id, const Device& device) {
        PluginPtr instrument = pluginOf(device, PluginRole::instrument, track.name, nullptr);
        track.channel->plugins.push_back(instrument);
        if (device.type == Rex2::rexType) {
            rexPlayer(track.name, *instrument, device);
            played_.insert(id);
        }
        if (device.type == nnxtType && nnxtZones(device.patch) > 0) {
            Todo::plugin(song_, track.name, *instrument,
                         "its samples are not read: Reason keeps a song's samples in an encoded part of the file");
        }
        for (const Cable& cable : cables_) {
            if (cable.deviceA != id || cable.socketA != 1) continue;
            const Device* arp = rack_.find(cable.deviceB);
            if (!arp || arp->type != StockFX::reasonArpProduct) continue;
            track.channel->plugins.insert(track.channel->plugins.begin(), arpeggiator(*arp, track.name, song_));
            break;
        }
    }

    static std::optional<RexLoop> loopOf(const Device& device) {
        return Rex2::octoRex(device.patch, ReasonFX::parmTables(device.ptchParm).small, device.name,
                             patchNameOf(device));
    }

    static std::string patchNameOf(const Device& device) {
        return std::ssize(device.ptchDesc) >= PatchDescLayout::shortest
                   ? countedString(device.ptchDesc, PatchDescLayout::name).first
                   : "";
    }

    void rexPlayer(const std::string& track, Plugin& plugin, const Device& device) {
        plugin.rex = loopOf(device);
        plugin.name = "Dr. Octo Rex";
        if (!plugin.rex || plugin.rex->file) return;
        const std::string where = plugin.rex->whereText.empty() ? "" : ", " + plugin.rex->whereText;
        song_.warnings.push_back(
            "'" + track + "': the Dr. Octo Rex loop (" + plugin.rex->name + where +
            ") was not found on this Mac (Reason keeps a loop's file name in an encoded part of the "
            "song; only its folder and slice count are readable)");
    }

    // The players that no track plays, which may play their loops by themselves.
    void rexUnplayed() {
        std::vector<int64_t> unplayed;
        std::map<std::string, int> named;
        for (const auto& [id, device] : rack_.devices) {
            if (device.type != Rex2::rexType || played_.contains(id)) continue;
            unplayed.push_back(id);
            ++named[device.name];
        }
        std::map<std::string, int> seen;
        for (const int64_t id : unplayed) {
            const Device& device = rack_.devices.at(id);
            const int total = named[device.name];
            const std::string suffix =
                total > 1 ? fmt::format(" ({} of {})", ++seen[device.name], total) : std::string();
            const std::optional<RexLoop> loop = loopOf(device);
            std::string loopText = "no loop loaded";
            if (loop) {
                loopText = fmt::format("{} ({} slices{})", loop->name, loop->slices,
                                       loop->whereText.empty() ? "" : ", " + loop->whereText);
                if (const size_t more = loop->others.size()) {
                    loopText += fmt::format(", {} more loop{}", more, more == 1 ? "" : "s");
                }
            }
            const std::string patchName = patchNameOf(device);
            Todo::add(song_,
                      Todo{.track = (device.name.empty() ? "Dr. Octo Rex" : device.name) + suffix,
                           .kind = "instrument",
                           .what = patchName.empty() ? "Dr. Octo Rex" : "Dr. Octo Rex, patch \"" + patchName + "\"",
                           .problem = "not converted: its sequencer track has no notes (loop: " + loopText +
                                      "); whether it plays its loop by itself (its Run button) is not read",
                           .action = "If it plays in the song, open the song in Reason, use Copy Loop to Track "
                                     "on it and convert again."});
        }
    }

    void applyChannel(Track& track, const Device& channel) {
        Channel& strip = *track.channel;
        if (const auto level = lookUp(channel.big, MixerParm::level))
            strip.volume = gainOfLevel(static_cast<double>(*level));
        if (const auto pan = lookUp(channel.big, MixerParm::pan)) strip.pan = panOfValue(static_cast<double>(*pan));
        strip.mute = lookUp(channel.small, MixerParm::mute).value_or(0) != 0;
        strip.solo = lookUp(channel.small, MixerParm::solo).value_or(0) != 0;
        for (const int64_t id : channel.chain) {
            if (const Device* device = rack_.find(id)) {
                strip.plugins.push_back(pluginOf(*device, PluginRole::audioFX, track.name, &song_));
            }
        }
        for (int slot = 0; slot < fxSends; ++slot) {
            const TrackPtr target = returnOfSlot(slot);
            if (lookUp(channel.small, MixerParm::sendOn(slot)).value_or(0) == 0 || !target) continue;
            const double level = static_cast<double>(
                std::max<int64_t>(lookUp(channel.small, MixerParm::sendLevel(slot)).value_or(0), 0));
            const bool pre = lookUp(channel.small, MixerParm::sendPreFader(slot)).value_or(0) != 0;
            strip.sends.push_back({target, sendGain(level), pre ? SendMode::pre : SendMode::post});
        }
    }

    void placeInFolders(const std::vector<std::string>& path, const TrackPtr& track) {
        TrackPtr parent;
        for (size_t length = 1; length <= path.size(); ++length) {
            const std::vector<std::string> prefix(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(length));
            TrackPtr& folder = folders_[prefix];
            if (!folder) {
                folder = std::make_shared<Track>(prefix.back(), TrackKind::group);
                folder->stack = StackKind::folder;
                folder->color = Colours::reasonHex(lookUp(sequencer_.folderColours, prefix).value_or(std::nullopt));
                (parent ? parent->children : top_).push_back(folder);
            }
            parent = folder;
        }
        (parent ? parent->children : top_).push_back(track);
    }

    void readMixerAutomation() {
        for (const SeqTrack& seq : sequencer_.tracks) {
            for (const AutoLane& lane : seq.autos) {
                if (lane.clips.empty()) continue;
                if (!mixerLane(seq.device, lane)) ++lostLanes_;
            }
        }
    }

    bool mixerLane(int64_t id, const AutoLane& lane) {
        if (&lane == tempoLane_) return true;
        if (master_ && id == *master_ && lane.parameter == MixerLane::masterLevel) {
            auto points = lanePoints(lane.clips, song_.master->volume, volumeOf, songEnd_);
            song_.master->automation.push_back(laneOf(AutoKind::volume, points));
            return true;
        }
        const auto track = channelTracks_.find(id);
        if (track == channelTracks_.end()) return false;
        Channel& strip = *track->second->channel;
        if (lane.parameter == MixerLane::level) {
            strip.automation.push_back(
                laneOf(AutoKind::volume, lanePoints(lane.clips, strip.volume, volumeOf, songEnd_)));
        } else if (lane.parameter == MixerLane::pan) {
            strip.automation.push_back(laneOf(AutoKind::pan, lanePoints(lane.clips, strip.pan, panOf, songEnd_)));
        } else if (lane.parameter == MixerLane::mute) {
            strip.automation.push_back(
                laneOf(AutoKind::mute, lanePoints(lane.clips, strip.mute ? 1 : 0, muteOf, songEnd_)));
        } else {
            return false;
        }
        return true;
    }

    static AutomationPtr laneOf(AutoKind kind, const std::vector<std::pair<int64_t, double>>& points) {
        std::vector<AutoPoint> converted;
        converted.reserve(points.size());
        for (const auto& [tick, value] : points) converted.push_back({.time = beatsOf(tick), .value = value});
        return std::make_shared<Automation>(AutoTarget{.kind = kind}, std::move(converted), std::nullopt, "reason");
    }

    void placeTracks() {
        song_.tracks = std::move(top_);
        std::ranges::stable_sort(returns_, {}, &Return::slot);
        for (const Return& fx : returns_) song_.tracks.push_back(fx.track);
    }

    void report() {
        song_.lost.push_back(fmt::format(fmt::runtime(devicesLine), rack_.devices.size()));
        if (lostLanes_ > 0) {
            song_.lost.push_back(fmt::format(
                "{} automation lanes of device parameters (only mixer level, pan and mute, and the master level, are "
                "carried)",
                lostLanes_));
        }
        if (unknownControllers_ > 0) {
            song_.lost.push_back(fmt::format("{} of note clips whose controller is no MIDI controller",
                                             counted(unknownControllers_, "controller lane")));
        }
        reportPatternLanes();
        song_.lost.emplace_back(blocksLine);
        if (withoutNotes_ > 0) {
            song_.warnings.push_back(fmt::format(
                "{} sequencer tracks without notes (device or automation tracks) are not tracks of their own",
                withoutNotes_));
        }
        std::set<std::string> kinds;
        for (const int64_t id : rack_.order) {
            const Device& device = rack_.devices.at(id);
            kinds.insert(device.kind.empty() ? device.name : device.kind);
        }
        ExtValue::Array kindList;
        for (const std::string& kind : kinds) {
            if (std::ssize(kindList) == mostDeviceKinds) break;
            kindList.emplace_back(kind);
        }
        song_.ext["reason"] = ExtValue::Object{
            {"body", tag_}, {"devices", static_cast<int64_t>(rack_.devices.size())}, {"device_kinds", kindList}};
    }

    // Which pattern a pattern device plays when: each device's pattern clips, in the order its tracks come.
    void reportPatternLanes() {
        std::vector<std::pair<int64_t, int64_t>> clips;  // device, clips
        for (const SeqTrack& seq : sequencer_.tracks) {
            if (seq.patternClips == 0) continue;
            const auto same = std::ranges::find(clips, seq.device, &std::pair<int64_t, int64_t>::first);
            if (same != clips.end()) {
                same->second += seq.patternClips;
            } else {
                clips.emplace_back(seq.device, seq.patternClips);
            }
        }
        for (const auto& [id, count] : clips) {
            const Device* device = rack_.find(id);
            const std::string name = device ? device->name : "Track " + std::to_string(id);
            song_.lost.push_back(fmt::format("{} of '{}'{}: which of its patterns plays when (its patterns' notes are "
                                             "not read)",
                                             counted(count, "pattern clip"), name,
                                             device ? " (" + deviceLabel(*device) + ")" : ""));
        }
    }

    Path path_;
    Path workDir_;
    Project song_;
    Bytes file_;
    std::optional<Container> container_;
    Bytes body_;
    std::string tag_;
    Chunks tree_;
    Rack rack_;
    std::vector<Cable> cables_;
    std::map<int64_t, std::set<int64_t>> neighbours_;
    std::set<int64_t> inserts_;
    std::optional<int64_t> master_;
    Sequencer sequencer_;
    TempoMap tempoMap_{{}};
    std::vector<Return> returns_;
    std::map<std::vector<std::string>, TrackPtr> folders_;
    std::vector<TrackPtr> top_;
    std::map<int64_t, TrackPtr> channelTracks_;
    std::map<int64_t, std::optional<Path>> wavs_;
    std::set<int64_t> played_;             // loop players that a track plays
    const AutoLane* tempoLane_ = nullptr;  // carried as the song's tempo
    std::optional<int64_t> songEnd_;       // in ticks, where the song says
    int lostLanes_ = 0;
    int withoutNotes_ = 0;
    int64_t unknownControllers_ = 0;
};

}  // namespace

Project read(const Path& path, const Path& workDir) { return Reader(path, workDir).read(); }

}  // namespace trell::ReasonReader
