// How a translator tells the user what did not carry over exactly.
#pragma once

#include <concepts>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace trell::StockFX {

// Takes one line for each lossy decision. One made from nothing drops them.
class Warn {
public:
    Warn() = default;
    template <std::invocable<const std::string&> Sink>
    requires(!std::same_as<Sink, Warn>) Warn(Sink sink) : sink_(std::move(sink)) {}

    void operator()(std::string_view text) const {
        if (sink_) sink_(std::string(text));
    }

private:
    std::function<void(const std::string&)> sink_;
};

// What a writer approximated and clamped, collected so that each thing is said once.
class Notes {
public:
    void approximated(std::string_view note) { approximations_.emplace(note); }
    void clamped(std::string_view name) { clampedNames_.emplace(name); }

    // The value within low...high; what is not finite counts as 0. A miss by more than rounding records the name.
    double clamp(double value, double low, double high, std::string_view name);
    // The index of the nearest entry. Unless it is the value, the note is recorded.
    int choose(std::span<const double> entries, double value, std::string_view note);

    // "approximated: <note>" for each note, then "clamped to <device>'s range: <names>". Both are sorted.
    void report(const Warn& warn, std::string_view device) const;

private:
    std::set<std::string> approximations_;
    std::set<std::string> clampedNames_;
};

}  // namespace trell::StockFX
