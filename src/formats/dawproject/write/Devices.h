// The devices of each channel: its plug-in chain as a `Devices` element, built-in samplers as AUSampler Audio Units,
// Audio Units as their VST3 twins when asked, states into the archive, and what a host cannot load as to-do entries.
#pragma once

#include <array>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "devices/plugins/Twins.h"
#include "devices/stock/DAWprojectDevices.h"
#include "formats/dawproject/write/Ids.h"
#include "formats/dawproject/write/MediaFiles.h"
#include "formats/dawproject/write/Plan.h"
#include "formats/dawproject/write/PluginStates.h"

namespace trell::DAWprojectWriter {

// What the devices of a write made.
struct WrittenDevices {
    std::set<Serial> twinned;  // plug-ins written as their VST3 twins, whose lanes their record keeps
    // Entries of the au_twins and external_instruments records, by device id.
    ExtValue::Object twins, external;
    std::map<std::string, std::string> stock;  // the JSON texts of the stock_devices record's entries, by device id
    Counts counts;
};

// Elements printed one to a line, each after a line break and `indent` but for the first of an empty text.
struct PrintedLines {
    std::string& text;
    std::string_view indent = {};

    void startLine() const {
        if (text.empty()) return;
        text += '\n';
        text += indent;
    }
};

class DeviceWriter {
public:
    DeviceWriter(Project& song, const Plan& plan, bool preferVST3, Ids& ids, MediaFiles& media, PluginStates& states);

    // Appends the channel's `Devices` (none for an empty chain), and enters the ids of the parameters that lanes can
    // drive.
    void write(XmlElement channelElement, const Channel& channel, ParameterIds& parameters);

    WrittenDevices finish() && { return std::move(made_); }

private:
    // One device element being written.
    struct Device {
        const Channel& channel;
        PluginPtr plugin;
        std::optional<VST3Twins::Twin> twin;
        std::string id;
        XmlElement element;
    };

    // A channel's `Devices`, and the devices printed at its end that are not in it yet.
    struct List {
        XmlElement element;
        std::string printed;

        // What is printed goes in, before a device that is made as an element.
        void flush();
    };
    // A device's element: its name and its attributes, in order. Not copied, as the attributes look into its texts.
    struct Tag {
        Tag() = default;
        Tag(const Tag&) = delete;
        Tag& operator=(const Tag&) = delete;

        std::string_view name;
        std::string role, vendor, comment;  // the texts that are made, not held
        std::array<std::pair<std::string_view, std::string_view>, 8> attributes;
        size_t count = 0;

        std::span<const std::pair<std::string_view, std::string_view>> given() const {
            return {attributes.data(), count};
        }
    };

    void device(List& list, const Channel& channel, PluginPtr plugin, ParameterIds& parameters);
    // The to-do entry of a device that the hosts reading the project cannot load, if it is one.
    void sayWhatCannotLoad(const Device& d, bool isAU);
    void tagOf(const Device& d, Tag& tag) const;
    // Whether the device is printed whole: nothing but its switch and its values, with texts that print as they stand
    // (nearly every built-in device).
    bool printsWhole(const Device& d, const std::vector<AutomationPtr>& automated, const Tag& tag) const;
    void printWhole(List& list, const Device& d, const Tag& tag, ParameterIds& parameters,
                    const std::optional<std::string>& twinState);
    void makeElement(List& list, Device& d, const Tag& tag, const std::vector<AutomationPtr>& automated,
                     ParameterIds& parameters, const std::optional<std::string>& twinState);
    // The device's `Enabled`, printed on a line of `lines`, its id entered among the parameters.
    void enabledSwitch(const Device& d, ParameterIds& parameters, PrintedLines lines);
    // The twin's record entry and the states it keeps; gives the path of the state the twin loads.
    std::optional<std::string> twin(const Device& d);
    void parameterList(const Device& d, const std::vector<AutomationPtr>& lanes, ParameterIds& parameters);
    void state(const Device& d, const std::optional<std::string>& twinState);
    void equalizer(XmlElement device, const Eq& eq);
    // The elements of its values, printed: each on a line of `lines`.
    void stockValues(const Device& d, PrintedLines lines);

    // What a built-in device is written as: its values and the JSON text of its entry among the stock devices.
    struct StockWriting {
        Stock stock;
        std::vector<StockFX::DPValue> values;
        std::string entry;
    };
    const StockWriting& writingOf(const Stock& stock);

    Project& song_;
    const Plan& plan_;
    bool preferVST3_;
    Ids& ids_;
    MediaFiles& media_;
    PluginStates& states_;
    WrittenDevices made_;
    // By kind, how the last device was written: a chain copied from track to track holds the same device many times.
    std::map<std::string, StockWriting, std::less<>> lastStockWritings_;
};

// The integer DAWproject stores for a parameter id: decimal or "0x" hexadecimal, read as 32 signed bits.
std::optional<int64_t> paramIDInt(std::string_view text);

}  // namespace trell::DAWprojectWriter
