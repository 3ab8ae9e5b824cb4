/*
 * Builds the small element groups that devices and mixers share, and prints or adds the fixed grid
 * and meter settings. The maker's methods hang their elements under the parent they are given and
 * draw target ids from one counter held by reference, so copies of a maker go on counting
 * together. The order of calls therefore decides which id a target gets. The grid and meter exist
 * as elements and as printed text, and both forms read the same setting lists.
 */
#include "formats/live/write/Parameters.h"

namespace trell::AbletonWriter {

// The method is const yet advances the counter, because `next` is a reference to a number owned
// elsewhere. That number must outlive the maker.
XmlElement ParameterMaker::target(XmlElement parent, std::string_view name) const {
    const XmlElement element = add(parent, name, std::nullopt, {{"Id", std::to_string(next++)}});
    add(element, "LockEnvelope", 0);
    return element;
}

XmlElement ParameterMaker::onOff(XmlElement parent, std::string_view name, bool on) const {
    const XmlElement element = add(parent, name);
    add(element, "LomId", 0);
    add(element, "Manual", on);
    target(element, "AutomationTarget");
    const XmlElement thresholds = add(element, "MidiCCOnOffThresholds");
    add(thresholds, "Min", 64);
    add(thresholds, "Max", 127);
    return element;
}

// Uses two ids, automation before modulation: with `next` at 100 the targets get 100 and 101, and
// `next` ends at 102. The value is not clamped to `min` and `max` here.
XmlElement ParameterMaker::floatParam(XmlElement parent, std::string_view name, double value, double min,
                                      double max) const {
    const XmlElement element = add(parent, name);
    add(element, "LomId", 0);
    add(element, "Manual", value);
    const XmlElement range = add(element, "MidiControllerRange");
    add(range, "Min", min);
    add(range, "Max", max);
    target(element, "AutomationTarget");
    target(element, "ModulationTarget");
    return element;
}

void ParameterMaker::mpe(XmlElement parent) const {
    const XmlElement settings = add(parent, "MpeSettings");
    add(settings, "ZoneType", 0);
    add(settings, "FirstNoteChannel", 1);
    add(settings, "LastNoteChannel", 15);
}

// Uses two ids, first for the automation target of `On` and then for `Pointee`, so moving either
// call changes the numbering.
void ParameterMaker::deviceHead(XmlElement device, bool on, bool expanded, bool showPresetName, bool ownDevice) const {
    add(device, "LomId", 0);
    add(device, "LomIdView", 0);
    add(device, "IsExpanded", expanded);
    add(device, "BreakoutIsExpanded", false);
    onOff(device, "On", on);
    add(device, "ModulationSourceCount", 0);
    add(device, "ParametersListWrapper", std::nullopt, {{"LomId", "0"}});
    add(device, "Pointee", std::nullopt, {{"Id", std::to_string(next++)}});
    add(device, "LastSelectedTimeableIndex", 0);
    add(device, "LastSelectedClipEnvelopeIndex", 0);
    add(add(device, "LastPresetRef"), "Value");
    add(device, "LockedScripts");
    add(device, "IsFolded", false);
    add(device, "ShouldShowPresetName", showPresetName);
    add(device, "UserName", "");
    add(device, "Annotation", "");
    add(add(device, "SourceContext"), "Value");
    add(device, "MpePitchBendUsesTuning", true);
    if (ownDevice) add(device, "OverwriteProtectionNumber", 3073);
}

namespace {

// A grid of one sixteenth, snapping or not.
std::vector<std::pair<std::string_view, Val>> gridSettings(bool snap) {
    return {{"FixedNumerator", 1}, {"FixedDenominator", 16}, {"GridIntervalPixel", 20},
            {"Ntoles", 2},         {"SnapToGrid", snap},     {"Fixed", false}};
}

// A meter of 4/4 from the start.
const std::vector<std::pair<std::string_view, Val>>& meterSettings() {
    // Built once and returned by reference, which the static lifetime keeps valid; the grid list
    // is built per call because it depends on `snap`.
    static const std::vector<std::pair<std::string_view, Val>> settings{
        {"Numerator", 4}, {"Denominator", 4}, {"Time", 0}};
    return settings;
}

}  // namespace

void grid(XmlElement parent, std::string_view name, bool snap) {
    const XmlElement element = add(parent, name);
    for (const auto& [setting, value] : gridSettings(snap)) add(element, setting, value);
}

void grid(PrintedChildren& printed, std::string_view name, bool snap) {
    printed.open(name);
    for (const auto& [setting, value] : gridSettings(snap)) printed.value(setting, value);
    printed.close();
}

void timeSignature(XmlElement parent) {
    const XmlElement signature = add(add(add(parent, "TimeSignature"), "TimeSignatures"), "RemoteableTimeSignature",
                                     std::nullopt, {{"Id", "0"}});
    for (const auto& [setting, value] : meterSettings()) add(signature, setting, value);
}

// The three opens nest, so they need three closes after the values.
void timeSignature(PrintedChildren& printed) {
    printed.open("TimeSignature");
    printed.open("TimeSignatures");
    printed.open("RemoteableTimeSignature", R"(Id="0")");
    for (const auto& [setting, value] : meterSettings()) printed.value(setting, value);
    printed.close();
    printed.close();
    printed.close();
}

}  // namespace trell::AbletonWriter
