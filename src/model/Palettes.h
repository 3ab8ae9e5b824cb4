// The fixed colours of the applications that have no free ones.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace trell::Colours {

// Nothing but its position identifies a colour here, so the order has to stay as it is. The size
// is written by hand: one entry too many does not compile, but one too few does, and the last
// element is then an empty string_view.
inline constexpr std::array<std::string_view, 70> live{
    "#ff94a6", "#ffa529", "#cc9927", "#f7f47b", "#bffb00", "#17ff2e", "#26ffa8", "#5cffe8", "#8bc4ff", "#5480e4",
    "#92a7ff", "#d86ce4", "#e553a0", "#ffffff", "#ff3537", "#f66c02", "#99724b", "#fff034", "#87ff67", "#3dc301",
    "#00bfaf", "#1be9ff", "#11a4ee", "#007dc0", "#886ce4", "#b677c5", "#ff39d4", "#d0d0d0", "#e2675a", "#ffa274",
    "#d3ad71", "#edffae", "#d2e398", "#bad074", "#9bc48d", "#d4fde1", "#cdf1f8", "#bac1e3", "#ccbce4", "#ae98e4",
    "#e5dce1", "#a9a9a9", "#c6928b", "#b78257", "#99836a", "#bfba69", "#a6be00", "#7cb04d", "#88c2ba", "#9bb3c4",
    "#85a5c2", "#8293cc", "#a595b5", "#c09ebe", "#bc7196", "#7b7a7b", "#af3333", "#a95131", "#724f41", "#dbc300",
    "#859620", "#529f30", "#0b9c8e", "#236384", "#192f96", "#2f52a2", "#624bad", "#a34bad", "#cc2d6e", "#3c3c3c"};

// Four rows of 24 hues. Logic numbers them from 1.
inline constexpr std::array<std::string_view, 96> logic{
    "#a33a1a", "#a3511a", "#a36a1a", "#a3871a", "#a3a31a", "#88a31a", "#6ca31a", "#51a31a", "#1aa331", "#1aa451",
    "#1aa36c", "#1aa388", "#1aa3a3", "#1a88a3", "#297ca6", "#376fab", "#3d5bad", "#4341b0", "#553fad", "#6639ab",
    "#7a32ab", "#881ba4", "#a31aa3", "#a31a88", "#7d341e", "#7d441e", "#7d551e", "#7d691e", "#7d7d1e", "#6a7d1e",
    "#577d1e", "#447d1e", "#1e7d2e", "#1e7d44", "#1e7d57", "#1e7d6a", "#1e7d7d", "#1e6a7d", "#29627f", "#315982",
    "#364c85", "#3a3984", "#473884", "#533482", "#612f82", "#6a1e7d", "#7d1e7d", "#7d1e6a", "#572a1c", "#57331c",
    "#573e1c", "#574b1c", "#56571c", "#4b561c", "#3f571c", "#33571c", "#1c5626", "#1b5733", "#1c573f", "#1c574b",
    "#1c5757", "#1c4b56", "#234759", "#29425c", "#2b385c", "#2d2d5c", "#362c5c", "#3e2a5c", "#45265a", "#4b1c57",
    "#561c57", "#561c4b", "#c93b10", "#c95a10", "#c97c11", "#caa411", "#c9c910", "#a5c910", "#7fc910", "#5ac910",
    "#10ca2f", "#10c95a", "#11c97f", "#10c9a4", "#10caca", "#10a4ca", "#2596cf", "#3581d3", "#3e67d6", "#4643d9",
    "#5e40d6", "#7739d4", "#902ed1", "#a410c9", "#ca10ca", "#c910a4"};

// The rows below fill this in by position, so moving a field means rewriting each of them. The
// views point at string literals, which last as long as the program.
struct ReasonColour {
    std::string_view name;
    std::string_view hex;
    // Runs from 0 to 15 and is not unique: the five rows from Pink to Deep Purple all have 8. A
    // code alone therefore does not lead back to one row.
    uint8_t code;  // a second colour number, stored beside the index
};

// The index runs from 0 for Burgundy to 31 for Bright Grey. A row put in the middle shifts those
// after it, in the columns made below too.
inline constexpr std::array<ReasonColour, 32> reason{{
    {"Burgundy", "#9e1d20", 9},
    {"Red", "#d62027", 9},
    {"Orange", "#df5f26", 10},
    {"Brown", "#844f20", 4},
    {"Ochre", "#c27e2a", 4},
    {"Peach", "#f1b07d", 2},
    {"Wheat", "#f3dcb2", 2},
    {"Tangerine", "#f7961d", 10},
    {"Pineapple", "#f6c02b", 11},
    {"Lemon", "#f8ec1f", 11},
    {"Bright Lime", "#c5eb01", 12},
    {"Light Olive", "#a5c64b", 12},
    {"Moss Green", "#c6daad", 1},
    {"Kelly Green", "#379c47", 13},
    {"Asparagus", "#688443", 6},
    {"Dark Green", "#035519", 6},
    {"Camouflage Green", "#677766", 5},
    {"Turquoise", "#1fb89e", 12},
    {"Blue in Green", "#018c99", 13},
    {"Powder Blue", "#8eb8c0", 0},
    {"Light Blue", "#a7c3dc", 3},
    {"Sky Blue", "#59b7e7", 14},
    {"Steel Blue", "#4470b6", 15},
    {"Slate Blue", "#5b6ca1", 7},
    {"Dark Blue", "#2b3682", 15},
    {"Pink", "#f9c8ca", 8},
    {"Lilac", "#b87aa1", 8},
    {"Plum", "#b44c9b", 8},
    {"Neon Violet", "#e609c4", 8},
    {"Deep Purple", "#730f8d", 8},
    {"Graphite", "#737373", 5},
    {"Bright Grey", "#c9c9c9", 2},
}};

// Picks one field out of each row, in row order, so that index i means the same colour in the
// table and in the column. T follows from the member pointer that is passed.
template <class T>
constexpr auto reasonColumn(T ReasonColour::*field) {
    // Sized from the table, so the column grows with it and the transform cannot write past its
    // end.
    std::array<T, reason.size()> column{};
    // The member pointer serves as the operation: transform calls it through std::invoke, which
    // reads that field of the row.
    std::ranges::transform(reason, column.begin(), field);
    return column;
}

// The same shape as the two lists above, a plain array of hex strings: element 3 is "#844f20",
// Brown.
inline constexpr auto reasonHexes = reasonColumn(&ReasonColour::hex);
// Element 2 is 10, for Orange.
inline constexpr auto reasonCode = reasonColumn(&ReasonColour::code);

}  // namespace trell::Colours
