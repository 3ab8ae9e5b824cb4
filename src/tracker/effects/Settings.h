// Reading a Renoise device's settings, and the laws that its parameters, EQ and problems have in common.
#pragma once

#include "tracker/model/Song.h"

namespace trell::RenoiseFX {

// A setting this close to its neutral value does nothing.
inline constexpr double negligible = 1e-6;

inline double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

// Rounded to nine decimals, and never minus zero.
double r9(double value);

// Renoise's frequency knobs: 0 to 1, a hundredfold sweep.
inline double sweep(double knob) { return std::pow(100.0, clamp01(knob)) - 1; }

// A wet and a dry level, which become one mix.
struct Levels {
    double wet;
    double dry;

    double sum() const { return wet + dry; }
    double mix() const { return sum() > 1e-9 ? wet / sum() : 0; }
};

// Valid while the device lives.
class Settings {
public:
    explicit Settings(const Tracker::Device& device) : device_(device) {}

    bool is(std::string_view type) const { return device_.type == type; }
    std::optional<double> find(std::string_view name) const;
    double operator()(std::string_view name, double fallback) const { return find(name).value_or(fallback); }
    bool isOn(std::string_view name) const { return (*this)(name, 0) >= 0.5; }
    bool isRaised(std::string_view name) const { return (*this)(name, 0) > negligible; }
    bool differs(std::string_view name, double neutral) const {
        return std::abs((*this)(name, neutral) - neutral) > negligible;
    }
    int selector(std::string_view name, int fallback = 0) const;
    std::string text(std::string_view name, std::string_view fallback = "") const;

    // `full` is the value of a level that is all the way up.
    Levels levels(std::string_view wet, std::string_view dry, double full = 1) const;
    // Whether a low-pass filter with a range of 0 to 127 takes anything away.
    bool filters(std::string_view name) const { return (*this)(name, 127) < 126.999; }

    // Of one kind of device each.
    double filterSlope() const;  // dB per octave
    double filterHz() const { return std::max(sweep((*this)("Frequency", 1)) * 22050 / 99, 20.0); }
    double delaySend() const { return std::max((*this)("TrackSend", 127), 0.0) / 127; }
    bool compressorLimits() const { return (*this)("Ratio", 2) >= 15.999; }
    bool gateFiltersKey() const { return isRaised("SideChainHpFreq") || filters("SideChainLpFreq"); }

private:
    const Tracker::Device& device_;
};

// The seconds in which the older reverb dies away.
double legacyReverbDecay(double roomSize);

struct Cabinet {
    std::string_view name;
    double level;  // dB, measured over the whole band
};

const Cabinet& cabinetOf(const Settings& settings);

}  // namespace trell::RenoiseFX
