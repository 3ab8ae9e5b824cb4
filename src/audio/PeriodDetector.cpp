#include "audio/PeriodDetector.h"

#include <vector>

#include "base/Numbers.h"

namespace trell::ModTune {
namespace {

constexpr size_t leastSamples = 600;
constexpr size_t longestWindow = 1400;
constexpr size_t mostLags = 1200;
constexpr int shortestPeriod = 10;
constexpr double clearDip = 0.1;

// By lag, over every second sample of the window.
std::vector<double> differencesOf(std::span<const int> samples) {
    const size_t window = std::min(samples.size() / 3, longestWindow);
    std::vector<double> differences(std::min(samples.size() - window - 2, mostLags));
    for (size_t lag = 1; lag < differences.size(); ++lag) {
        for (size_t i = 0; i < window; i += 2) {
            const double change = static_cast<double>(samples[i]) - samples[i + lag];
            differences[lag] += change * change;
        }
    }
    return differences;
}

// Each difference against the mean of those up to it.
std::vector<double> normalised(std::vector<double> differences) {
    double sum = 0;
    for (size_t lag = 0; lag < differences.size(); ++lag) {
        sum += differences[lag];
        differences[lag] = sum == 0 ? 1 : static_cast<double>(lag) * differences[lag] / sum;
    }
    return differences;
}

std::optional<int> firstDip(const std::vector<double>& curve) {
    for (int lag = shortestPeriod; lag + 1 < std::ssize(curve); ++lag) {
        if (curve[lag] < clearDip && curve[lag] <= curve[lag + 1] && curve[lag] <= curve[lag - 1]) return lag;
    }
    return std::nullopt;
}

// The vertex of the parabola through the least difference near a lag. On a slope it can lie anywhere, even below 0.
std::optional<double> refined(const std::vector<double>& differences, int64_t lag) {
    const int64_t first = std::max<int64_t>(lag - 2, 2);
    const int64_t last = std::min(lag + 2, std::ssize(differences) - 2);
    if (first > last) return std::nullopt;
    const auto least = std::min_element(differences.begin() + first, differences.begin() + last + 1);
    const double bend = least[-1] - 2 * least[0] + least[1];
    const double vertex =
        static_cast<double>(least - differences.begin()) + (bend == 0 ? 0 : (least[-1] - least[1]) / (2 * bend));
    return vertex > 0 ? std::optional(vertex) : std::nullopt;
}

}  // namespace

std::optional<Cycle> cycle(std::span<const int> samples) {
    if (samples.size() < leastSamples) return std::nullopt;
    const std::vector<double> differences = differencesOf(samples);
    const std::vector<double> curve = normalised(differences);
    const auto dip = firstDip(curve);
    if (!dip) return std::nullopt;

    // Measuring over twice as many periods halves the error. No more of them fit than there are lags.
    const auto lags = static_cast<double>(differences.size());
    std::optional<double> span = refined(differences, *dip);
    for (double periods = 1; span && periods < lags; periods *= 2) {
        const double doubled = roundHalfUp(*span * 2);
        if (doubled + 4 >= lags) return Cycle{*span / periods, curve[*dip]};
        span = refined(differences, toInteger(doubled));
    }
    return std::nullopt;
}

}  // namespace trell::ModTune
