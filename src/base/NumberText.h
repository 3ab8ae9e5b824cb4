// Numbers from and to text, whatever the locale. For the C formats use fmt: "{:g}", "{:.2f}".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trell {

// The whole text as a finite number in decimal or exponent form, with an optional sign and no white space.
std::optional<double> parseDouble(std::string_view text);
// The same of a text that ends at its zero byte, as a parsed document holds its values: read without measuring it.
std::optional<double> parseTerminatedDouble(const char* text);

// The whole text as an integer, with an optional sign and no white space.
std::optional<int64_t> parseInteger(std::string_view text, int base = 10);

// The shortest text that reads back as the same number, and shows that it is no integer: "1.0", "0.25", "1e-07".
std::string realText(double value);

}  // namespace trell
