/*
 * Sorts each channel's plug-ins into one instrument, audio effects and MIDI effects, turns those
 * that can be written into slot records and reports the rest through callbacks. Selection runs
 * over all channels first, because the slot arrays are then grown once to the widest need and the
 * codes of MIDI effects depend on the result. One StripWriter takes the strips in turn and holds
 * its records until a last call puts them into the song's list. The insert numbers given out for
 * parameters come from the same selection and numbering as the records.
 */
#include "formats/logic/write/PluginInserts.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "base/Text.h"
#include "devices/plugins/AUIdentifier.h"
#include "devices/stock/LogicTranslation.h"
#include "devices/stock/Schema.h"
#include "devices/stock/eq/LogicEQ.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/InsertRecords.h"
#include "formats/logic/write/StripSlots.h"
#include "formats/logic/write/TrackNames.h"

namespace trell::Logic::LogicExtras {
namespace {

constexpr int64_t mostMidiFxSlots = 8;

bool among(std::string_view value, std::span<const std::string_view> set) {
    return std::ranges::find(set, value) != set.end();
}
bool isSampler(const Plugin& p) { return among(p.pluginID, samplerIDs); }
bool stockOf(const Plugin& p, std::span<const std::string_view> kinds) {
    return p.stock && among(p.stock->kind, kinds);
}
bool isNoteEffect(const Plugin& p) { return au(p) == AUType::midiEffect || stockOf(p, StockFX::noteFXKinds); }
// Decided by exclusion. Of the plug-ins that passed writable, what remains here has a saved state,
// which auSelection relies on when it reads that state.
bool isAudioUnit(const Plugin& p) { return !isSampler(p) && !p.eq && !p.stock && !p.external; }

std::string namesOf(const std::vector<PluginPtr>& plugins) {
    std::vector<std::string> names;
    for (const PluginPtr& p : plugins) names.push_back(p->name);
    return join(names, ", ");
}

// An Audio Unit needs both its state and an identifier with exactly two colons. An EQ or stock
// device passes without a state, as its settings are translated instead. A sampler or External
// Instrument that fits none of the other cases counts only on an instrument strip.
bool writable(const Plugin& p, bool isInst) {
    const bool unitWithState = p.format == PluginFormat::au && p.state && std::ranges::count(p.pluginID, ':') == 2;
    return unitWithState || (isSampler(p) && p.state && isInst) || p.eq || p.stock || (isInst && p.external);
}

// Words the reason by format. An Audio Unit leaves the switch and gets the last message.
std::string rejection(const Plugin& p) {
    switch (p.format) {
        case PluginFormat::vst3:
        case PluginFormat::vst2:
        case PluginFormat::clap:
            return fmt::format("a {} plug-in, not written (Logic hosts Audio Units only)",
                               upperASCII(rawValue(p.format)));
        case PluginFormat::native:
            if (p.sampler) return "not written: Logic plays instruments on instrument tracks only";
            return fmt::format("{}'s own device, not converted to Logic",
                               p.sourceApp.empty() ? "the source app" : p.sourceApp);
        case PluginFormat::au: break;
    }
    return "not written: no settings were saved with it";
}

// Each warning, and each plug-in it names told to `lose`.
void report(const std::vector<PluginPtr>& plugins, const std::string& track, const std::string& problem,
            const std::string& warning, const Warn& warn, const Lose& lose) {
    warn(warning);
    if (!lose) return;
    for (const PluginPtr& p : plugins) lose(track, *p, problem, warning);
}

// A written plug-in and its insert, from 0: on an instrument strip the instrument's is the first, and the effects
// follow in chain order. The plug-in records and the lanes of their parameters both take the insert from here.
struct Insert {
    PluginPtr plugin;
    int64_t index;
};

// An instrument and two effects get 0, 1 and 2. On an instrument strip without an instrument the
// effects still start at 1, so insert 0 stays free for one; on other strips they start at 0.
std::vector<Insert> insertsOf(const PluginPtr& instrument, const std::vector<PluginPtr>& effects, bool isInst) {
    std::vector<Insert> inserts;
    if (instrument) inserts.push_back({instrument, 0});
    for (size_t g = 0; g < effects.size(); ++g) inserts.push_back({effects[g], int64_t(g) + (isInst ? 1 : 0)});
    return inserts;
}

// One strip's share of the work after selection, kept until every channel has been seen and the
// slot counts are settled.
struct WorkItem {
    std::string track;
    RecordPtr strip;
    bool isInst;
    PluginPtr instrument;
    std::vector<PluginPtr> effects;
    std::vector<PluginPtr> midiEffects;
};

// The slot counts every strip shares once the stage has grown them, and the codes of a strip's MIDI effects.
struct Layout {
    int64_t base;   // the instrument's code
    int64_t slots;  // insert slots
    int64_t tail;
    int64_t midiFirst;  // the first MIDI effect's code is slots + base
    int64_t midiSlots;
};

// Reads the first full strip only and takes its value for all of them. No strip, or a stored 0,
// gives 2.
int64_t firstInsertCode(const LogicProjectData& data) {
    const auto strips = fullStrips(data);
    const int64_t base = strips.empty() ? 0 : RecordView(strips.front()->raw).get(ChannelStrip::insertBase);
    return base == 0 ? 2 : base;
}

std::optional<int64_t> mostMidiFx(const LogicProjectData& data) {
    const auto strips = fullStrips(data);
    if (strips.empty()) return std::nullopt;
    int64_t most = 0;
    for (const RecordPtr& strip : strips)
        most = std::max<int64_t>(most, RecordView(strip->raw).get(ChannelStrip::midiFxSlots));
    return most;
}

// Grows the arrays only where the present ones are too small, and must run before any record is
// made, since slot codes are worked out from its result. With base 2 and 16 insert slots, inserts
// have the codes 2 to 17 and the MIDI effects start at 18.
Layout growSlots(LogicProjectData& data, const std::vector<WorkItem>& items, int64_t need) {
    SlotLayout layout = pluginSlotLayout(data);
    const int64_t base = firstInsertCode(data);
    if (layout.inserts < need) {
        bumpPluginSlots(data, need);
        layout.inserts = need;
    }
    // One slot more than the effects is asked for, up to the limit: three effects ask for 4, seven
    // or more for 8. StripWriter leaves that extra slot unused.
    int64_t wanted = 0;
    for (const WorkItem& item : items)
        if (!item.midiEffects.empty())
            wanted = std::max<int64_t>(wanted, std::min<int64_t>(std::ssize(item.midiEffects) + 1, mostMidiFxSlots));
    const std::optional<int64_t> current = mostMidiFx(data);
    // A stored count of 0 is treated as two slots, so a single MIDI effect, which asks for 2,
    // needs no growth there.
    if ((current.value_or(0) == 0 && wanted > 2) || (current.value_or(0) > 0 && *current < wanted)) {
        bumpMidiFXSlots(data, wanted);
        // Read again after the growth, because the codes and the tail below must describe the
        // arrays as they now are.
        layout = pluginSlotLayout(data);
    }
    const int64_t first = mostMidiFx(data).value_or(0);
    return {base, layout.inserts, layout.tail, layout.inserts + base, first == 0 ? 2 : first};
}

// Writes the records of one strip at a time. On construction it goes through the records already
// in the project to learn which strips have their MIDI effect slots in use. It keeps references to
// the layout and callbacks and a view of the header, so all of these must outlive it.
class StripWriter {
public:
    StripWriter(const LogicProjectData& data, ByteView header, const Layout& layout, const Warn& warn, double bpm,
                const Lose& lose, const Lose& losePart)
        : header_(header), layout_(layout), warn_(warn), bpm_(bpm), lose_(lose), losePart_(losePart) {
        for (const RecordPtr& record : data.records) takeWindow(*record);
    }

    int64_t write(const WorkItem& item) {
        const int64_t key = recordStripKey(*item.strip);
        // The strip takes the shared layout before its slot flags are set further down, as the
        // codes used there count in that layout.
        expandStripPluginArray(*item.strip, layout_.slots, layout_.tail);
        const int64_t raw = item.strip->raw.at(ChannelStrip::channelCount.offset);
        // A stored channel count of 0 is written as stereo.
        const int64_t channels = raw == 0 ? 2 : raw;
        std::vector<RecordPtr> made;
        const auto add = [&](LXRecord record) { made.push_back(std::make_shared<LXRecord>(std::move(record))); };
        for (const auto& [plugin, index] : insertsOf(item.instrument, item.effects, item.isInst)) {
            const Plugin& p = *plugin;
            // The code counts in the strip's whole slot range, the index from its first insert:
            // with base 2, the third insert has code 4 and index 2.
            const SlotPlace place{key, layout_.base + index, index};
            if (plugin == item.instrument) {
                if (p.external) {
                    add(externalInsertRecord(header_, place, p, StockFX::Warn(warn_), item.track));
                } else if (p.stock) {
                    const auto settings = StockFX::logicParamsFor(p, translatorWarn(p, item.track), bpm_);
                    add(stockInsertRecord(header_, place, p, settings.device, settings.values, channels));
                } else {
                    // What is left is an Audio Unit or a sampler, written from its own saved state
                    // rather than from translated settings.
                    add(auInsertRecord(header_, place, p, channels));
                }
            } else if (p.eq) {
                const auto values = StockEQ::channelEQParams(p, translatorWarn(p, item.track));
                add(channelEQInsertRecord(header_, place, p, values, channels));
            } else if (p.stock) {
                const auto settings = StockFX::logicParamsFor(p, translatorWarn(p, item.track), bpm_);
                add(stockInsertRecord(header_, place, p, settings.device, settings.values, channels));
            } else {
                add(auInsertRecord(header_, place, p, channels));
            }
        }
        for (LXRecord& record : midiEffects(item, key, channels)) add(std::move(record));
        if (made.empty()) return 0;
        // Flags every new slot as filled on the strip. Noting the MIDI effect slots here, after
        // midiEffects has tested them, means that a second item for the same strip finds them in
        // use.
        for (const RecordPtr& record : made) {
            setFlag(*item.strip, slotCode(*record), true);
            takeWindow(*record);
        }
        const int64_t count = std::ssize(made);
        placement_.add(item.strip, std::move(made));
        return count;
    }
    // The records of every strip written, in one walk.
    void place(LogicProjectData& data) { placement_.place(data); }

private:
    // The name and track are captured by copy, so the callback does not depend on the caller's
    // strings. It does hold this writer, which must still exist when it is called.
    StockFX::Warn translatorWarn(const Plugin& p, const std::string& track) const {
        return StockFX::Warn([this, name = p.name, track](const std::string& m) {
            warn_(fmt::format("'{}' on '{}': {}", name, track, m));
        });
    }

    std::vector<LXRecord> midiEffects(const WorkItem& item, int64_t key, int64_t channels) {
        std::vector<PluginPtr> effects = item.midiEffects;
        // One slot is held back, matching the extra one growSlots asks for. With eight slots, nine
        // effects leave seven to write, and the last two are reported.
        const int64_t capacity = layout_.midiSlots - 1;
        if (std::ssize(effects) > capacity) {
            const std::vector<PluginPtr> beyond(effects.begin() + capacity, effects.end());
            report(beyond, item.track, fmt::format("not written: Logic has {} MIDI effect slots", capacity),
                   fmt::format("MIDI FX on '{}' beyond slot {} not written: {}", item.track, capacity, namesOf(beyond)),
                   warn_, lose_);
            effects.resize(size_t(capacity));
        }
        if (effects.empty()) return {};
        // If any of the strip's MIDI effect slots already holds a record, none of the new effects
        // is written; the free slots are not filled in between.
        if (windowTaken(key)) {
            report(effects, item.track, "not written: the MIDI effect slots were already in use",
                   fmt::format("MIDI FX on '{}' not written: MIDI FX slots already in use in the template", item.track),
                   warn_, lose_);
            return {};
        }
        std::vector<LXRecord> records;
        for (size_t j = 0; j < effects.size(); ++j) {
            const Plugin& p = *effects[j];
            const SlotPlace place{key, layout_.midiFirst + int64_t(j), int64_t(j)};
            if (!p.stock) {
                records.push_back(auInsertRecord(header_, place, p, channels));
                continue;
            }
            std::vector<std::string> losses;
            const StockFX::Warn wrapped = translatorWarn(p, item.track);
            // Passes each message on as a warning and also gathers those that tell of a changed
            // setting. The "approximated: " prefix is cut off, while a "clamped" message is kept
            // whole.
            const StockFX::Warn collecting([&](const std::string& m) {
                wrapped(m);
                if (m.starts_with("approximated: ")) {
                    losses.push_back(m.substr(std::string_view("approximated: ").size()));
                } else if (m.starts_with("clamped")) {
                    losses.push_back(m);
                }
            });
            const auto settings = StockFX::logicParamsFor(p, collecting, bpm_);
            // Stock note effects of every kind go through this call, not just arpeggiators.
            records.push_back(arpInsertRecord(header_, place, p, settings.device, settings.values));
            // Only pitch and chord devices report their losses as a partial write. The warning
            // text is left empty because each message has already been warned about.
            if (!losses.empty() && losePart_ && (p.stock->kind == "pitch" || p.stock->kind == "chord")) {
                losePart_(item.track, p,
                          fmt::format("written as Logic's {}, without: {}", settings.device.name, join(losses, "; ")),
                          "");
            }
        }
        return records;
    }

    bool windowTaken(int64_t key) const { return takenWindows_.contains(key); }
    // Notes the strip of a slot record in the MIDI effect slots.
    void takeWindow(const LXRecord& record) {
        // Other records, and slot records shorter than a header, are passed over before a code is
        // read from them.
        if (record.tag != Tag::slot || std::ssize(record.raw) < RecordHeader::size) return;
        const int64_t code = slotCode(record);
        // The range excludes its end: with the first code 18 and eight slots, 18 to 25 count and
        // 26 does not.
        if (code >= layout_.midiFirst && code < layout_.midiFirst + layout_.midiSlots)
            takenWindows_.insert(recordStripKey(record));
    }

    std::set<int64_t> takenWindows_;  // the keys of strips whose MIDI effect slots hold a record
    SlotPlacement placement_;
    ByteView header_;
    const Layout& layout_;
    const Warn& warn_;
    double bpm_;
    const Lose& lose_;
    const Lose& losePart_;
};

}  // namespace

// Without a ":" the search gives npos, so the whole identifier is returned.
std::string au(const Plugin& plugin) { return plugin.pluginID.substr(0, plugin.pluginID.find(':')); }

// Keeps chain order in every list. A plug-in may stay in `all` without joining another list, such
// as a second instrument or one on an audio strip, and addAUPlugins finds the misplaced ones by
// that. Both callbacks may be empty and are tested before use.
Selection auSelection(const Channel& channel, bool isInst, const std::string& track, const Warn& warn,
                      const Lose& lose) {
    Selection selection;
    std::vector<PluginPtr> rejected;
    for (const PluginPtr& p : channel.plugins) (writable(*p, isInst) ? selection.all : rejected).push_back(p);
    if (!rejected.empty()) {
        const std::string warning =
            fmt::format("plug-ins on '{}' not written (no AU state): {}", track, namesOf(rejected));
        if (warn) warn(warning);
        if (lose)
            for (const PluginPtr& p : rejected) lose(track, *p, rejection(*p), warning);
    }
    // Tries to read each Audio Unit's state now, so that an unreadable one costs only its own
    // plug-in and takes up no slot. Samplers, EQs, stock devices and External Instruments are not
    // tested here.
    std::erase_if(selection.all, [&](const PluginPtr& p) {
        if (!isAudioUnit(*p)) return false;
        try {
            aupresetXML(*p->state);
            return false;
        } catch (const std::exception& error) {
            const std::string warning = fmt::format("plug-in '{}' on '{}' not written: state is not a plist ({})",
                                                    p->name, track, error.what());
            if (warn) warn(warning);
            if (lose) lose(track, *p, "not written: its saved settings could not be read", warning);
            return true;
        }
    });
    if (isInst) {
        // The first match in chain order becomes the strip's instrument; later ones stay in `all`
        // only.
        const auto found = std::ranges::find_if(selection.all, [](const PluginPtr& p) {
            return au(*p) == AUType::instrument || isSampler(*p) || p->external ||
                   stockOf(*p, StockFX::instrumentKinds);
        });
        if (found != selection.all.end()) selection.instrument = *found;
    }
    for (const PluginPtr& p : selection.all) {
        if (p == selection.instrument) continue;
        const bool effect = au(*p) == AUType::effect || au(*p) == AUType::musicEffect || p->eq ||
                            (p->stock && !stockOf(*p, StockFX::instrumentKinds) && !stockOf(*p, StockFX::noteFXKinds));
        if (effect) selection.effects.push_back(p);
    }
    for (const PluginPtr& p : selection.all)
        if (isNoteEffect(*p)) selection.midiEffects.push_back(p);
    return selection;
}

// Works in two passes: the first selects and reports for every channel, the second writes. `warn`
// is called without a test and must be set, while `lose` and `losePart` may be empty.
int64_t addAUPlugins(LogicProjectData& data, const std::vector<PluginChannel>& channels, const Warn& warn, double bpm,
                     const Lose& lose, const Lose& losePart) {
    const std::vector<RecordPtr> mixer = fullStrips(data);
    if (mixer.empty()) {
        warn("plug-ins: project has no channel strip; plug-ins not written");
        return 0;
    }
    const Bytes header = slotHeader(data, *mixer.front(), 0);
    const auto strips = stripsByTrackName(data);

    std::vector<WorkItem> items;
    int64_t need = 0;
    for (const auto& [track, channel] : channels) {
        const auto found = strips.find(writtenTrackName(track));
        // A channel whose written name matches no strip is passed over without a warning, as is
        // one without plug-ins.
        if (found == strips.end() || channel->plugins.empty()) continue;
        const RecordPtr& strip = found->second;
        const bool isInst = RecordView(strip->raw).get(ChannelStrip::stripKind) == StripKind::instrument;
        Selection selection = auSelection(*channel, isInst, track, warn, lose);
        if (!isInst && !selection.midiEffects.empty()) {
            report(selection.midiEffects, track, "not written: Logic plays MIDI effects on instrument tracks only",
                   fmt::format("MIDI FX on non-instrument track '{}' not written: {}", track,
                               namesOf(selection.midiEffects)),
                   warn, lose);
            // Emptied so that they are not written. They remain in `all`, which is why the search
            // below skips note effects and does not report them twice.
            selection.midiEffects.clear();
        }
        std::vector<PluginPtr> misplaced;
        for (const PluginPtr& p : selection.all)
            if (p != selection.instrument && std::ranges::find(selection.effects, p) == selection.effects.end() &&
                !isNoteEffect(*p))
                misplaced.push_back(p);
        if (!misplaced.empty()) {
            report(misplaced, track, "not written: a Logic channel holds one instrument, and only on instrument tracks",
                   fmt::format("plug-ins on '{}' not written (extra or misplaced instrument): {}", track,
                               namesOf(misplaced)),
                   warn, lose);
        }
        if (!selection.instrument && selection.effects.empty() && selection.midiEffects.empty()) continue;
        // Room for an instrument is counted on every strip, as all share one layout: three effects
        // need four slots, even on an audio strip that leaves one free.
        need = std::max<int64_t>(need, std::ssize(selection.effects) + 1);
        items.push_back({track, strip, isInst, selection.instrument, std::move(selection.effects),
                         std::move(selection.midiEffects)});
    }
    if (items.empty()) return 0;

    const Layout layout = growSlots(data, items, need);
    StripWriter writer(data, header, layout, warn, bpm, lose, losePart);
    int64_t written = 0;
    for (const WorkItem& item : items) written += writer.write(item);
    // Until this call the new records are held by the writer and only the strips themselves have
    // changed.
    writer.place(data);
    return written;
}

// Selects again with empty callbacks, so asking for the numbers reports nothing. An instrument and
// two effects give 1, 2 and 3; the same effects on an audio strip give 1 and 2. MIDI effects get
// no number.
std::map<Serial, int64_t> insertSlots(const Channel& channel, bool isInst) {
    const Selection selection = auSelection(channel, isInst, "", {});
    std::map<Serial, int64_t> numbers;
    for (const auto& [plugin, index] : insertsOf(selection.instrument, selection.effects, isInst))
        numbers[plugin->serial()] = index + 1;
    return numbers;
}

}  // namespace trell::Logic::LogicExtras
