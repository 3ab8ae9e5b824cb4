// Which settings of a Live device, read from a set, a device written from its neutral description alone would not hold
// as the set did. One walk over the device goes beside Live's preset of it and beside the settings the description
// gives: each child is met once, its counterpart in the preset is found where Live writes it, and no path is made but
// for a setting that is named.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "base/NumberText.h"
#include "devices/stock/LiveTranslation.h"
#include "devices/stock/eq/LiveEQ.h"
#include "formats/live/format/Elements.h"
#include "formats/live/format/Values.h"
#include "formats/live/write/AbletonWriter.h"
#include "formats/live/write/DeviceChildren.h"
#include "formats/live/write/SetIds.h"
#include "formats/live/write/SetValues.h"

namespace trell::AbletonWriter {
namespace {

// Whether two texts of the same length are the same, a word at a time: names are short, and the library's comparison
// costs more to call than to run.
[[gnu::always_inline]] inline bool sameBytes(std::string_view a, std::string_view b) {
    const auto word = [](std::string_view text, size_t at) {
        uint64_t bytes;
        std::memcpy(&bytes, text.data() + at, sizeof bytes);
        return bytes;
    };
    const auto half = [](std::string_view text, size_t at) {
        uint32_t bytes;
        std::memcpy(&bytes, text.data() + at, sizeof bytes);
        return bytes;
    };
    const size_t size = a.size();
    if (size >= sizeof(uint64_t)) {
        for (size_t at = 0; at + sizeof(uint64_t) < size; at += sizeof(uint64_t)) {
            if (word(a, at) != word(b, at)) return false;
        }
        return word(a, size - sizeof(uint64_t)) == word(b, size - sizeof(uint64_t));
    }
    if (size >= sizeof(uint32_t))
        return half(a, 0) == half(b, 0) && half(a, size - sizeof(uint32_t)) == half(b, size - sizeof(uint32_t));
    for (size_t at = 0; at < size; ++at) {
        if (a[at] != b[at]) return false;
    }
    return true;
}

[[gnu::always_inline]] inline bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sameBytes(a, b);
}

// The names of `roles`, of what a controller sweeps and of the two targets every parameter holds, each in a slot picked
// by its length and its first and last letters: a name is compared with the few whose slots it would take.
constexpr size_t fixedSlots = 128;
constexpr size_t fixedSlotOf(std::string_view name) {
    return (name.size() * 2 + static_cast<unsigned char>(name.front()) * 3 + static_cast<unsigned char>(name.back())) %
           fixedSlots;
}
constexpr auto fixedNames = [] {
    std::array<std::string_view, fixedSlots> slots{};
    const auto place = [&](std::string_view name) {
        size_t at = fixedSlotOf(name);
        while (!slots[at].empty()) at = (at + 1) % fixedSlots;
        slots[at] = name;
    };
    for (const auto& [name, role] : roles) place(name);
    for (const std::string_view name :
         {"MidiControllerRange", "MidiCCOnOffThresholds", "AutomationTarget", "ModulationTarget"})
        place(name);
    return slots;
}();
static_assert(std::size(roles) + 4 <= fixedSlots / 2);

constexpr bool isFixedName(std::string_view name) {
    for (size_t at = fixedSlotOf(name); !fixedNames[at].empty(); at = (at + 1) % fixedSlots) {
        if (fixedNames[at] == name) return true;
    }
    return false;
}

// The children that every parameter holds beside its value, none of them a setting: a walk meets four for each value,
// and tells them by their fixed bytes without measuring their names first.
constexpr std::string_view parameterParts[] = {"LomId", "MidiControllerRange", "AutomationTarget", "ModulationTarget"};
static_assert(std::ranges::all_of(parameterParts, isFixedName));

[[gnu::always_inline]] inline bool isParameterPart(XmlElement element) {
    return [&]<size_t... index>(std::index_sequence<index...>) __attribute__((always_inline)) {
        return (element.named(parameterParts[index]) || ...);
    }
    (std::make_index_sequence<std::size(parameterParts)>());
}

// A parameter's value, the setting it holds.
constexpr std::string_view parameterValue = "Manual";
static_assert(!isFixedName(parameterValue));

// Whether a child of a device, or of one of its settings, is no setting: a child of the writer's or of the editor's,
// what a controller sweeps, or a target.
[[gnu::always_inline]] inline bool noSetting(std::string_view name) {
    if (name.empty()) return false;
    for (size_t at = fixedSlotOf(name); !fixedNames[at].empty(); at = (at + 1) % fixedSlots) {
        if (sameText(fixedNames[at], name)) return true;
    }
    return isTarget(name);
}

// A hash of a text's length and of its first and last eight bytes, where names of settings differ.
uint64_t hashOf(std::string_view text) {
    uint64_t head = text.size();
    uint64_t tail = 0;
    if (text.size() >= sizeof head) {
        std::memcpy(&head, text.data(), sizeof head);
        std::memcpy(&tail, text.data() + text.size() - sizeof tail, sizeof tail);
    } else {
        for (const char c : text) head = head << 8 | static_cast<unsigned char>(c);
    }
    // Every bit reaches the low bits that pick a slot.
    uint64_t bits = head ^ std::rotl(tail, 32) ^ (text.size() << 56);
    bits = (bits ^ (bits >> 33)) * 0xFF51AFD7ED558CCDU;
    bits = (bits ^ (bits >> 33)) * 0xC4CEB9FE1A85EC53U;
    return bits ^ (bits >> 33);
}

// Names, each with the first place it was given: the walk looks up many names, most of them once.
class NameIndex {
public:
    // Each slot is of the index's generation or free: a new generation frees them all at once, which matters where an
    // index is cleared for every device.
    void clear() {
        used_ = 0;
        if (++generation_ != 0) return;
        std::ranges::fill(slots_, Slot{});
        generation_ = 1;
    }

    // The place given to the name before, or none, when the name is then given `place`. `knownHash` is the name's
    // `hashOf`, where it is known.
    std::optional<uint32_t> placeOrAdd(std::string_view name, uint32_t place,
                                       std::optional<uint64_t> knownHash = std::nullopt) {
        const auto hash = static_cast<uint32_t>(knownHash ? *knownHash : hashOf(name));
        Slot& slot = slots_[slotOf(name, hash)];
        if (slot.generation == generation_) return slot.place;
        slot = {name, place, hash, generation_};
        if (++used_ * 2 > slots_.size()) grow();
        return std::nullopt;
    }

    // `hash` is the name's `hashOf`, where it is known.
    std::optional<uint32_t> placeOf(std::string_view name, std::optional<uint64_t> hash = std::nullopt) const {
        const Slot& slot = slots_[slotOf(name, static_cast<uint32_t>(hash ? *hash : hashOf(name)))];
        if (slot.generation != generation_) return std::nullopt;
        return slot.place;
    }

private:
    struct Slot {
        std::string_view name;
        uint32_t place = 0;
        uint32_t hash = 0;
        uint32_t generation = 0;  // free where it is not the index's
    };

    // Where the name stands, or the free slot where it would.
    size_t slotOf(std::string_view name, uint32_t hash) const {
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.generation != generation_ || (slot.hash == hash && sameText(slot.name, name))) return at;
        }
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.generation == generation_) slots_[slotOf(slot.name, slot.hash)] = slot;
        }
    }

    std::vector<Slot> slots_ = std::vector<Slot>(16);  // a power of two, at most half of them used
    size_t used_ = 0;
    uint32_t generation_ = 1;
};

bool sameValue(std::string_view a, std::string_view b) {
    if (a == b) return true;
    const auto number = [](std::string_view text) -> std::optional<double> {
        if (text == "true") return 1.0;
        if (text == "false") return 0.0;
        return parseDouble(text);
    };
    const auto x = number(a);
    const auto y = number(b);
    if (!x || !y) return false;
    return std::abs(*x - *y) <= 1e-6 * std::max({1.0, std::abs(*x), std::abs(*y)});
}

// One level of Live's preset of a device: the children that can be settings, in the preset's order, with what a walk
// compares of each. A held device is laid out as its preset is, so the counterpart of a held child is looked for where
// the last one was found first, and by name only where the held device differs.
class PresetLevel {
    static constexpr uint32_t none = UINT32_MAX;

public:
    struct Kid {
        std::string_view name;
        std::optional<std::string_view> id;
        std::optional<std::string_view> value;
        XmlElement element;
        bool first = false;                  // the first of its name and id, against which a held child counts
        std::unique_ptr<PresetLevel> below;  // made when a walk first goes down into it
        uint32_t nextOfName = none;          // the next kid of the same name
    };

    explicit PresetLevel(XmlElement parent) {
        for (XmlElement kid = parent.firstKid(); kid; kid = kid.nextKid()) {
            const std::string_view name = kid.name();
            if (noSetting(name)) continue;
            const auto place = static_cast<uint32_t>(kids_.size());
            kids_.push_back({name, kid.attr("Id"), kid.attr("Value"), kid});
            // Each kid of a name after the first is linked from the one before it.
            if (const auto first = byName_.placeOrAdd(name, place)) {
                uint32_t last = *first;
                while (kids_[last].nextOfName != none) last = kids_[last].nextOfName;
                kids_[last].nextOfName = place;
            }
        }
        for (Kid& kid : kids_) kid.first = firstOfId(*byName_.placeOf(kid.name), kid.id) == &kid;
    }

    // The first child of the held child's name and id, or null; `next` is where the walk looks first, and then lies
    // after the child found. `hash` is the name's `hashOf`, where it is known.
    Kid* counterpart(XmlElement held, std::string_view name, size_t& next, std::optional<uint64_t> hash) {
        if (next < kids_.size()) {
            Kid& expected = kids_[next];
            if (expected.first && sameText(expected.name, name) && expected.id == held.attr("Id")) {
                ++next;
                return &expected;
            }
        }
        const auto named = byName_.placeOf(name, hash);
        if (!named) return nullptr;
        Kid* found = firstOfId(*named, held.attr("Id"));
        if (found) next = static_cast<size_t>(found - kids_.data()) + 1;
        return found;
    }

    static PresetLevel& below(Kid& kid) {
        if (!kid.below) kid.below = std::make_unique<PresetLevel>(kid.element);
        return *kid.below;
    }

private:
    // The first kid of the id among the kid at `named` and those of its name after it.
    Kid* firstOfId(uint32_t named, std::optional<std::string_view> id) {
        for (uint32_t at = named; at != none; at = kids_[at].nextOfName) {
            if (kids_[at].id == id) return &kids_[at];
        }
        return nullptr;
    }

    std::vector<Kid> kids_;
    NameIndex byName_;  // the first kid of each name
};

// Whether `path`, names separated by "/", is the names of `names` in their order.
bool pathIs(std::string_view path, std::span<const std::string_view> names) {
    for (size_t index = 0; index < names.size(); ++index) {
        if (index > 0) {
            if (!path.starts_with('/')) return false;
            path.remove_prefix(1);
        }
        const std::string_view name = names[index];
        if (path.size() < name.size() || !sameBytes(path.substr(0, name.size()), name)) return false;
        path.remove_prefix(name.size());
    }
    return path.empty();
}

// The settings that a device's neutral description gives, by their path inside the device, and those of each first
// name together: a walk takes the group of a child of the device down with it, and below most children there is none
// to look through. A path is parted into its names only where its group is looked through.
class DescribedSettings {
public:
    using Given = std::variant<double, int, bool, std::string_view>;
    using Group = uint32_t;  // the group's first setting
    static constexpr Group none = UINT32_MAX;

    void clear() {
        paths_.clear();
        settings_.clear();
    }

    // `path` names an element inside the device.
    void add(std::string_view path, std::string_view suffix, Given value) {
        const auto begin = static_cast<uint32_t>(paths_.size());
        paths_.append(path).append(suffix);
        settings_.push_back({value, begin, static_cast<uint32_t>(paths_.size() - begin)});
    }

    // Called once all are added.
    void index() {
        byFirstName_.clear();
        for (uint32_t at = 0; at < settings_.size(); ++at) {
            const std::string_view path = pathOf(settings_[at]);
            if (const auto group = byFirstName_.placeOrAdd(path.substr(0, path.find('/')), at)) {
                Group last = *group;
                while (settings_[last].nextInGroup != none) last = settings_[last].nextInGroup;
                settings_[last].nextInGroup = at;
            }
        }
    }

    // The group of the settings whose first name is `name`, or none.
    Group groupOf(std::string_view name, uint64_t hash) const {
        const auto group = byFirstName_.placeOf(name, hash);
        return group ? *group : none;
    }

    // The value given for the path in the group: the last, as it would be written last.
    const Given* at(Group group, std::span<const std::string_view> path) const {
        const Given* given = nullptr;
        for (Group at = group; at != none; at = settings_[at].nextInGroup) {
            const Setting& setting = settings_[at];
            if (pathIs(pathOf(setting), path)) given = &setting.value;
        }
        return given;
    }

private:
    struct Setting {
        Given value;
        uint32_t pathBegin;  // in `paths_`
        uint32_t pathSize;
        Group nextInGroup = none;
    };

    std::string_view pathOf(const Setting& setting) const {
        return std::string_view(paths_).substr(setting.pathBegin, setting.pathSize);
    }

    std::string paths_;
    std::vector<Setting> settings_;  // in the order they are given
    NameIndex byFirstName_;          // the first setting of each first name
};

// The text a setting's value is written as.
std::string textOf(const DescribedSettings::Given& value) {
    return std::visit([](auto given) { return Val(given).text(); }, value);
}

// The settings a device's neutral description gives: those of a built-in device as it would write them; for an EQ
// Eight, its first channel's bands, gain and scale as the device holds them.
void describe(const Plugin& plugin, XmlElement held, DescribedSettings& described, StockFX::LiveValues& values) {
    described.clear();
    if (plugin.stock) {
        // Whether Live Suite is installed changes only what a translation says, which is not heard here: it is not
        // looked for on the disk for every delay.
        const StockFX::LiveContext context{
            .sampleRate = LiveFormat::deviceSampleRate, .bpm = defaultBPM, .suite = false};
        values = StockFX::liveValues(*plugin.stock, held.name(), {}, context);
        for (const StockFX::LiveValue& value : values) {
            const bool whole = value.path.starts_with('=');
            const DescribedSettings::Given given =
                std::visit([](auto number) -> DescribedSettings::Given { return number; }, value.value);
            described.add(std::string_view(value.path).substr(whole ? 1 : 0), whole ? "" : "/Manual", given);
        }
    } else {
        const auto keep = [&](const std::string& path) {
            if (const auto value = held.value(path)) described.add(path, "", *value);
        };
        for (size_t band = 0; band < StockEQ::eq8BandCount; ++band) {
            const std::string channel = fmt::format("Bands.{}/ParameterA", band);
            for (const XmlElement parameter : held.child(channel).kids())
                keep(fmt::format("{}/{}/Manual", channel, parameter.name()));
        }
        for (const char* path : {"GlobalGain/Manual", "Scale/Manual", "AdaptiveQ/Manual"}) keep(path);
    }
    described.index();
}

// The settings named for a device, each once, in the order they are first named, one after another with ", ".
class NamedOnce {
public:
    void clear() {
        text_.clear();
        names_.clear();
        seen_.clear();
    }

    // The setting whose path inside the device is `path`. Its name is made where the text ends, and taken back when it
    // was said already.
    // `hash` is the name's `hashOf` where it is one name and that is known.
    void add(std::span<const std::string_view> path, std::optional<uint64_t> hash = std::nullopt) {
        const char* const room = text_.data();
        const size_t end = text_.size();
        if (!names_.empty()) text_ += separator;
        const auto start = static_cast<uint32_t>(text_.size());
        for (size_t index = 0; index < path.size(); ++index) {
            if (index > 0) text_ += '/';
            text_ += path[index];
        }
        if (text_.data() != room) reindex();
        const Name name{start, static_cast<uint32_t>(text_.size() - start)};
        if (seen_.placeOrAdd(nameText(name), static_cast<uint32_t>(names_.size()),
                             path.size() == 1 ? hash : std::nullopt)) {
            text_.resize(end);
            return;
        }
        names_.push_back(name);
    }

    int64_t count() const { return std::ssize(names_); }
    const std::string& text() const { return text_; }

private:
    struct Name {
        uint32_t start;  // in `text_`
        uint32_t size;
    };

    std::string_view nameText(Name name) const { return std::string_view(text_).substr(name.start, name.size); }

    // The text has moved, and with it the names that `seen_` looks at: rare, as its room is kept from device to device.
    void reindex() {
        seen_.clear();
        for (size_t index = 0; index < names_.size(); ++index)
            seen_.placeOrAdd(nameText(names_[index]), static_cast<uint32_t>(index));
    }

    static constexpr std::string_view separator = ", ";
    std::string text_;
    std::vector<Name> names_;  // said, in their order
    NameIndex seen_;           // the names, where `text_` holds them
};

// The name of a child that can be a setting, or none for one that is no setting. A parameter's parts, its value among
// them, are told by their fixed bytes without measuring the name.
[[gnu::always_inline]] inline std::optional<std::string_view> settingName(XmlElement kid) {
    if (kid.named(parameterValue)) return parameterValue;
    if (isParameterPart(kid)) return std::nullopt;
    const std::string_view name = kid.name();
    if (noSetting(name)) return std::nullopt;
    return name;
}

// A side-chain's switch and what keys it are the plug-in's own, not its description's: each target keeps them or says
// it does not.
bool keysSideChain(std::span<const std::string_view> path) {
    return path.size() >= 2 && path[0] == "SideChain" &&
           (path[1] == "OnOff" || (path[1] == "RoutedInput" && path.size() >= 3 && path[2] == "Routable"));
}

// The walk over a held device, beside its preset and the settings its description gives.
class Walk {
public:
    Walk(const DescribedSettings& described, NamedOnce& named, std::vector<std::string_view>& path)
        : described_(described), named_(named), path_(path) {}

    bool editorView() const { return editorView_; }

    // The children from `first` on, under a parent whose counterpart in the preset is `preset`.
    void below(XmlElement first, PresetLevel* preset, DescribedSettings::Group given) {
        size_t next = 0;
        for (XmlElement kid = first; kid; kid = kid.nextKid()) {
            const std::optional<std::string_view> setting = settingName(kid);
            if (!setting) continue;
            const std::string_view name = *setting;
            // A child of the device itself is looked up by name twice, with one hash.
            const auto hash = path_.empty() ? std::optional(hashOf(name)) : std::nullopt;
            if (hash) deviceChildHash_ = *hash;
            PresetLevel::Kid* usual = preset ? preset->counterpart(kid, name, next, hash) : nullptr;
            const DescribedSettings::Group givenBelow = hash ? described_.groupOf(name, *hash) : given;
            path_.push_back(name);
            if (const char* const value = kid.attrTexts(valueAttribute)[0]) note(value, usual, givenBelow);
            if (const XmlElement firstBelow = kid.firstKid())
                below(firstBelow, usual ? &PresetLevel::below(*usual) : nullptr, givenBelow);
            path_.pop_back();
        }
    }

private:
    void note(std::string_view value, const PresetLevel::Kid* usual, DescribedSettings::Group given) {
        if (keysSideChain(path_)) return;
        if (const DescribedSettings::Given* written = described_.at(given, path_)) {
            if (sameValue(value, textOf(*written))) return;
        } else if (usual && usual->value && sameValue(value, *usual->value)) {
            return;
        }
        // A parameter's setting is its value.
        std::span<const std::string_view> setting(path_);
        if (setting.size() > 1 && setting.back() == parameterValue) setting = setting.first(setting.size() - 1);
        if (setting.size() == 1 && setting.front() == editorViewSetting) {
            editorView_ = true;
            return;
        }
        // A setting of one name is a child of the device, whose hash is known.
        named_.add(setting, setting.size() == 1 ? std::optional(deviceChildHash_) : std::nullopt);
    }

    // A setting's own attribute, looked for inline in every element the walk meets.
    static constexpr std::string_view valueAttribute[] = {"Value"};

    const DescribedSettings& described_;
    NamedOnce& named_;
    std::vector<std::string_view>& path_;  // the names from the device down to the element looked at
    uint64_t deviceChildHash_ = 0;         // the `hashOf` of the name `path_` begins with
    bool editorView_ = false;
};

}  // namespace

// The presets as walks have met them, and the room that each walk takes again.
struct UndescribedSettings::Walked {
    struct Preset {
        bool eq;
        std::string deviceClass;
        std::unique_ptr<PresetLevel> level;  // none where the class has no preset
        // What the description of the class's last built-in device gives, and that description: a chain copied from
        // track to track holds the same device many times. An EQ Eight's is read from the device itself.
        std::optional<Stock> describedStock;
        StockFX::LiveValues values;
        DescribedSettings described;
    };
    std::vector<Preset> presets;
    NamedOnce named;
    std::vector<std::string_view> path;

    // The preset of a built-in device's class, or of EQ Eight's, looked up once.
    Preset& presetOf(LivePresets& live, std::string_view deviceClass, bool eq) {
        for (Preset& preset : presets) {
            if (preset.eq == eq && preset.deviceClass == deviceClass) return preset;
        }
        const XmlElement device = eq ? live.eq8() : live.stock(std::string(deviceClass));
        Preset& added = presets.emplace_back(eq, std::string(deviceClass));
        if (device) added.level = std::make_unique<PresetLevel>(device);
        return added;
    }

    // The settings the plug-in's description gives, for a device of the preset's class.
    static const DescribedSettings& describedBy(Preset& preset, const Plugin& plugin, XmlElement held) {
        if (!plugin.stock || preset.describedStock != plugin.stock) {
            describe(plugin, held, preset.described, preset.values);
            preset.describedStock = plugin.stock;
        }
        return preset.described;
    }
};

UndescribedSettings::UndescribedSettings() : walked_(std::make_unique<Walked>()) {}
UndescribedSettings::~UndescribedSettings() = default;

UndescribedSettings::Settings UndescribedSettings::of(const Plugin& plugin) {
    if (!plugin.live || !(plugin.stock || plugin.eq)) return {};
    const XmlElement held = plugin.live->device();
    const std::string_view deviceClass = held.name();
    if (plugin.eq && deviceClass != LiveFormat::eqEight) return {};
    Walked& walked = *walked_;
    Walked::Preset& preset = walked.presetOf(presets_, deviceClass, plugin.eq.has_value());
    if (!preset.level) return {};
    const DescribedSettings& described = Walked::describedBy(preset, plugin, held);
    walked.named.clear();
    walked.path.clear();
    Walk walk(described, walked.named, walked.path);
    walk.below(held.firstKid(), preset.level.get(), DescribedSettings::none);
    return {walked.named.text(), walked.named.count(), walk.editorView()};
}

}  // namespace trell::AbletonWriter
