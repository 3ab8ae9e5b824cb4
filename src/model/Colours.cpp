/*
 * Finds the palette entry that suits a colour. ranked compares one colour with the entries by hue
 * and difference; assign does this for a whole set, giving exact matches their slots first and
 * letting the rest compete by cost. nearest joins the two: it asks the thread's current scope, if
 * there is one, before it ranks a colour by itself. Scopes nest by each keeping the one it
 * displaced, so they must end in reverse order, on the thread that made them.
 */
#include "model/Colours.h"

#include <set>
#include <tuple>
#include <utility>

#include "base/Collections.h"
#include "model/Project.h"

namespace trell::Colours {
namespace {

constexpr double greyChroma = 5;   // below this a colour has no hue
constexpr double weakChroma = 20;  // below this the difference says too little about hue
constexpr std::array hueGates{45.0, 90.0};

thread_local const Scope* currentScope = nullptr;

Lab labOf(std::string_view hex) { return lab(parseHex(std::string(hex)).value()); }
bool isGrey(const Lab& colour) { return colour.chroma() < greyChroma; }

// Compares text, so the colour must have been through norm first: "#FF0000" would not find
// "#ff0000".
std::optional<int> exactIndex(std::string_view colour, Palette palette) {
    const auto entry = std::ranges::find(palette, colour);
    if (entry == palette.end()) return std::nullopt;
    return static_cast<int>(entry - palette.begin());
}

// Widens the search in stages and stops at the first that finds something: for a colour with a
// hue, entries within 45 degrees, then 90, then those with a hue at all, then everything. A grey
// starts at the greys. Only an empty palette yields nothing.
std::vector<Match> candidates(const Lab& colour, Palette palette) {
    std::vector<Match> matches;
    const auto gather = [&](auto fits) {
        for (int index = 0; index < std::ssize(palette); ++index) {
            if (const Lab entry = labOf(palette[index]); fits(entry)) matches.push_back({deltaE(colour, entry), index});
        }
        return !matches.empty();
    };
    for (const double gate : hueGates) {
        const auto isWithinGate = [&](const Lab& entry) {
            return !isGrey(entry) && hueDistance(entry, colour) <= gate;
        };
        if (!isGrey(colour) && gather(isWithinGate)) return matches;
    }
    if (!gather([&](const Lab& entry) { return isGrey(entry) == isGrey(colour); })) {
        gather([](const Lab&) { return true; });
    }
    return matches;
}

// Of the entries about as near as the first, brings the one with the truest hue to the front.
void preferTrueHue(std::vector<Match>& matches, const Lab& colour, Palette palette) {
    constexpr double trueHue = 15;
    constexpr double aboutAsNear = 3;
    constexpr double costPerDegree = 0.1;
    const auto hueError = [&](const Match& match) { return hueDistance(labOf(palette[match.index]), colour); };
    // Needs at least one match, and the matches sorted by difference for the binary search below.
    if (hueError(matches.front()) <= trueHue) return;
    const auto end =
        std::ranges::upper_bound(matches, matches.front().difference + aboutAsNear, {}, &Match::difference);
    // Ten degrees of hue weigh as much as one unit of difference. A first entry at 6 with a hue 40
    // degrees off scores 10, so one at 8 that is 10 degrees off wins with 9.
    const auto best = std::ranges::min_element(matches.begin(), end, {}, [&](const Match& match) {
        return match.difference + costPerDegree * hueError(match);
    });
    std::rotate(matches.begin(), best, best + 1);
}

bool isFairSubstitute(const Lab& entry, const Lab& colour) {
    constexpr double lightnessWindow = 20;
    constexpr double hueWindow = 30;
    return std::abs(entry.lightness - colour.lightness) <= lightnessWindow &&
           (isGrey(colour) || hueDistance(entry, colour) <= hueWindow);
}

// A colour's wish for a slot. The cheapest are granted first.
struct Claim {
    double cost;
    size_t rank;
    std::string colour;
    int index;
};

void appendClaims(const std::string& colour, Palette palette, std::vector<Claim>& claims) {
    constexpr double differenceWindow = 5;
    const std::vector<Match> matches = ranked(colour, palette);
    const double best = matches.front().difference;
    for (size_t rank = 0; rank < matches.size(); ++rank) {
        const auto [difference, index] = matches[rank];
        // The first choice is claimed however poor it is, so that assign has something to fall
        // back on for each colour.
        if (rank == 0 ||
            (difference <= best + differenceWindow && isFairSubstitute(labOf(palette[index]), labOf(colour)))) {
            // After preferTrueHue an entry behind the first can have a smaller difference. It is
            // raised to that of the first, and the rank then decides: differences of 8 and 6 both
            // cost 8.
            claims.push_back({std::max(difference, best), rank, colour, index});
        }
    }
}

Color entryAt(Palette palette, std::optional<int64_t> index, int64_t firstIndex) {
    // Testing the lower bound first keeps the subtraction from going negative. Counted from 1,
    // index 1 is the first entry and 0 is none.
    if (!index || *index < firstIndex || *index - firstIndex >= std::ssize(palette)) return std::nullopt;
    return std::string(palette[*index - firstIndex]);
}

}  // namespace

std::vector<Match> ranked(const Color& colour, Palette palette) {
    const auto parsed = parseHex(colour);
    if (!parsed) return {};
    const Lab wanted = lab(*parsed);
    std::vector<Match> matches = candidates(wanted, palette);
    sortBy(matches, &Match::difference);
    if (!isGrey(wanted) && wanted.chroma() < weakChroma) preferTrueHue(matches, wanted, palette);
    return matches;
}

Assignment assign(const std::vector<std::string>& colours, Palette palette) {
    // The set drops duplicates, and the order of the colours in the song has no effect on the
    // result.
    std::set<std::string> distinct;
    for (const std::string& colour : colours) {
        if (const auto normal = norm(colour)) distinct.insert(*normal);
    }
    Assignment assignment;
    std::set<int> used;
    std::vector<Claim> claims;
    for (const std::string& colour : distinct) {
        if (const auto index = exactIndex(colour, palette)) {
            assignment[colour] = *index;
            used.insert(*index);
        } else {
            appendClaims(colour, palette, claims);
        }
    }
    sortBy(claims, [](const Claim& claim) { return std::tie(claim.cost, claim.rank, claim.colour); });
    for (const Claim& claim : claims) {
        // A slot is marked as used only if the colour still needs one, so the order of the two
        // tests matters.
        if (!assignment.contains(claim.colour) && used.insert(claim.index).second)
            assignment[claim.colour] = claim.index;
    }
    // A colour that found no free slot shares its first choice.
    for (const Claim& claim : claims) {
        if (claim.rank == 0) assignment.try_emplace(claim.colour, claim.index);
    }
    return assignment;
}

std::vector<std::string> projectColours(const Project& song) {
    std::vector<std::string> colours;
    const auto add = [&](const Color& colour) {
        if (colour && !colour->empty()) colours.push_back(*colour);
    };
    for (const TrackPtr& track : song.allTracks()) {
        add(track->color);
        for (const MidiClipPtr& clip : track->midiClips) add(clip->color);
        for (const AudioClipPtr& clip : track->audioClips) add(clip->color);
        for (const auto& [scene, clip] : track->slots) add(clip.midi() ? clip.midi()->color : clip.audio()->color);
    }
    return colours;
}

std::optional<int> nearest(const Color& colour, Palette palette) {
    const auto normal = norm(colour);
    if (!normal) return std::nullopt;
    if (const auto index = exactIndex(*normal, palette)) return index;
    if (currentScope) {
        if (const int* index = findValue(currentScope->assignment(palette), *normal)) return *index;
    }
    return ranked(normal, palette).front().index;
}

std::optional<int> liveIndex(const Color& colour) { return nearest(colour, live); }
std::optional<int> reasonIndex(const Color& colour) { return nearest(colour, reasonHexes); }

std::optional<int> logicIndex(const Color& colour) {
    const auto index = nearest(colour, logic);
    return index ? std::optional(*index + 1) : std::nullopt;
}

Color liveHex(std::optional<int64_t> index) { return entryAt(live, index, 0); }
Color reasonHex(std::optional<int64_t> index) { return entryAt(reasonHexes, index, 0); }
Color logicHex(std::optional<int64_t> index) { return entryAt(logic, index, 1); }

// The colours are gathered before the scope becomes current, as outer_ is declared last.
Scope::Scope(const Project& song) : colours_(projectColours(song)), outer_(std::exchange(currentScope, this)) {}

Scope::~Scope() { currentScope = outer_; }

const Assignment& Scope::assignment(Palette palette) const {
    // Keyed by the address of the palette's first entry. A map's entries stay where they are when
    // others are added, so the returned reference lasts as long as the scope.
    const auto [entry, isNew] = maps_.try_emplace(palette.data());
    if (isNew) entry->second = assign(colours_, palette);
    return entry->second;
}

}  // namespace trell::Colours
