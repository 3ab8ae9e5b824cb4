// Fitting a song's free colours to an application's palette, so that colours that differ stay apart.
#pragma once

#include <map>
#include <span>

#include "model/Clip.h"
#include "model/ColourSpace.h"
#include "model/Palettes.h"

namespace trell::Colours {

// One of `live`, `logic` and `reasonHexes`.
using Palette = std::span<const std::string_view>;
// Palette indices by normalised colour.
using Assignment = std::map<std::string, int>;

inline Color either(const Color& first, const Color& second) { return first && !first->empty() ? first : second; }

struct Match {
    double difference;
    int index;
};
// The entries of a fitting hue, best first. Empty when the text is no colour.
std::vector<Match> ranked(const Color& colour, Palette palette);

// A slot of its own for each colour, as far as the palette has near ones.
Assignment assign(const std::vector<std::string>& colours, Palette palette);
std::vector<std::string> projectColours(const Project& song);

// The index from the thread's scope if that holds the colour, else of the best entry. None when the text is no colour.
std::optional<int> nearest(const Color& colour, Palette palette);
std::optional<int> liveIndex(const Color& colour);
std::optional<int> reasonIndex(const Color& colour);
std::optional<int> logicIndex(const Color& colour);  // from 1

// None for an index outside the palette.
Color liveHex(std::optional<int64_t> index);
Color reasonHex(std::optional<int64_t> index);
Color logicHex(std::optional<int64_t> index);  // from 1

// While it lives, `nearest` on its thread answers from one assignment of all the song's colours.
class Scope {
public:
    explicit Scope(const Project& song);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

    const Assignment& assignment(Palette palette) const;

private:
    std::vector<std::string> colours_;
    mutable std::map<const std::string_view*, Assignment> maps_;
    const Scope* outer_;
};

}  // namespace trell::Colours
