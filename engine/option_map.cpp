/*
 * Looks up keyword options in a text map and converts a value only when it is asked for. The
 * option readers share find_option and return nullopt for an absent key, while a number that is
 * present but unreadable throws from its parser, so a caller's default never hides a malformed
 * value.
 */
#include "engine/option_map.h"

#include <sstream>
#include <stdexcept>

namespace lurvanto {

bool parse_bool_option(std::string_view text) {
    return text == "true" || text == "True" || text == "1" || text == "1.0";
}

// The standard library's conversions report with texts of their own; the options
// report with fixed texts that callers can rely on.
int parse_int_option(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
}

float parse_real_option(const std::string& text) {
    try {
        return std::stof(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stof argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stof argument out of range");
    }
}

bool is_number_text(const std::string& text) {
    std::istringstream stream(text);
    stream >> std::noskipws;
    double value = 0.0;
    stream >> value;
    // eof() holds only if the number ran to the very end: in "220 " the space stays unread, and an
    // empty text already fails the extraction.
    return !stream.fail() && stream.eof();
}

namespace {
// The pointer refers into the map, so it lasts only as long as that entry does.
const std::string* find_option(const OptionMap& options, const std::string& key) {
    const auto it = options.find(key);
    return it == options.end() ? nullptr : &it->second;
}
}  // namespace

std::optional<int> option_int(const OptionMap& options, const std::string& key) {
    if (const std::string* v = find_option(options, key)) return parse_int_option(*v);
    return std::nullopt;
}

std::optional<float> option_real(const OptionMap& options, const std::string& key) {
    if (const std::string* v = find_option(options, key)) return parse_real_option(*v);
    return std::nullopt;
}

// Unlike the number readers, this one cannot reject a value: "yes" gives false, not an exception.
std::optional<bool> option_bool(const OptionMap& options, const std::string& key) {
    if (const std::string* v = find_option(options, key)) return parse_bool_option(*v);
    return std::nullopt;
}

std::optional<std::string> option_text(const OptionMap& options, const std::string& key) {
    if (const std::string* v = find_option(options, key)) return *v;
    return std::nullopt;
}

}  // namespace lurvanto
