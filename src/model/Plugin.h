// The devices of a chain: plug-ins, and built-in devices in neutral form.
#pragma once

#include <map>
#include <string>

#include "base/Bytes.h"
#include "base/RawValue.h"
#include "model/Sampler.h"
#include "model/Sources.h"
#include "platform/Xml.h"

namespace trell {

// `native` is a built-in device of the source application.
enum class PluginFormat { au, vst3, vst2, clap, native };
constexpr auto rawValues(PluginFormat) { return std::array{"au", "vst3", "vst2", "clap", "native"}; }

enum class PluginRole { instrument, audioFX, noteFX };
constexpr auto rawValues(PluginRole) { return std::array{"instrument", "audioFX", "noteFX"}; }

// A built-in device as a kind and its settings in physical units.
struct Stock {
    using Params = std::map<std::string, double, std::less<>>;

    std::string kind;
    Params params;
    std::string source;  // "live.", "logic." or "reason." and the device there
    std::string target;  // the device chosen for it, if one was

    bool operator==(const Stock&) const = default;
};

enum class EqBandType { highPass, lowShelf, bell, notch, highShelf, lowPass, bandPass };
inline constexpr std::array eqBandTypes{"highPass", "lowShelf", "bell", "notch", "highShelf", "lowPass", "bandPass"};
constexpr auto rawValues(EqBandType) { return eqBandTypes; }

struct EqBand {
    static constexpr double defaultQ = 0.7071066757202148;

    EqBandType type;
    double freq;      // Hz
    double gain = 0;  // dB
    double q = defaultQ;
    bool enabled = true;
    int slope = 12;  // dB per octave, of the pass filters

    bool operator==(const EqBand&) const = default;
};

struct Eq {
    std::vector<EqBand> bands;
    double outputGain = 0;  // dB
};

inline constexpr std::array<std::string_view, 3> rexExts{"rx2", "rex", "rcy"};

// The loop in a REX loop player.
struct RexLoop {
    std::string name;
    std::optional<Path> file;  // when it was found
    int slices = 0;
    int baseKey = 36;                 // plays the first slice; each key above plays the next
    int transpose = 0;                // semitones
    std::string whereText;            // where the source says the loop lives, for the user
    std::string foundBy;              // the clue that picked the file, when the source names none
    std::vector<std::string> others;  // the player's other loops, which are not carried
};

// A hardware instrument, played over MIDI and heard through an audio input.
struct ExternalInstrument {
    std::string midiPort;
    int midiChannel = 0;  // 1 to 16; anything else is all channels
    int audioInput = 0;   // from 1
    bool audioStereo = true;
    std::string logicDevice;
    std::string logicPort;
    int64_t logicUID = 0;
    double inputGain = 1;  // linear
    double latencyMs = 0;
    bool sendProgram = false;
    int program = -1;  // this and the banks are -1 for none
    int bankMSB = -1;
    int bankLSB = -1;

    bool operator==(const ExternalInstrument&) const = default;
};

// A Live device as the set that held it saved it, so that a Live set written from the song holds every setting the
// neutral description leaves out.
struct LiveDevice {
    // The set it was read from, which the device element lies in: kept as it was read, not copied device by device.
    std::shared_ptr<const XmlDocument> set;
    XmlElement element;
    bool currentSchema = false;      // saved by Live 12, the Live that sets are written for
    std::vector<std::string> notes;  // the warnings its neutral description gave, which the set answers
    // Of a Simpler, whose element keeps its sample parts: the sample of each part in their order, empty where the
    // sample was not found.
    std::vector<Path> partSamples;

    XmlElement device() const { return element; }
};

struct Plugin : Entity {
    explicit Plugin(std::string name) : name(std::move(name)) {}

    std::string name;
    PluginFormat format = PluginFormat::native;
    PluginRole role = PluginRole::audioFX;
    std::string vendor;
    std::string pluginID;  // of an Audio Unit: "aumu:samp:appl"
    std::optional<Bytes> state;
    std::string stateExt;  // the form of the state: ".aupreset", ".vstpreset", ".pst"
    bool enabled = true;
    std::string presetName;
    std::string sourceApp;

    // A built-in device has at most one of these descriptions.
    SamplerPtr sampler;
    std::optional<Eq> eq;
    std::optional<Stock> stock;
    std::optional<ExternalInstrument> external;
    std::optional<RexLoop> rex;
    std::optional<LiveDevice> live;  // of a described Live device read from a set
    // The audio that keys it in place of its own input, where its side-chain is on.
    std::optional<AudioSource> sideChain;

    std::vector<std::vector<PluginPtr>> chains;  // of a rack
    std::vector<std::string> chainNotes;         // the warnings from reading those chains
    std::string deviceXMLID;                     // the element's id in the DAWproject it was read from
    // It completes the device before it: a writer that leaves that one out says nothing of this one.
    bool partOfPrevious = false;

    // The copy shares the sampler and the devices in the chains.
    PluginPtr copy() const { return PluginPtr(new Plugin(*this)); }

private:
    Plugin(const Plugin&) = default;
};

}  // namespace trell
