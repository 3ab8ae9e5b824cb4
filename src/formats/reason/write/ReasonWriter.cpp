#include "formats/reason/write/ReasonWriter.h"

#include <fmt/format.h>

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/sampler/DrumPads.h"
#include "devices/sampler/SamplerAudio.h"
#include "devices/sampler/SamplerPreset.h"
#include "devices/stock/Schema.h"
#include "devices/stock/notes/Arpeggiator.h"
#include "devices/stock/notes/Pitch.h"
#include "devices/stock/reason/ReasonFX.h"
#include "files/Safety.h"
#include "formats/reason/format/Container.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/format/Seeds.h"
#include "formats/reason/write/DeviceNodes.h"
#include "formats/reason/write/NNXTPatch.h"
#include "formats/reason/write/Recordings.h"
#include "formats/reason/write/Seeds.h"
#include "formats/reason/write/SongParts.h"
#include "model/Colours.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::ReasonWriter {

using namespace Reason;

namespace {

constexpr const char* templateDamaged = "Reason template is damaged";
constexpr int64_t masterDevice = 1;
constexpr int64_t defaultInstrument = 5;
constexpr int64_t mixChannel = 6;
constexpr int64_t audioDevice = 9;
constexpr std::array<int64_t, 5> prototypeDevices{5, 6, 7, 8, 9};
constexpr int fxSends = 8;
constexpr int64_t midiOutSeed = 23;
constexpr int64_t vst3InstrumentSeed = 24;
constexpr int64_t vst3EffectSeed = 26;
constexpr std::array<uint8_t, 6> noteCableHead{0xBC, 0x02, 0x01, 0x00, 0x00, 0x01};
constexpr std::array<uint8_t, 6> audioCableHead{0xBC, 0x02, 0x01, 0x00, 0x00, 0x00};

bool isPrototype(int64_t id) { return contains(prototypeDevices, id); }

Bytes cableBytes(ByteView head, int64_t a, int64_t socketA, int64_t b, int64_t socketB) {
    Bytes raw = toBytes(head);
    for (const int64_t value : {a, socketA, b, socketB, int64_t{1}}) append(raw, u32Bytes(value));
    return raw;
}

int64_t trackDevice(const Node& track) {
    const NodePtr head = track.child("TRDC");
    return head ? u32At(head->raw, 9).value_or(0) : -1;
}

Nodes& kidsOf(const NodePtr& node) {
    if (!node || !node->kids) throw ConversionError(templateDamaged, "ReasonWriter-745");
    return *node->kids;
}

Bytes dchl(const std::vector<int64_t>& devices) {
    Bytes raw{0xBC, 0x01, 0x00, 0x00, 0x00};
    append(raw, u32Bytes(std::ssize(devices)));
    for (const int64_t device : devices) append(raw, u32Bytes(device));
    return raw;
}

double songEnd(const Project& song) {
    double end = 16;
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) {
            double notes = 0;
            for (const Note& note : clip->notes) notes = std::max(notes, note.time + note.duration);
            end = std::max(end, clip->start + std::max(clip->length, notes));
        }
        for (const AudioClipPtr& clip : track->audioClips) end = std::max(end, clip->start + clip->length);
        for (const AutomationPtr& lane : track->channel->automation) {
            for (const AutoPoint& point : lane->points) end = std::max(end, point.time);
        }
    }
    for (const AutomationPtr& lane : song.master->automation) {
        for (const AutoPoint& point : lane->points) end = std::max(end, point.time);
    }
    return end;
}

// One song being written: the template being edited and what the track writers share.
class Writer {
public:
    Writer(Project& song, Path output, std::optional<Path> work)
        : song_(song), output_(std::move(output)), work_(std::move(work)), seeds_(seedsFolder()) {}

    Counts write() {
        loadTemplate();
        measureSong();
        firstReturnPass();
        prepareTracks();
        writeReturns();
        writeMaster();
        writeTracks();
        writeRackAndSettings();
        writeFile();
        report();
        return counts_;
    }

private:
    // Template and prototypes.
    void loadTemplate() {
        top_ = seeds_.templateSong();
        if (!top_.front()->kids || !top_.front()->child("BODY"))
            throw ConversionError(templateDamaged, "ReasonWriter-742");
        const NodePtr body = top_.front()->child("BODY");
        if (body->raw.size() < SeedLayout::bodyHead) throw ConversionError(templateDamaged, "ReasonWriter-745");
        bodyHead_ = Bytes(body->raw.begin(), body->raw.begin() + SeedLayout::bodyHead);
        std::optional<Nodes> list = parseNodes(body->raw, SeedLayout::bodyHead);
        if (!list || list->size() < 2) throw ConversionError(templateDamaged, "ReasonWriter-745");
        bodyList_ = std::move(*list);
        songNode_ = bodyList_.front();
        devices_ = need(songNode_, "DEVL", templateDamaged);
        cables_ = need(songNode_, "CCTL", templateDamaged);
        plans_ = need(songNode_, "PLCL", templateDamaged);
        sequencer_ = need(songNode_, "SQCT", templateDamaged);
        for (const NodePtr& device : kidsOf(devices_)) templateDevices_[descID(*device)] = device;
        for (const int64_t id : {defaultInstrument, mixChannel, audioDevice}) {
            if (!templateDevices_.contains(id)) throw ConversionError(templateDamaged, "ReasonWriter-745");
        }
        std::erase_if(kidsOf(devices_), [](const NodePtr& device) { return isPrototype(descID(*device)); });
        for (const NodePtr& cable : kidsOf(cables_)) {
            if (u32At(cable->raw, 6) == mixChannel) channelCables_.push_back(cable);
        }
        std::erase_if(kidsOf(cables_), [](const NodePtr& cable) {
            return isPrototype(u32At(cable->raw, 6).value_or(0)) || isPrototype(u32At(cable->raw, 14).value_or(0));
        });
        Nodes& plans = kidsOf(plans_);
        if (plans.empty()) throw ConversionError(templateDamaged, "ReasonWriter-745");
        planPrototype_ = plans.front();
        plans.clear();
        const NodePtr folder = need(need(sequencer_, "TTCT", templateDamaged), "TFFM", templateDamaged);
        trackList_ = need(folder, "TFCT", templateDamaged);
        rootFolder_ = need(folder, "TFDC", templateDamaged);
        for (const NodePtr& track : kidsOf(trackList_)) {
            if (!noteTrack_ && trackDevice(*track) == defaultInstrument) noteTrack_ = track;
            if (!audioTrack_ && trackDevice(*track) == audioDevice) audioTrack_ = track;
        }
        if (!noteTrack_ || !audioTrack_) throw ConversionError(templateDamaged, "ReasonWriter-745");
        const NodePtr clip = path(audioTrack_, {"LNCT", "LANF", "LCCT", "LCFM", "SNCT", "SNIF"});
        clipHeader_ = need(clip, "SNIC", templateDamaged);
        clipSource_ = need(clip, "SASF", templateDamaged);
        recording_ = path(audioTrack_, {"TRRF", "TRRL", "TREF"});
        std::erase_if(kidsOf(trackList_), [](const NodePtr& track) { return isPrototype(trackDevice(*track)); });
        const NodePtr stil = need(bodyList_.back(), "STIL", templateDamaged);
        Nodes& entries = kidsOf(stil);
        if (entries.size() < 5) throw ConversionError(templateDamaged, "ReasonWriter-745");
        stilNote_ = entries[2];
        stilAutomation_ = entries[4];
        entries.resize(2);
        stil_ = stil;
    }

    void measureSong() {
        songEnd_ = songEnd(song_);
        songTicks_ = toInteger<int64_t>(std::ceil(songEnd_ / 4), "the song's length") * ticksPerBar;
        for (const char* key :
             {"tracks", "notes", "midi_clips", "folders", "automation_lanes", "audio_clips", "vst3", "midi_out"}) {
            counts_[key] = 0;
        }
    }

    void firstReturnPass() {
        for (const TrackPtr& track : song_.allTracks()) {
            if (track->kind == TrackKind::returnTrack) returnTracks_.push_back(track);
        }
        for (size_t i = 0; i < returnTracks_.size() && i < fxSends; ++i) {
            returns_[returnTracks_[i]->serial()] = static_cast<int>(i);
        }
        library_ = seeds_.deviceLibrary();
        arp_ = seeds_.arpSeed();
        for (const int64_t key : {midiOutSeed, vst3InstrumentSeed, vst3EffectSeed}) {
            if (!library_.contains(key)) throw ConversionError("Reason device library is damaged", "ReasonWriter-439");
        }
        for (size_t i = 0; i < returnTracks_.size(); ++i) {
            const Track& fx = *returnTracks_[i];
            for (const PluginPtr& plugin : fx.channel->plugins) dropTodos(fx.name, *plugin);
            if (i < fxSends) continue;
            for (const PluginPtr& plugin : fx.channel->plugins) {
                if (plugin->stock && plugin->stock->source == "renoise.DelayDry") continue;
                Todo::plugin(song_, fx.name, *plugin,
                             "not written: Reason's Master Section has eight FX sends; this return and the sends to it "
                             "are left out");
            }
        }
    }

    void prepareTracks() {
        for (const TrackPtr& track : song_.allTracks()) {
            if (bakeChord(*track)) {
                const auto chord = std::ranges::find_if(track->channel->plugins,
                                                        [](const PluginPtr& p) { return StockFX::isNoteFX(p->stock); });
                baked_.insert((*chord)->serial());
            }
        }
        mixes_ = folderMix(song_);
        songPath_ = Safety::resolve(output_);
        if (!work_) return;
        SamplerAudio::RoughNotes rough;
        SamplerAudio::Rendered rendered = SamplerAudio::plan(song_, TempoMap(song_.tempo), *work_, &rough);
        rendered_ = std::move(rendered.tracks);
        rough_ = std::move(rough);
        for (const std::string& failure : rendered.failures) song_.warnings.push_back(failure);
    }

    NodePtr templateDevice(int64_t id) const {
        for (const NodePtr& device : kidsOf(devices_)) {
            if (descID(*device) == id) return device;
        }
        return nullptr;
    }

    void removeTemplateDevice(int64_t id) {
        std::erase_if(kidsOf(devices_), [&](const NodePtr& device) { return descID(*device) == id; });
        std::erase_if(kidsOf(cables_),
                      [&](const NodePtr& cable) { return u32At(cable->raw, 6) == id || u32At(cable->raw, 14) == id; });
    }

    void cable(ByteView head, int64_t a, int64_t socketA, int64_t b, int64_t socketB) {
        kidsOf(cables_).push_back(Node::leaf("CNCT", cableBytes(head, a, socketA, b, socketB)));
    }

    // A stereo pair: the receiving device's sockets from the sending device's.
    void stereo(int64_t to, int64_t toSocket, int64_t from, int64_t fromSocket) {
        cable(audioCableHead, to, toSocket, from, fromSocket);
        cable(audioCableHead, to, toSocket + 1, from, fromSocket + 1);
    }

    void writeReturns() {
        for (size_t n = 0; n < returnTracks_.size() && n < fxSends; ++n) {
            const Track& fx = *returnTracks_[n];
            const std::optional<int64_t> templateNumber = n == 0   ? std::optional<int64_t>(3)
                                                          : n == 1 ? std::optional<int64_t>(4)
                                                                   : std::nullopt;
            const NodePtr templateNode = templateNumber ? templateDevice(*templateNumber) : nullptr;
            if (templateNode) setDesc(*templateNode, *templateNumber, fx.name);
            std::vector<PluginPtr> effects;
            for (const PluginPtr& plugin : fx.channel->plugins) {
                if (plugin->role == PluginRole::audioFX) effects.push_back(plugin);
            }
            if (templateNode && effects.size() == 1 && effects[0]->sourceApp == "Reason" && !effects[0]->stock &&
                !effects[0]->eq && toBytes(effects[0]->pluginID) == kindOf(*templateNode)) {
                returnDevices_.push_back(*templateNumber);
                if (!effects[0]->enabled && !setBypass(*templateNode)) {
                    Todo::plugin(song_, fx.name, *effects[0],
                                 "bypassed in the source, but written active: its Reason device has no bypass switch "
                                 "the converter can set");
                }
                continue;
            }
            std::vector<int64_t> chain = addInserts(fx, std::nullopt, nullptr, std::nullopt);
            if (chain.empty() && !effects.empty()) {
                if (templateNumber) removeTemplateDevice(*templateNumber);
                const std::string number = std::to_string(n + 1);
                Todo::add(song_, Todo{.track = fx.name,
                                      .kind = "track",
                                      .what = "FX return",
                                      .problem = "FX " + number +
                                                 " is empty: none of this return's effects could be written, so the "
                                                 "sends to it play nothing",
                                      .action = "Put a replacement effect on FX " + number +
                                                " in Reason's Master Section (cabled to its FX " + number +
                                                " send and return)."});
                continue;
            }
            if (chain.empty()) {
                auto gain = std::make_shared<Plugin>(fx.name);
                gain->stock = StockFX::newStock("gain", "reason.GainTool", {});
                chain = addInserts(fx, std::nullopt, nullptr, std::vector<PluginPtr>{gain});
            }
            append(returnDevices_, chain);
            if (const NodePtr head = templateDevice(chain.front())) setDesc(*head, chain.front(), fx.name);
            if (templateNumber) removeTemplateDevice(*templateNumber);
            const auto send = static_cast<int64_t>(2 * n);
            stereo(chain.front(), 0, masterDevice, send);
            cable(audioCableHead, masterDevice, send, chain.back(), 0);
            cable(audioCableHead, masterDevice, send + 1, chain.back(), 1);
        }
    }

    void writeMaster() {
        const NodePtr master = templateDevice(masterDevice);
        if (!master) throw ConversionError(templateDamaged, "ReasonWriter-745");
        std::set<Serial> automated;
        for (const AutomationPtr& lane : song_.master->automation) {
            if (const PluginPtr plugin = lane->target.plugin.lock()) automated.insert(plugin->serial());
        }
        double level = song_.master->volume;
        std::vector<PluginPtr> folded;
        for (const PluginPtr& plugin : song_.master->plugins) {
            if (!plugin->stock || plugin->stock->kind != "gain" || plugin->role != PluginRole::audioFX ||
                !plugin->enabled || automated.contains(plugin->serial())) {
                continue;
            }
            const double gain = lookUp(plugin->stock->params, "gain").value_or(0);
            if (!std::isfinite(gain)) continue;
            level *= gainFromDB(gain);
            folded.push_back(plugin);
        }
        setMaster(*master, level);
        for (const PluginPtr& plugin : song_.master->plugins) dropTodos("Master", *plugin);
        for (const PluginPtr& plugin : song_.master->plugins) {
            if (contains(folded, plugin)) {
                Todo::plugin(song_, "Master", *plugin,
                             fmt::format("written into the Master Section's level ({:+.1f} dB)",
                                         lookUp(plugin->stock->params, "gain").value_or(0)));
            } else if (plugin->role == PluginRole::audioFX) {
                lost_.push_back("master effect " + plugin->name);
                Todo::plugin(song_, "Master", *plugin,
                             "not written: the converter writes no effects on Reason's Master Section (its insert "
                             "holds the template's mastering suite)");
            }
        }
        if (level > 0 && dbFromGain(level) > masterMaxDB + 0.01) {
            Todo::add(song_, Todo{.track = "Master",
                                  .kind = "track",
                                  .what = "level",
                                  .problem = fmt::format("the master level ({:+.1f} dB) is above the Master Section's "
                                                         "+8.1 dB: set to +8.1 dB",
                                                         dbFromGain(level)),
                                  .action = "Check the song's level."});
        }
        NodePtr masterTrack;
        for (const NodePtr& track : kidsOf(trackList_)) {
            if (!masterTrack && trackDevice(*track) == masterDevice) masterTrack = track;
        }
        if (!masterTrack) throw ConversionError(templateDamaged, "ReasonWriter-745");
        const double volume = song_.master->volume;
        for (const AutomationPtr& lane : song_.master->automation) {
            if (lane->target.kind == AutoKind::volume && !lane->points.empty()) {
                kidsOf(need(masterTrack, "LNCT", templateDamaged))
                    .push_back(autoLane(AutoKind::volume, {7, 0, 1000}, lane->points, songTicks_,
                                        volume > 0 ? level / volume : 1, false));
                ++counts_["automation_lanes"];
            } else {
                lost_.push_back("master " + std::string(rawValue(lane->target.kind)) + " automation");
            }
        }
        folderTodos(song_);
    }

    void writeTracks() {
        Nodes list = kidsOf(trackList_);
        sequencerTracks_ = 2;
        for (const TrackPtr& track : song_.tracks) sequencerTracks_ += addTrack(*track, list);
        trackList_->kids = std::move(list);
        if (!inputTracks_.empty()) writeInputTable();
    }

    // The hardware input tracks, by their position among all sequencer tracks; a folder takes no number.
    void writeInputTable() {
        std::map<const Node*, int64_t> index;
        int64_t next = 0;
        const auto walk = [&](const auto& self, const Nodes& nodes) -> void {
            for (const NodePtr& node : nodes) {
                if (node->tag == "TFFM") {
                    self(self, kidsOf(need(node, "TFCT", templateDamaged)));
                } else {
                    index[node.get()] = next++;
                }
            }
        };
        walk(walk, kidsOf(trackList_));
        const NodePtr table = need(sequencer_, "STRM", templateDamaged);
        const std::optional<uint32_t> first = u32At(table->raw, 5);
        if (!first || std::ssize(table->raw) < 13 + 4 * int64_t{*first})
            throw ConversionError(templateDamaged, "ReasonWriter-745");
        Bytes raw(table->raw.begin(), table->raw.begin() + 9);
        append(raw, u32Bytes(std::ssize(inputTracks_)));
        raw.insert(raw.end(), table->raw.begin() + 13, table->raw.begin() + 13 + 4 * int64_t{*first});
        for (const NodePtr& track : inputTracks_) append(raw, u32Bytes(index.at(track.get())));
        table->raw = std::move(raw);
    }

    // Reports for the effects of a plug-in that earlier steps listed, before this writer says its own.
    void dropTodos(const std::string& track, const Plugin& plugin) {
        const std::string what = Todo::label(plugin);
        std::erase_if(song_.todo, [&](const TodoPtr& entry) {
            return entry->track == track && entry->what == what && entry->kind != "track";
        });
    }

    int trackIndex(const Track& track, const Node& device) const {
        if (const std::optional<int> nearest = Colours::nearest(track.color, Colours::reasonHexes)) return *nearest;
        if (const NodePtr desc = device.child("DESC")) {
            if (const std::optional<int> colour = descColour(desc->raw)) return *colour;
        }
        return 7;
    }

    FolderMix mixOf(const Track& track) const {
        const FolderMix* mix = findValue(mixes_, track.serial());
        return mix ? *mix : FolderMix{};
    }

    void foldGroup(const Track& group) {
        for (const PluginPtr& plugin : group.channel->plugins) dropTodos(group.name, *plugin);
        for (const PluginPtr& plugin : group.channel->plugins) {
            if (plugin->stock && plugin->stock->source == "renoise.DelayDry") continue;
            lost_.push_back("effect " + plugin->name);
            Todo::plugin(song_, group.name, *plugin,
                         "not written: a Reason folder has no mixer channel, so a group's effects are left out");
        }
        const Channel& strip = *group.channel;
        if (std::abs(strip.pan) > 1e-9 || !strip.automation.empty() || !strip.sends.empty()) {
            Todo::add(song_, Todo{.track = group.name,
                                  .kind = "track",
                                  .what = "Group",
                                  .problem = "a Reason folder has no mixer channel: the group's fader and mute are on "
                                             "its tracks, its pan, sends and automation are not carried",
                                  .action = "Set them up again on the group's tracks."});
        }
    }

    NodePtr sequencerTrack(int64_t device, int colour, bool automation) {
        NodePtr track = noteTrack_->copy();
        const NodePtr head = need(track, "TRDC", templateDamaged);
        if (head->raw.size() < 25) throw ConversionError(templateDamaged, "ReasonWriter-745");
        storeBytes(head->raw, 9, u32Bytes(device));
        head->raw[18] = Colours::reasonCode[colour];
        if (automation) std::fill_n(head->raw.begin() + 21, 4, 0xFF);
        return track;
    }

    void stilEntry(const NodePtr& prototype) { kidsOf(stil_).push_back(prototype->copy()); }

    int64_t addTrack(Track& track, Nodes& list, const std::optional<std::string>& kit = std::nullopt) {
        if (track.kind == TrackKind::group || !track.children.empty()) {
            if (track.kind == TrackKind::group) foldGroup(track);
            const std::vector<TrackPtr> pads = kitPads(track);
            Nodes children;
            int64_t added = 0;
            for (const TrackPtr& child : track.children) {
                added += addTrack(*child, children, contains(pads, child) ? std::optional(track.name) : std::nullopt);
            }
            const int64_t kitTracks = pads.empty() ? 0 : addKit(track, pads, children);
            added += kitTracks;
            if (track.kind == TrackKind::group) {
                if (kitTracks == 0) added += addGroupNotes(track, children);
                if (children.empty()) return added;
                const int64_t inside = std::ssize(children);
                list.push_back(std::make_shared<Node>(
                    "FORM", "TFFM",
                    Nodes{Node::leaf("TFDC", tfdc(track.name, inside, false,
                                                  Colours::nearest(track.color, Colours::reasonHexes))),
                          std::make_shared<Node>("CAT ", "TFCT", std::move(children))}));
                ++counts_["folders"];
                return added + 1;
            }
            append(list, children);
            if (!pads.empty()) return added;
            return added + leafTrack(track, list, kit);
        }
        return leafTrack(track, list, kit);
    }

    // A Reason folder holds no notes, so a group's own notes go on a note track of their own inside it, played by
    // the default instrument.
    int64_t addGroupNotes(const Track& group, Nodes& children) {
        const auto hasNotes = [](const MidiClipPtr& clip) { return !clip->notes.empty(); };
        if (std::ranges::none_of(group.midiClips, hasNotes)) return 0;
        auto notes = std::make_shared<Track>(group.name, TrackKind::instrument);
        notes->color = group.color;
        notes->midiClips = group.midiClips;
        mixes_[notes->serial()] = group.children.empty() ? mixOf(group) : mixOf(*group.children.front());
        groupNoteTracks_.push_back(notes);
        Todo::add(song_, Todo{.track = group.name,
                              .kind = "track",
                              .what = "notes of the group",
                              .problem = "a Reason folder holds no notes: the group's own notes are on a track of "
                                         "the same name in the folder, played by the default instrument",
                              .action = "Load the instrument that should play them on that track."});
        return leafTrack(*notes, children, std::nullopt);
    }

    static const Plugin* samplerOf(const Track& track) {
        for (const PluginPtr& plugin : track.channel->plugins) {
            if (plugin->role == PluginRole::instrument && plugin->sampler) return plugin.get();
        }
        return nullptr;
    }

    // The pads of a drum kit that its one NN-XT patch holds.
    static std::vector<TrackPtr> kitPads(const Track& group) {
        std::vector<TrackPtr> pads;
        if (!DrumPads::isKitGroup(group)) return pads;
        for (const TrackPtr& child : group.children) {
            if (child->drumPad && child->children.empty() && samplerOf(*child)) pads.push_back(child);
        }
        return pads;
    }

    // The kit's notes on a muted NN-XT, and one patch of all its pads.
    int64_t addKit(const Track& group, const std::vector<TrackPtr>& pads, Nodes& children) {
        DrumPads::Kit kit = DrumPads::kitSampler(group, pads);
        if (!kit.sampler) return 0;
        const std::string kitName = group.name + " (NN-XT)";
        Track kitTrack(group.name, TrackKind::instrument);
        kitTrack.color = group.color;
        DrumPads::KitClips clips = DrumPads::kitClips(group, pads);
        kitTrack.midiClips = std::move(clips.clips);
        std::vector<std::string> notes = std::move(kit.notes);
        if (clips.leftOut > 0) {
            notes.push_back(fmt::format("{} note(s) on the pads' own tracks on keys other than the pad's (not on the "
                                        "kit's note track)",
                                        clips.leftOut));
        }
        std::vector<int> velocities;
        for (const MidiClipPtr& clip : kitTrack.midiClips) {
            if (clip->muted) continue;
            for (const Note& note : clip->notes) velocities.push_back(note.velocity);
        }
        const double carry =
            nnxtTrack(kitTrack, kitName, kit.sampler, velocities, 1.0, 0, mixOf(*pads.front()), children);
        const ReasonSXT::Written patch =
            ReasonSXT::instrument(kit.sampler, group.name, songPath_, patchNames_, velocities, carry);
        std::vector<std::string> kitNotes = patch.losses;
        append(kitNotes, notes);
        std::vector<std::string> played;
        for (const TrackPtr& pad : pads) {
            if (rendered_.contains(pad->serial())) played.push_back("'" + pad->name + "'");
        }
        const auto todo = [&](std::string problem, std::string action) {
            Todo::add(song_, Todo{.track = group.name,
                                  .kind = "track",
                                  .what = "drum kit",
                                  .problem = std::move(problem),
                                  .action = std::move(action)});
        };
        if (patch.zones < 1) {
            todo("plays as audio; no NN-XT patch was written (" + join(kitNotes, ", ") +
                     "); the kit's notes are on the muted track '" + kitName + "'",
                 "Load the samples into the NN-XT on that track by hand to play the kit.");
            return 1;
        }
        ++counts_["sxt"];
        ++counts_["drum_kits"];
        const std::string file = fileName(patch.patch);
        todo("plays as audio: each pad (" + join(played, ", ") +
                 ") is an audio track playing its hits rendered with its samples; the kit's notes are on the muted "
                 "track '" +
                 kitName + "', whose NN-XT is empty",
             "To play the kit as an instrument, drag '" + file +
                 "' (beside the song) onto the NN-XT on the muted track '" + kitName +
                 "' (every pad on its own key), unmute that track's mixer channel (its MUTE button in the Mixer or the "
                 "Rack) and mute the pads' audio tracks (the pads' effects, sends and automation are on their audio "
                 "tracks).");
        if (!kitNotes.empty()) {
            todo("not in '" + file + "': " + join(kitNotes, ", "),
                 "Set these on the NN-XT by hand after loading the patch.");
        }
        return 1;
    }

    void padTodo(const Track& pad, const Plugin& sampler, const std::string& kit, bool audio) {
        const std::string base =
            audio ? "plays as audio: the audio track '" + pad.name + "' plays its hits rendered with its samples"
                  : "not written as a track: it has no hits in the song";
        if (pad.channel->mute) {
            Todo::plugin(song_, pad.name, sampler,
                         base + "; muted in the song, so left out of the drum kit '" + kit + ".sxt'");
            return;
        }
        const TodoPtr entry = Todo::plugin(song_, pad.name, sampler,
                                           fmt::format("{}; its samples are in the drum kit '{}.sxt' on key {}", base,
                                                       kit, pad.drumPad ? pad.drumPad->note : 0));
        entry->action = "See the to-do of '" + kit + "' to play the kit as an instrument.";
    }

    int64_t leafTrack(Track& track, Nodes& list, const std::optional<std::string>& kit) {
        if (track.kind == TrackKind::returnTrack) return 0;
        if (track.kind == TrackKind::audio && track.midiClips.empty()) return addAudio(track, list);
        const auto found = std::ranges::find(track.channel->plugins, PluginRole::instrument, &Plugin::role);
        const PluginPtr instrument = found == track.channel->plugins.end() ? nullptr : *found;
        if (instrument && instrument->external) return hardware(track, *instrument->external, list);
        if (kit && !rendered_.contains(track.serial())) {
            if (instrument) padTodo(track, *instrument, *kit, false);
            return 0;
        }
        if (instrument && instrument->sampler && rendered_.contains(track.serial())) {
            if (const int64_t added = addSampler(track, *instrument, list, kit)) return added;
        }
        const int64_t d = nextDevice_;
        nextDevice_ += 2;
        NodePtr device = instrumentDevice(track, instrument, d);
        NodePtr channel = templateDevices_.at(mixChannel)->copy();
        setDesc(*channel, d + 1);
        setMix(*channel, track, returns_, mixOf(track));
        const int colour = trackIndex(track, *device);
        setDevColor(*device, colour);
        setDevColor(*channel, colour);
        addInserts(track, d + 1, channel, std::nullopt);
        const std::vector<int64_t> players = notePlayers(track, d);
        kidsOf(devices_).push_back(device);
        kidsOf(devices_).push_back(channel);
        std::vector<int64_t> column = players;
        column.push_back(d);
        column.push_back(d + 1);
        rackColumns_.push_back(std::move(column));
        channelPlan_.push_back(d + 1);
        addPlanEntry(d + 1);
        cableChannel(d + 1, d);
        NodePtr notes = sequencerTrack(d, colour, false);
        const NodePtr clips =
            need(need(need(notes, "LNCT", templateDamaged), "LANF", templateDamaged), "LCCT", templateDamaged);
        clips->kids = clipNodes(track, lost_, colour);
        list.push_back(notes);
        stilEntry(stilNote_);
        int64_t written = 1;
        Nodes lanes = channelLanes(track);
        if (!lanes.empty()) {
            NodePtr automation = sequencerTrack(d + 1, colour, true);
            counts_["automation_lanes"] += std::ssize(lanes);
            need(automation, "LNCT", templateDamaged)->kids = std::move(lanes);
            list.push_back(automation);
            stilEntry(stilAutomation_);
            ++written;
        }
        ++counts_["tracks"];
        countClips(track);
        if (!track.audioClips.empty()) lost_.push_back("audio clips on '" + track.name + "'");
        return written;
    }

    NodePtr instrumentDevice(const Track& track, const PluginPtr& instrument, int64_t d) {
        if (instrument) {
            if (const std::optional<VST3Description> vst3 = vst3Of(track, *instrument)) {
                const NodePtr* seed = findValue(library_, vst3InstrumentSeed);
                if (!seed) throw ConversionError("Reason device library is damaged", "ReasonWriter-439");
                ++counts_["vst3"];
                return vstDevice(**seed, d, track.name, *vst3);
            }
        }
        if (instrument && instrument->rex) {
            NodePtr player = seeds_.octoSeed()->copy();
            setDesc(*player, d, track.name);
            ++counts_["octo_rex"];
            return player;
        }
        if (instrument && instrument->sourceApp == "Reason" && instrument->pluginID == "NNXT Digital Sampler") {
            NodePtr sampler = seeds_.nnxtSeed()->copy();
            setDesc(*sampler, d, track.name);
            ++counts_["nnxt"];
            return sampler;
        }
        NodePtr device = templateDevices_.at(defaultInstrument)->copy();
        setDesc(*device, d, track.name);
        if (!instrument || (instrument->sourceApp == "Reason" && instrument->pluginID == "RBI Device")) return device;
        const std::string problem =
            instrument->sampler
                ? "a sample instrument; Reason keeps a song's sample references in an encoded part of "
                  "the song file that the converter cannot write, so its samples are not loaded"
                : Todo::missing(*instrument, "Reason", "not available in Reason (no VST3 of it on this Mac)");
        lost_.push_back("instrument " + instrument->name + " (an ID8 plays instead)");
        Todo::plugin(song_, track.name, *instrument, problem + ": an ID8 plays the notes instead");
        return device;
    }

    Nodes channelLanes(const Track& track) {
        Nodes lanes;
        const FolderMix mix = mixOf(track);
        for (const AutomationPtr& lane : track.channel->automation) {
            const std::optional<LaneRange> range = autoLaneRange(lane->target.kind);
            if (range && !lane->points.empty()) {
                lanes.push_back(autoLane(lane->target.kind, *range, lane->points, songTicks_, mix.gain, mix.muted));
            } else {
                lost_.push_back(std::string(rawValue(lane->target.kind)) + " automation");
            }
        }
        return lanes;
    }

    // The arpeggiator and the Note Tool play into the instrument; a chord was written into the notes.
    std::vector<int64_t> notePlayers(Track& track, int64_t instrument) {
        std::vector<int64_t> players;
        bool arpeggiator = false;
        const StockFX::Warn warn([&](const std::string& text) {
            song_.warnings.push_back("'" + currentPlayer_ + "' on '" + track.name + "': " + text);
        });
        for (const PluginPtr& plugin : track.channel->plugins) {
            if (!StockFX::isNoteFX(plugin->stock)) continue;
            currentPlayer_ = plugin->name;
            const std::string& kind = plugin->stock->kind;
            if (kind == "arpeggiator") {
                if (arpeggiator) {
                    lost_.push_back("MIDI effect " + plugin->name);
                    Todo::plugin(song_, track.name, *plugin, "not written: one arpeggiator per track in Reason");
                    continue;
                }
                arpeggiator = true;
                ++counts_["arpeggiators"];
                const double bpm = song_.tempo.empty() ? 120 : song_.tempo.front().bpm;
                writePlayer(track, *plugin, arp_, StockFX::reasonArpProps(*plugin->stock, warn, bpm), plugin->name,
                            instrument, players);
            } else if (kind == "pitch") {
                if (!plugin->enabled) {
                    lost_.push_back("MIDI effect " + plugin->name);
                    Todo::plugin(song_, track.name, *plugin,
                                 "not written: it was switched off in the source, so the notes play untransposed, as "
                                 "they did there");
                    continue;
                }
                writePlayer(track, *plugin, seeds_.noteToolSeed(), StockFX::reasonNoteToolProps(*plugin->stock, warn),
                            Todo::label(*plugin), instrument, players);
            } else if (baked_.contains(plugin->serial())) {
                Todo::plugin(song_, track.name, *plugin,
                             "written into the notes: the track's clips hold the chord's notes (Reason has no player "
                             "for free intervals); edit the clips to change the chord");
            } else {
                lost_.push_back("MIDI effect " + plugin->name);
                Todo::plugin(song_, track.name, *plugin,
                             plugin->enabled ? "not written: Reason has no player that adds notes at free intervals "
                                               "(Scales & Chords builds chords of a scale)"
                                             : "not written: it was switched off in the source, so the notes play as "
                                               "written, as they did there");
            }
        }
        if (!players.empty()) cable(noteCableHead, instrument, 1, players.back(), 0);
        return players;
    }

    void writePlayer(const Track& track, const Plugin& plugin, const std::pair<NodePtr, NodePtr>& seed,
                     const StockFX::ReasonValues& values, const std::string& name, int64_t instrument,
                     std::vector<int64_t>& players) {
        const int64_t p = nextDevice_++;
        NodePtr device = seed.first->copy();
        setDesc(*device, p, name);
        const NodePtr body = need(need(device, "PTCH", "Reason arpeggiator seed is damaged"), "BODY",
                                  "Reason arpeggiator seed is damaged");
        body->raw = ReasonFX::setXMLValues(body->raw, values);
        initPatch(*device);
        if (!plugin.enabled && !setBypass(*device)) {
            Todo::plugin(song_, track.name, plugin,
                         "bypassed in the source, but written active: its Reason device has no bypass switch the "
                         "converter can set");
        }
        kidsOf(devices_).push_back(device);
        cable(noteCableHead, p, 0, players.empty() ? instrument : players.back(), 0);
        players.push_back(p);
        if (const NodePtr registry = songNode_->child("45IL"); registry && registry->kids) {
            const Bytes key = productKey(*seed.second);
            const bool listed =
                std::ranges::any_of(*registry->kids, [&](const NodePtr& e) { return productKey(*e) == key; });
            if (!listed) registry->kids->push_back(seed.second->copy());
        }
    }

    // The effects of a chain, cabled in series; on a mixer channel, between its send and return.
    std::vector<int64_t> addInserts(const Track& track, std::optional<int64_t> channel, const NodePtr& channelNode,
                                    const std::optional<std::vector<PluginPtr>>& given) {
        const std::vector<PluginPtr>& plugins = given ? *given : track.channel->plugins;
        std::vector<int64_t> written;
        for (const PluginPtr& plugin : plugins) {
            if (StockFX::isNoteFX(plugin->stock) || plugin->role == PluginRole::instrument) continue;
            if (plugin->role == PluginRole::noteFX) {
                lost_.push_back("MIDI effect " + plugin->name);
                Todo::plugin(song_, track.name, *plugin, "not written: Reason has no counterpart for it here");
                continue;
            }
            if (plugin->chains.size() >= 2 && plugin->chains.size() <= 4) {
                if (const std::optional<int64_t> rack = combinator(track, *plugin)) {
                    written.push_back(*rack);
                    continue;
                }
            }
            const std::optional<ReasonFX::DeviceChoice> choice = ReasonFX::device(*plugin);
            const NodePtr* seed = choice ? findValue(library_, choice->key) : nullptr;
            if (!choice || !seed) {
                if (const std::optional<VST3Description> vst3 = vst3Of(track, *plugin)) {
                    written.push_back(vst3Effect(track, *plugin, *vst3));
                    continue;
                }
                lost_.push_back("effect " + plugin->name);
                Todo::plugin(song_, track.name, *plugin,
                             Todo::missing(*plugin, "Reason", "not available in Reason (no VST3 of it on this Mac)") +
                                 ", left out");
                continue;
            }
            written.push_back(effectDevice(track, *plugin, *choice, **seed));
        }
        if (written.empty()) return written;
        if (channel) {
            channelNode->kids->insert(channelNode->kids->begin() + 1, Node::leaf("DCHL", dchl(written)));
            int64_t previous = *channel;
            for (const int64_t device : written) {
                stereo(device, 0, previous, 0);
                previous = device;
            }
            stereo(*channel, 0, previous, 0);
        } else {
            for (size_t i = 1; i < written.size(); ++i) stereo(written[i], 0, written[i - 1], 0);
        }
        return written;
    }

    // A rack of parallel chains: a Spider Audio splits, each chain plays, a Line Mixer sums, all in a Combinator.
    std::optional<int64_t> combinator(const Track& track, const Plugin& rack) {
        std::map<std::string, NodePtr> seeds;
        try {
            seeds = seeds_.combiSeed();
        } catch (const ConversionError&) {
            return std::nullopt;
        }
        const NodePtr* combi = findValue(seeds, "Combinator Of Devices");
        const NodePtr* spider = findValue(seeds, "Spider Audio");
        const NodePtr* mixer = findValue(seeds, "LM6 Line Mixer");
        if (!combi || !spider || !mixer) return std::nullopt;
        append(song_.warnings, rack.chainNotes);
        Nodes& devices = kidsOf(devices_);
        const size_t position = devices.size();
        const int64_t n = nextDevice_;
        nextDevice_ += 2;
        NodePtr splitter = (*spider)->copy();
        setDesc(*splitter, n + 1, "Spider Audio 1");
        devices.push_back(splitter);
        std::vector<int64_t> held{n + 1};
        std::vector<std::vector<int64_t>> chains;
        for (const std::vector<PluginPtr>& chain : rack.chains) {
            chains.push_back(addInserts(track, std::nullopt, nullptr, chain));
            append(held, chains.back());
        }
        const int64_t m = nextDevice_++;
        NodePtr sum = (*mixer)->copy();
        setDesc(*sum, m, "Line Mixer 1");
        devices.push_back(sum);
        held.push_back(m);
        NodePtr box = (*combi)->copy();
        setDesc(*box, n, rack.name.empty() ? "Combinator 1" : rack.name);
        if (!box->kids || box->kids->empty())
            throw ConversionError("Reason Combinator seed is damaged", "ReasonWriter-459");
        box->kids->insert(box->kids->begin() + 1, Node::leaf("DCHL", dchl(held)));
        const NodePtr body =
            need(need(box, "PTCH", "Reason Combinator seed is damaged"), "BODY", "Reason Combinator seed is damaged");
        body->raw = combiPatchBody(body->raw, held);
        if (!rack.enabled && !setBypass(*box)) {
            Todo::plugin(song_, track.name, rack,
                         "bypassed in the source, but written active: its Reason device has no bypass switch the "
                         "converter can set");
        }
        devices.insert(devices.begin() + static_cast<std::ptrdiff_t>(position), box);
        stereo(n + 1, 8, n, 2);
        for (size_t j = 0; j < chains.size(); ++j) {
            const auto socket = static_cast<int64_t>(2 * j);
            const bool effects =
                std::ranges::any_of(rack.chains[j], [](const PluginPtr& p) { return p->role == PluginRole::audioFX; });
            if (!chains[j].empty()) {
                stereo(chains[j].front(), 0, n + 1, socket);
                stereo(m, socket, chains[j].back(), 0);
            } else if (effects) {
                Todo::plugin(
                    song_, track.name, rack,
                    fmt::format("chain {} of the rack plays nothing in Reason: its effects are left out, so its "
                                "Line Mixer channel gets no signal",
                                j + 1));
            } else {
                stereo(m, socket, n + 1, socket);
            }
        }
        stereo(n, 2, m, 0);
        song_.warnings.push_back(fmt::format(
            "'{}' on '{}': a rack with {} parallel chains written as a Combinator (Spider Audio split, Line Mixer 6:2 "
            "sum); chain volumes / pans and the sum level are not carried over (not measured)",
            rack.name, track.name, rack.chains.size()));
        ++counts_["stock"];
        return n;
    }

    std::optional<VST3Description> vst3Of(const Track& track, const Plugin& plugin) {
        const size_t before = vst3Notes_.size();
        std::optional<VST3Description> found = reasonVST3(plugin, vst3Notes_);
        if (vst3Notes_.size() > before) {
            vst3Todos_.push_back(Todo::plugin(song_, track.name, plugin,
                                              "loaded as its VST3, at its default settings (the saved settings could "
                                              "not be converted)",
                                              Carried::defaultState));
        }
        return found;
    }

    int64_t vst3Effect(const Track& track, const Plugin& plugin, const VST3Description& vst3) {
        const int64_t number = nextDevice_++;
        const NodePtr* seed = findValue(library_, vst3EffectSeed);
        if (!seed) throw ConversionError("Reason device library is damaged", "ReasonWriter-439");
        NodePtr device = vstDevice(**seed, number, plugin.name, vst3);
        if (!plugin.enabled && !setBypass(*device)) {
            Todo::plugin(song_, track.name, plugin,
                         "bypassed in the source, but written active: its Reason device has no bypass switch the "
                         "converter can set");
        }
        kidsOf(devices_).push_back(device);
        ++counts_["vst3"];
        return number;
    }

    int64_t effectDevice(const Track& track, const Plugin& plugin, ReasonFX::DeviceChoice choice, const Node& seed) {
        if (!plugin.enabled && choice.key == ReasonFX::DeviceKey::gainTool) {
            choice.values = ReasonFX::XMLValues{
                {"Gain", 0.5}, {"Invert Left", 0}, {"Invert Right", 0}, {"Swap L-R", 0}, {"Mono", 0}};
            choice.notes.clear();
            Todo::plugin(song_, track.name, plugin,
                         "bypassed in the source: Reason's Gain Tool has no bypass switch, so it is written at 0 dB "
                         "with its switches off (its settings are not carried)");
        }
        const int64_t number = nextDevice_++;
        NodePtr device = seed.copy();
        setDesc(*device, number,
                plugin.sourceApp == "Reason" && !plugin.presetName.empty() ? plugin.presetName : plugin.name);
        const NodePtr patch = device->child("PTCH");
        const NodePtr patchParm = patch ? patch->child("PARM") : nullptr;
        const NodePtr ownParm = device->child("PARM");
        const auto damaged = [] { return ConversionError("Reason device library is damaged", "ReasonWriter-439"); };
        if (const auto* xml = std::get_if<ReasonFX::XMLValues>(&choice.values)) {
            const NodePtr body = patch ? patch->child("BODY") : nullptr;
            if (!body) throw damaged();
            try {
                body->raw = ReasonFX::setXMLValues(body->raw, *xml);
            } catch (const ConversionError&) {
                throw damaged();  // the seed lacks a setting: it would silently keep its own value
            }
        } else if (const auto* parm = std::get_if<ReasonFX::ParmValues>(&choice.values)) {
            // A value the seed does not hold would be dropped, and the device would keep the seed's.
            if (!patchParm || !parmHolds(patchParm->raw, parm->patchSmall, parm->patchBig)) throw damaged();
            patchParm->raw = setParm(patchParm->raw, parm->patchSmall, parm->patchBig);
            if (!parm->deviceSmall.empty()) {
                if (!ownParm || !parmHolds(ownParm->raw, parm->deviceSmall, {})) throw damaged();
                ownParm->raw = setParm(ownParm->raw, parm->deviceSmall, {});
            }
        } else {
            const auto& named = std::get<ReasonFX::NamedValues>(choice.values);
            std::set<std::string> set;
            if (patchParm) patchParm->raw = ReasonFX::setNamedValues(patchParm->raw, named, set);
            if (ownParm) ownParm->raw = ReasonFX::setNamedValues(ownParm->raw, named, set);
            if (std::ranges::any_of(named, [&](const auto& entry) { return !set.contains(entry.first); }))
                throw damaged();
        }
        initPatch(*device);
        if (!plugin.enabled && choice.key != ReasonFX::DeviceKey::gainTool && !setBypass(*device)) {
            Todo::plugin(song_, track.name, plugin,
                         "bypassed in the source, but written active: its Reason device has no bypass switch the "
                         "converter can set");
        }
        const Bytes kind = kindOf(seed);
        if (!contains(kinds_, kind)) kinds_.push_back(kind);
        kidsOf(devices_).push_back(device);
        ++counts_["stock"];
        for (const std::string& note : choice.notes) {
            song_.warnings.push_back("'" + plugin.name + "' on '" + track.name + "': " + note);
        }
        return number;
    }

    void samplerAudioWarning() {
        if (samplerAudioNames_.empty()) return;
        song_.warnings.push_back(fmt::format(
            "sample instruments written as audio on {} tracks ({}): each plays one recording of its notes rendered "
            "with "
            "its samples (pitch, velocity, envelope, voices, fades); the notes are on muted tracks \"… (NN-XT)\" with "
            "an empty NN-XT, and an NN-XT patch (.sxt) with the samples is written beside the song for each",
            samplerAudioNames_.size(), join(samplerAudioNames_, ", ")));
        counts_["sampler_audio_tracks"] = std::ssize(samplerAudioNames_);
    }

    void writeRackAndSettings() {
        samplerAudioWarning();
        writeRack();
        writePlan();
        rootFolder_->raw =
            tfdc("Root", std::ranges::count_if(kidsOf(trackList_), [](const NodePtr& n) { return !n->isLeaf(); }), true,
                 std::nullopt);
        const double tempo = writeTempo();
        const MeterPoint meter = song_.meter.empty() ? MeterPoint{0, 4, 4} : song_.meter.front();
        const int64_t milliTempo = clampToInteger<int64_t>(roundHalfEven(tempo * 1000));
        const int64_t milliseconds = clampToInteger<int64_t>(roundHalfEven(songEnd_ * 60000 / tempo));
        const NodePtr transport = need(sequencer_, "TRDC", templateDamaged);
        if (transport->raw.size() < 29) throw ConversionError(templateDamaged, "ReasonWriter-745");
        storeBytes(transport->raw, 5, u32Bytes(sequencerTracks_));
        storeBytes(transport->raw, 11, u32Bytes(songTicks_));
        storeBytes(transport->raw, 23, u32Bytes(milliTempo));
        transport->raw[27] = static_cast<uint8_t>(meter.num & 0xFF);
        transport->raw[28] = static_cast<uint8_t>(meter.den & 0xFF);
        if (const NodePtr arrangement = sequencer_->child("SACT");
            arrangement && arrangement->kids && !arrangement->kids->empty()) {
            if (const NodePtr settings = arrangement->kids->front()->child("SADC");
                settings && settings->raw.size() >= 10) {
                storeBytes(settings->raw, 6, u32Bytes(songTicks_));
            }
        }
        const NodePtr info = need(songNode_, "SNGI", templateDamaged);
        if (info->raw.size() < 19) throw ConversionError(templateDamaged, "ReasonWriter-745");
        storeBytes(info->raw, 5, u32Bytes(milliseconds));
        storeBytes(info->raw, 9, u32Bytes(milliTempo));
        storeBytes(info->raw, 13, u32Bytes(songTicks_));
        info->raw[17] = static_cast<uint8_t>(meter.num & 0xFF);
        info->raw[18] = static_cast<uint8_t>(meter.den & 0xFF);
        const NodePtr wwwi = need(top_.front(), "WWWI", templateDamaged);
        const std::string signature = fmt::format("{}/{}", meter.num, meter.den);
        wwwiSet(*wwwi, "SONGTEMPO", std::to_string(milliTempo));
        wwwiSet(*wwwi, "SONGSIGNATURE", signature);
        wwwiSet(*wwwi, "SONGTIMESIGNATURES", signature);
        wwwiSet(*wwwi, "SONGLENGTHPPQ", std::to_string(songTicks_));
        wwwiSet(*wwwi, "SONGLENGTHMS", std::to_string(milliseconds));
        add45IL(*songNode_, kinds_, seeds_);
    }

    void writeRack() {
        const NodePtr rack = need(songNode_, "RACK", templateDamaged);
        const ByteReader in(rack->raw, std::endian::big);
        const std::optional<uint32_t> count = in.tryAt<uint32_t>(5);
        if (!count) throw ConversionError(templateDamaged, "ReasonWriter-745");
        std::vector<std::vector<int64_t>> columns;
        int64_t at = 9;
        for (uint32_t i = 0; i < *count; ++i) {
            const std::optional<uint32_t> size = in.tryAt<uint32_t>(at);
            if (!size || !in.has(at + 4, 4 * int64_t{*size}))
                throw ConversionError(templateDamaged, "ReasonWriter-745");
            std::vector<int64_t> column;
            for (uint32_t j = 0; j < *size; ++j) column.push_back(in.at<uint32_t>(at + 4 + 4 * j));
            at += 4 + 4 * int64_t{*size};
            if (std::ranges::any_of(column, isPrototype)) continue;
            if (!returnTracks_.empty()) {
                const auto first = std::ranges::find(column, masterDevice);
                if (first != column.end()) {
                    std::erase_if(column, [](int64_t id) { return id == 3 || id == 4; });
                    const auto master = std::ranges::find(column, masterDevice);
                    column.insert(master + 1, returnDevices_.begin(), returnDevices_.end());
                }
            }
            columns.push_back(std::move(column));
        }
        append(columns, rackColumns_);
        Bytes raw(rack->raw.begin(), rack->raw.begin() + 5);
        append(raw, u32Bytes(std::ssize(columns)));
        for (const auto& column : columns) {
            append(raw, u32Bytes(std::ssize(column)));
            for (const int64_t id : column) append(raw, u32Bytes(id));
        }
        raw.insert(raw.end(), rack->raw.begin() + at, rack->raw.end());
        rack->raw = std::move(raw);
    }

    void writePlan() {
        const NodePtr plan = need(songNode_, "PLAN", templateDamaged);
        if (channelPlan_.empty()) {
            std::erase(kidsOf(songNode_), plan);
            const NodePtr routing = need(songNode_, "MRBC", templateDamaged);
            routing->raw.resize(std::min<size_t>(routing->raw.size(), 5));
            routing->raw.resize(5, 0);
            append(routing->raw, Bytes(4, 0xFF));
            return;
        }
        plan->raw.resize(std::min<size_t>(plan->raw.size(), 5));
        plan->raw.resize(5, 0);
        append(plan->raw, u32Bytes(std::ssize(channelPlan_)));
        for (const int64_t id : channelPlan_) append(plan->raw, u32Bytes(id));
    }

    double writeTempo() {
        std::set<int64_t> distinct;
        for (const TempoPoint& point : song_.tempo)
            distinct.insert(clampToInteger<int64_t>(roundHalfEven(point.bpm * 1000)));
        if (distinct.size() >= 2) {
            NodePtr transportTrack;
            for (const NodePtr& track : kidsOf(trackList_)) {
                if (!transportTrack && trackDevice(*track) == 0) transportTrack = track;
            }
            if (!transportTrack) throw ConversionError(templateDamaged, "ReasonWriter-745");
            auto [lane, settings] = tempoLane(song_.tempo, songTicks_);
            Nodes& lanes = kidsOf(need(transportTrack, "LNCT", templateDamaged));
            lanes.insert(lanes.begin(), lane);
            need(transportTrack, "TRSC", templateDamaged)->raw = std::move(settings);
            return std::ranges::min(song_.tempo, {}, &TempoPoint::beat).bpm;
        }
        return !song_.tempo.empty() && song_.tempo.front().bpm > 0 ? song_.tempo.front().bpm : 120;
    }

    static constexpr std::string_view renderedArp =
        "not written: the audio track plays the notes as written, without the arpeggio (the sample instrument is "
        "rendered without it), and Reason's arpeggiator (a Dual Arpeggio) is written only in front of an instrument "
        "device (this track has none)";

    // A sampler track plays as its rendering on an audio track; its notes go to a muted NN-XT, whose patch is written
    // beside the song.
    int64_t addSampler(const Track& track, const Plugin& instrument, Nodes& list,
                       const std::optional<std::string>& kit) {
        const TrackPtr rendering = rendered_.at(track.serial());
        if (rendering->audioClips.empty()) return 0;
        auto audio = std::make_shared<Track>(track.name, TrackKind::audio);
        audio->color = track.color;
        audio->comment = track.comment;
        audio->audioClips = rendering->audioClips;
        Channel& strip = *audio->channel;
        copyMix(strip, *rendering->channel);
        strip.output = track.channel->output;
        takeEffects(strip, *track.channel, false);
        loseArps(track, renderedArp);
        mixes_[audio->serial()] = mixOf(track);
        const int64_t added = addAudio(*audio, list);
        const auto todo = [&](const std::string& problem, const std::string& action) {
            Todo::plugin(song_, track.name, instrument, problem)->action = action;
        };
        const bool nnxt = !kit;
        if (kit) {
            padTodo(track, instrument, *kit, true);
        } else {
            nnxtPath(track, instrument, list, todo);
        }
        if (const auto* notes = findValue(rough_, track.serial()); notes && !notes->empty()) {
            todo("the audio is an approximation, not rendered: " +
                     join(std::vector<std::string>(notes->begin(), notes->end()), ", "),
                 "Compare it with the source song.");
        }
        samplerAudioNames_.push_back(track.name);
        return added + (nnxt ? 1 : 0);
    }

    template <class AddTodo>
    void nnxtPath(const Track& track, const Plugin& instrument, Nodes& list, const AddTodo& todo) {
        const std::string nnxtName = track.name + " (NN-XT)";
        std::vector<int> velocities;
        for (const MidiClipPtr& clip : track.midiClips) {
            if (clip->muted) continue;
            for (const Note& note : clip->notes) velocities.push_back(note.velocity);
        }
        const FolderMix mix = mixOf(track);
        const double pan = std::clamp(track.channel->pan + instrument.sampler->pan, -1.0, 1.0);
        const double carry =
            nnxtTrack(track, nnxtName, instrument.sampler, velocities, track.channel->volume, pan, mix, list);
        const ReasonSXT::Written patch =
            ReasonSXT::instrument(instrument.sampler, track.name, songPath_, patchNames_, velocities, carry);
        if (patch.zones == 0) {
            todo("plays as audio on the track '" + track.name + "'; no NN-XT patch was written (" +
                     join(patch.losses, ", ") + "); the notes are on the muted track '" + nnxtName + "'",
                 "Load the samples into the NN-XT on that track by hand to edit it as an instrument.");
        } else {
            ++counts_["sxt"];
            const std::string file = fileName(patch.patch);
            todo("plays as audio: the audio track '" + track.name +
                     "' plays its notes rendered with its samples; the "
                     "notes are on the muted track '" +
                     nnxtName + "', whose NN-XT is empty",
                 "To edit it as an instrument, drag '" + file +
                     "' (beside the song) onto the NN-XT on the muted track '" + nnxtName +
                     "', unmute that track's mixer channel (its MUTE button in the Mixer or the Rack: the M on the "
                     "sequencer track is a separate mute and is not lit) and mute the audio track '" +
                     track.name + "' (its effects, sends and automation are on the audio track).");
            if (!patch.losses.empty()) {
                todo("not in '" + file + "': " + join(patch.losses, ", "),
                     "Set these on the NN-XT by hand after loading the patch.");
            }
        }
    }

    // A muted NN-XT that holds the notes; the level its patch gives up to the mixer channel, in dB.
    double nnxtTrack(const Track& track, const std::string& name, const SamplerPtr& sampler,
                     const std::vector<int>& velocities, double volume, double pan, FolderMix mix, Nodes& list) {
        const int64_t id = nextDevice_;
        nextDevice_ += 2;
        NodePtr device = seeds_.nnxtSeed()->copy();
        setDesc(*device, id, name);
        NodePtr channel = templateDevices_.at(mixChannel)->copy();
        setDesc(*channel, id + 1);
        Track working(name, TrackKind::instrument);
        working.color = track.color;
        working.channel->volume = volume;
        working.channel->pan = pan;
        working.channel->mute = true;
        working.midiClips = track.midiClips;
        const double headroom = volume * mix.gain > 0 ? dbFromGain(2.5287844964389956 / (volume * mix.gain)) : 0;
        const double offset = ReasonSXT::velOffset(*sampler, velocities).median;
        double loudest = 0;
        for (const SamplerPtr& zone : SamplerPreset::zoneList(sampler)) {
            if (std::isfinite(zone->volume)) loudest = std::max(loudest, offset + 8.95 + zone->volume - 12);
        }
        const double carry = std::max(0.0, std::min(headroom, loudest));
        working.channel->volume *= gainFromDB(carry);
        setMix(*channel, working, {}, mix);
        const int colour = trackIndex(working, *device);
        setDevColor(*device, colour);
        setDevColor(*channel, colour);
        kidsOf(devices_).push_back(device);
        kidsOf(devices_).push_back(channel);
        rackColumns_.push_back({id, id + 1});
        channelPlan_.push_back(id + 1);
        addPlanEntry(id + 1);
        cableChannel(id + 1, id);
        NodePtr notes = sequencerTrack(id, colour, false);
        path(notes, {"LNCT", "LANF", "LCCT"})->kids = clipNodes(working, lost_, colour);
        list.push_back(notes);
        stilEntry(stilNote_);
        ++counts_["tracks"];
        ++counts_["nnxt"];
        countClips(working);
        return carry;
    }

    // Note effects of a track that gets no instrument device.
    void loseArps(const Track& track, std::string_view arpText = {}) {
        for (const PluginPtr& plugin : track.channel->plugins) {
            if (!StockFX::isNoteFX(plugin->stock)) continue;
            if (baked_.contains(plugin->serial())) {
                Todo::plugin(song_, track.name, *plugin,
                             "written into the notes: the track's clips hold the chord's notes (Reason has no player "
                             "for free intervals); edit the clips to change the chord");
                continue;
            }
            lost_.push_back("MIDI effect " + plugin->name);
            const bool rendered = arpText == renderedArp;
            std::string problem;
            if (plugin->stock->kind == "arpeggiator") {
                problem = arpText.empty() ? "not written: Reason's arpeggiator (a Dual Arpeggio) is written only in "
                                            "front of an instrument device (this track has none)"
                                          : std::string(arpText);
            } else {
                problem = rendered ? "not written: the audio track plays the notes as written, without this MIDI "
                                     "effect (the sample instrument is rendered without it), and Reason's MIDI effects "
                                     "(players) are written only in front of an instrument device (this track has none)"
                                   : "not written: Reason's MIDI effects (players) are written only in front of an "
                                     "instrument device (this track has none)";
            }
            Todo::plugin(song_, track.name, *plugin, problem);
        }
    }

    // A hardware instrument: a MIDI Out device plays the notes, and an audio track records what comes back.
    int64_t hardware(Track& track, const ExternalInstrument& external, Nodes& list) {
        const int64_t d = nextDevice_++;
        loseArps(track);
        NodePtr device = midiOutDevice(*library_.at(midiOutSeed), d, track.name, external);
        kidsOf(devices_).push_back(device);
        const int colour = trackIndex(track, *device);
        setDevColor(*device, colour);
        rackColumns_.push_back({d});
        NodePtr notes = sequencerTrack(d, colour, false);
        path(notes, {"LNCT", "LANF", "LCCT"})->kids = clipNodes(track, lost_, colour);
        list.push_back(notes);
        stilEntry(stilNote_);
        ++counts_["tracks"];
        ++counts_["midi_out"];
        countClips(track);
        return external.audioInput != 0 ? 1 + externalReturn(track, external, list) : 1;
    }

    int64_t externalReturn(const Track& track, const ExternalInstrument& external, Nodes& list) {
        auto input = std::make_shared<Track>(track.name + " (Audio In)", TrackKind::audio);
        input->color = track.color;
        Channel& strip = *input->channel;
        copyMix(strip, *track.channel);
        strip.audioChannels = track.channel->audioChannels;
        strip.output = track.channel->output;
        takeEffects(strip, *track.channel, true);
        if (const FolderMix* mix = findValue(mixes_, track.serial())) mixes_[input->serial()] = *mix;
        const int64_t d = nextDevice_;
        const int64_t added = addAudio(*input, list);
        const auto device = std::ranges::find_if(kidsOf(devices_), [&](const NodePtr& n) { return descID(*n) == d; });
        const double gain = external.inputGain > 0 ? dbFromGain(external.inputGain) : -99;
        const int64_t step = clampToInteger<int64_t>(roundHalfEven(gain / 0.2867), -64, 63);
        if (device != kidsOf(devices_).end()) {
            if (const NodePtr body = (*device)->child("BODY"); body && body->raw.size() >= 10) {
                storeBytes(body->raw, 2, u32Bytes(external.audioStereo ? 1 : 0));
                storeBytes(body->raw, 6, u32Bytes(std::max(0, external.audioInput - 1)));
            }
            if (const NodePtr parm = (*device)->child("PARM")) parm->raw = setParm(parm->raw, {{3, step & 0xFF}}, {});
        }
        inputTracks_.push_back(list.back());
        const std::string inputs = external.audioStereo
                                       ? fmt::format("inputs {} + {}", external.audioInput, external.audioInput + 1)
                                       : fmt::format("input {}", external.audioInput);
        std::vector<std::string> parts{"its sound comes back on audio track '" + input->name + "' (" + inputs +
                                       ", monitoring on), with this track's fader, pan, sends and effects"};
        const double written = static_cast<double>(step) * 0.2867;
        if (std::abs(written - gain) > 0.2) {
            parts.push_back(
                fmt::format("its input volume {:+.1f} dB set to {:+.1f} dB (Reason's Input Gain holds -18.3 "
                            "to +18.1 dB)",
                            gain, written));
        }
        if (external.latencyMs != 0) {
            parts.push_back(fmt::format("its hardware latency {:.1f} ms not carried over (Reason has no track delay)",
                                        external.latencyMs));
        }
        Todo::add(song_, Todo{.track = track.name,
                              .kind = "track",
                              .what = "External Instrument",
                              .problem = join(parts, "; "),
                              .action = "Check that the hardware is connected to that input."});
        return added;
    }

    void addPlanEntry(int64_t channel) {
        NodePtr plan = planPrototype_->copy();
        if (plan->raw.size() >= 9) storeBytes(plan->raw, 5, u32Bytes(channel));
        kidsOf(plans_).push_back(plan);
    }

    // The template's cables from an instrument into its mixer channel, for another pair.
    void cableChannel(int64_t channel, int64_t instrument) {
        for (const NodePtr& prototype : channelCables_) {
            NodePtr copy = prototype->copy();
            if (copy->raw.size() >= 18) {
                storeBytes(copy->raw, 6, u32Bytes(channel));
                storeBytes(copy->raw, 14, u32Bytes(instrument));
            }
            kidsOf(cables_).push_back(copy);
        }
    }

    void countClips(const Track& track) {
        for (const MidiClipPtr& clip : track.midiClips) {
            if (clip->muted) continue;
            ++counts_["midi_clips"];
            counts_["notes"] += std::ssize(clip->notes);
        }
    }

    static void copyMix(Channel& to, const Channel& from) {
        to.volume = from.volume;
        to.pan = from.pan;
        to.mute = from.mute;
        to.solo = from.solo;
        to.sends = from.sends;
        to.automation = from.automation;
    }

    // The effects, without instruments and the note effects that players stand for. With `audioOnly`, MIDI effects
    // stay behind too.
    static void takeEffects(Channel& to, const Channel& from, bool audioOnly) {
        for (const PluginPtr& plugin : from.plugins) {
            const bool kept = audioOnly ? plugin->role == PluginRole::audioFX : plugin->role != PluginRole::instrument;
            if (kept && !StockFX::isNoteFX(plugin->stock)) to.plugins.push_back(plugin);
        }
    }

    static NodePtr path(NodePtr node, std::initializer_list<std::string_view> tags) {
        for (const std::string_view tag : tags) node = need(node, tag, templateDamaged);
        return node;
    }

    // An audio track: its device is its own mixer channel, and its clips play recordings of streams in the file.
    int64_t addAudio(const Track& track, Nodes& list) {
        loseArps(track);
        const int64_t d = nextDevice_++;
        NodePtr device = templateDevices_.at(audioDevice)->copy();
        setDesc(*device, d, track.name);
        const FolderMix mix = mixOf(track);
        setMix(*device, track, returns_, mix);
        const int colour = trackIndex(track, *device);
        setDevColor(*device, colour);
        kidsOf(devices_).push_back(device);
        addInserts(track, d, device, std::nullopt);
        rackColumns_.push_back({d});
        channelPlan_.push_back(d);
        addPlanEntry(d);

        NodePtr sequencer = audioTrack_->copy();
        const NodePtr head = need(sequencer, "TRDC", templateDamaged);
        if (head->raw.size() < 19) throw ConversionError(templateDamaged, "ReasonWriter-745");
        storeBytes(head->raw, 9, u32Bytes(d));
        head->raw[18] = Colours::reasonCode[colour];
        TrackRecordings recordings;
        Nodes clips;
        for (const Piece& piece : clipPieces(track.audioClips, song_, lost_)) {
            if (NodePtr clip = audioClip(piece, colour, recordings)) clips.push_back(std::move(clip));
        }
        const int64_t written = std::ssize(clips);
        Nodes lane;
        if (!clips.empty()) {
            lane.push_back(std::make_shared<Node>(
                "FORM", "LCFM",
                Nodes{Node::leaf("LCAI", {0}), std::make_shared<Node>("CAT ", "SNCT", std::move(clips))}));
        }
        path(sequencer, {"LNCT", "LANF", "LCCT"})->kids = std::move(lane);
        path(sequencer, {"TRRF", "TRRL"})->kids = std::move(recordings.nodes);
        Nodes lanes = channelLanes(track);
        counts_["automation_lanes"] += std::ssize(lanes);
        append(kidsOf(need(sequencer, "LNCT", templateDamaged)), lanes);
        list.push_back(sequencer);
        stilEntry(stilNote_);
        ++counts_["tracks"];
        counts_["audio_clips"] += written;
        return 1;
    }

    struct TrackRecordings {
        Nodes nodes;
        // By file, the piece's tempo and the warp tempo: a recording plays at one of each.
        std::map<std::tuple<std::string, double, double>, int64_t> indexes;
    };

    struct Stream {
        int64_t number;
        StreamIDs ids;
        int rate;
        int channels;
    };

    // The stream of a file, decoded once for the whole song. None for a file that cannot be used.
    const Stream* streamOf(const Path& file) {
        const std::string key = file.string();
        if (const Stream* made = findValue(streams_, key)) return made;
        const std::string name = fileName(file);
        DecodedAudio audio;
        try {
            audio = decodeF32(file);
        } catch (const std::exception&) {
            lost_.push_back("unreadable audio file '" + name + "'");
            return nullptr;
        }
        if ((audio.channels != 1 && audio.channels != 2) || audio.rate < 1) {
            lost_.push_back(fmt::format("audio file with {} channels '{}'", audio.channels, name));
            return nullptr;
        }
        const int64_t number = std::ssize(audioStreams_) + 2;
        const StreamIDs ids = streamIDs(audio.samples, number);
        audioStreams_.emplace_back(number, streamBytes(audio, ids));
        return &streams_.emplace(key, Stream{number, ids, audio.rate, audio.channels}).first->second;
    }

    NodePtr audioClip(const Piece& piece, int colour, TrackRecordings& recordings) {
        const AudioClip& clip = *piece.clip;
        const std::string name = prefixUTF8(fileName(clip.file), 120);
        const double warp = clipTempo(clip);
        const auto key = std::tuple(clip.file.string(), piece.tempo, warp);
        const int64_t* known = findValue(recordings.indexes, key);
        int64_t index = known ? *known : -1;
        if (!known) {
            const Stream* stream = streamOf(clip.file);
            if (!stream) return nullptr;
            index = std::ssize(recordings.nodes);
            recordings.nodes.push_back(recordingNode(*stream, index, name, warp > 0 ? warp : piece.tempo, warp > 0));
            recordings.indexes.emplace(key, index);
        }
        const int64_t offset = -toInteger<int64_t>(
            roundHalfEven(piece.offset * (warp > 0 ? warp : piece.tempo) / 60 * 15360), "an offset into an audio file");
        NodePtr source = clipSource_->copy();
        const NodePtr record = path(source, {"SCRF", "CRCF"});
        const NodePtr acrc = need(record, "ACRC", templateDamaged);
        const NodePtr arit = need(record, "ARIT", templateDamaged);
        if (acrc->raw.size() < 17 || arit->raw.size() < 9) throw ConversionError(templateDamaged, "ReasonWriter-745");
        const int64_t oldName = *u32At(acrc->raw, 13);
        Bytes tail(acrc->raw.begin() + std::min<int64_t>(17 + oldName, std::ssize(acrc->raw)), acrc->raw.end());
        if (!tail.empty()) tail.back() = warp > 0 ? 1 : 0;
        Bytes raw(acrc->raw.begin(), acrc->raw.begin() + 5);
        append(raw, u32Bytes(offset));
        append(raw, u32Bytes(faderValue(clip.gain)));
        append(raw, u32Bytes(std::ssize(name)));
        append(raw, asBytes(name));
        append(raw, tail);
        acrc->raw = std::move(raw);
        storeBytes(arit->raw, 5, u32Bytes(index));
        Bytes header = clipHeader_->raw;
        if (header.size() < 29) throw ConversionError(templateDamaged, "ReasonWriter-745");
        storeBytes(header, 5, u32Bytes(std::max<int64_t>(ticksOf(piece.start), 0)));
        storeBytes(header, 9, u32Bytes(std::max<int64_t>(1, ticksOf(piece.length))));
        const std::optional<int> own =
            clip.color && !clip.color->empty() ? Colours::nearest(clip.color, Colours::reasonHexes) : std::nullopt;
        setSnicColor(header, colour, own.value_or(colour));
        return std::make_shared<Node>("FORM", "SNIF", Nodes{Node::leaf("SNIC", std::move(header)), source});
    }

    NodePtr recordingNode(const Stream& stream, int64_t index, const std::string& name, double tempo, bool follows) {
        NodePtr recording = recording_->copy();
        const NodePtr info = need(recording, "TRRI", templateDamaged);
        const NodePtr time = path(recording, {"TRRT", "TRTM"});
        if (info->raw.size() < 33 || time->raw.size() < 22) throw ConversionError(templateDamaged, "ReasonWriter-745");
        const Bytes& old = info->raw;
        Bytes tail(old.begin() + std::min<int64_t>(33 + *u32At(old, 29), std::ssize(old)), old.end());
        if (tail.size() >= 36) {
            std::ranges::copy(stream.ids[1], tail.begin() + 4);
            std::ranges::copy(stream.ids[0], tail.begin() + 12);
            std::ranges::copy(stream.ids[2], tail.begin() + 20);
            std::ranges::copy(stream.ids[3], tail.begin() + 28);
        }
        Bytes raw(old.begin(), old.begin() + 5);
        for (const int64_t value : {index, int64_t{stream.rate}, stream.number, int64_t{stream.channels}}) {
            append(raw, u32Bytes(value));
        }
        raw.insert(raw.end(), old.begin() + 21, old.begin() + 29);
        append(raw, u32Bytes(std::ssize(name)));
        append(raw, asBytes(name));
        append(raw, tail);
        info->raw = std::move(raw);
        const int64_t milliTempo = clampToInteger<int64_t>(roundHalfEven(tempo * 1000));
        Bytes& beat = time->raw;
        storeBytes(beat, 5, u32Bytes(stream.rate));
        if (follows) {
            Bytes rest(beat.begin() + 14, beat.end());
            beat.resize(9);
            beat.push_back(1);
            append(beat, u32Bytes(1));
            append(beat, u32Bytes(0));
            append(beat, u32Bytes(milliTempo));
            append(beat, rest);
        } else {
            storeBytes(beat, 10, u32Bytes(milliTempo));
        }
        return recording;
    }

    void writeFile() {
        need(top_.front(), "BODY", templateDamaged)->raw = [&] {
            Bytes body = bodyHead_;
            append(body, serialize(bodyList_));
            return body;
        }();
        writeNewFile(output_, writeContainer(serialize(top_), audioStreams_));
    }

    void report() {
        if (!lost_.empty()) {
            std::vector<std::pair<std::string, int>> groups;
            for (const std::string& item : lost_) {
                const auto found = std::ranges::find(groups, item, &std::pair<std::string, int>::first);
                if (found == groups.end()) {
                    groups.emplace_back(item, 1);
                } else {
                    ++found->second;
                }
            }
            std::vector<std::string> parts;
            for (const auto& [item, count] : groups)
                parts.push_back(count == 1 ? item : fmt::format("{} × {}", count, item));
            song_.lost.push_back("not written to Reason: " + join(parts, ", "));
        }
        if (!vst3Notes_.empty()) {
            std::set<std::string> names(vst3Notes_.begin(), vst3Notes_.end());
            const std::string note =
                "VST3 plug-ins start at their default settings (their AU state is not convertible): " +
                join(std::vector<std::string>(names.begin(), names.end()), ", ");
            song_.warnings.push_back(note);
            for (const TodoPtr& entry : vst3Todos_) entry->note = note;
        }
        if (seeds_.generated()) {
            song_.warnings.emplace_back("written on the generated stand-in seeds: Reason has not been seen to open "
                                        "such a song; real seeds saved "
                                        "by Reason in the ReasonSeeds resource folder replace them");
        }
    }

    Project& song_;
    Path output_;
    std::optional<Path> work_;
    SeedFolder seeds_;
    Path songPath_;
    std::map<Serial, TrackPtr> rendered_;  // the audio track that plays each sampler track's rendering
    SamplerAudio::RoughNotes rough_;
    std::set<std::string> patchNames_;
    std::vector<std::string> samplerAudioNames_;
    Counts counts_;
    std::vector<std::string> lost_;

    Nodes top_;
    Bytes bodyHead_;
    Nodes bodyList_;
    NodePtr songNode_, devices_, cables_, plans_, sequencer_, trackList_, rootFolder_, stil_;
    NodePtr noteTrack_, audioTrack_, planPrototype_, stilNote_, stilAutomation_;
    NodePtr clipHeader_, clipSource_, recording_;
    std::map<std::string, Stream> streams_;  // by file
    std::vector<std::string> vst3Notes_;
    std::vector<TodoPtr> vst3Todos_;
    std::vector<NodePtr> inputTracks_;  // audio tracks that record a hardware input
    std::vector<std::pair<int64_t, Bytes>> audioStreams_;
    std::vector<NodePtr> channelCables_;
    std::map<int64_t, NodePtr> templateDevices_;
    std::map<int64_t, NodePtr> library_;
    std::pair<NodePtr, NodePtr> arp_;

    double songEnd_ = 16;
    int64_t songTicks_ = 0;
    int64_t nextDevice_ = 21;
    int64_t sequencerTracks_ = 2;
    std::vector<TrackPtr> returnTracks_;
    ReturnIndexes returns_;
    std::vector<int64_t> returnDevices_;
    std::vector<std::vector<int64_t>> rackColumns_;
    std::vector<int64_t> channelPlan_;
    std::vector<Bytes> kinds_;
    std::set<Serial> baked_;
    FolderMixes mixes_;
    std::vector<TrackPtr> groupNoteTracks_;  // made for the writing, and alive as long as it
    std::string currentPlayer_;
};

}  // namespace

Path seedsFolder() {
    const Path folder = resourceFolder() / std::string(SeedLayout::folderName);
    if (!isFolder(folder)) throw ConversionError("Reason export resources (" + folder.string() + ") are missing");
    return folder;
}

Counts write(Project& song, const Path& output, const std::optional<Path>& workDir) {
    const Colours::Scope scope(song);
    return Writer(song, output, workDir).write();
}

}  // namespace trell::ReasonWriter
