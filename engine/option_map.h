// Keyword options of one call: key text -> value text, parsed only when read.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lurvanto {

// The keyword options of one call, in key order.  Values stay text (Python's str()
// of the keyword value); each reader parses the keys it looks up.
using OptionMap = std::map<std::string, std::string>;

// True exactly for "true", "True", "1" and "1.0"; every other text is false.
bool parse_bool_option(std::string_view text);

// Decimal integer: leading white space skipped, optional sign, digits; reading stops at
// the first other character ("1024.0" gives 1024, "12abc" gives 12).  No digit:
// std::invalid_argument "invalid stoi argument"; outside the int range:
// std::out_of_range "stoi argument out of range".
int parse_int_option(const std::string& text);

// Single-precision number: leading white space skipped, then the longest prefix that
// reads as a decimal or hexadecimal number, an infinity or a NaN ("55Hz" gives 55).
// Nothing readable: std::invalid_argument "invalid stof argument"; outside the float
// range: std::out_of_range "stof argument out of range".
float parse_real_option(const std::string& text);

// True when the whole text reads as a double through a text stream that does not skip
// leading white space ("220" and "1.0" are numbers; " 220", "220 " and "220Hz" are not).
bool is_number_text(const std::string& text);

// Lookups by exact key; an absent key gives no value and leaves the caller's default.
std::optional<int> option_int(const OptionMap& options, const std::string& key);
std::optional<float> option_real(const OptionMap& options, const std::string& key);
std::optional<bool> option_bool(const OptionMap& options, const std::string& key);
std::optional<std::string> option_text(const OptionMap& options, const std::string& key);

}  // namespace lurvanto
