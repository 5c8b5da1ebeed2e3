/*
 * Checks how option text becomes integers, floats and booleans, and how the lookups apply those
 * conversions to a map. The integer and float tests walk tables in which a row names its outcome,
 * and a switch turns that outcome into an exact comparison or an expected exception with a fixed
 * message. The boolean test runs two functions over the same strings, because a string can count
 * as a number and still not be true. The last test separates keys that are present from keys that
 * are not.
 */
#include "engine/option_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

using namespace lurvanto;

namespace {

// Picks the assertion for a row. The number in a row is compared only under Value, so the 0 in the
// failing rows is a filler.
enum class Outcome { Value, Invalid, OutOfRange };

struct IntCase {
    const char* text;
    Outcome outcome;
    int value;
};

// Conversion stops at the first character that cannot continue an integer, so "256.9" gives 256
// without rounding. "3000000000.0" is already too large before its dot, and "-2147483649" is one
// below the smallest 32-bit int.
TEST(OptionParse, IntegerTable) {
    const IntCase cases[] = {
        {"1024", Outcome::Value, 1024},       {"1024.0", Outcome::Value, 1024},
        {"256.9", Outcome::Value, 256},       {"12abc", Outcome::Value, 12},
        {"  -7", Outcome::Value, -7},         {"+3", Outcome::Value, 3},
        {"abc", Outcome::Invalid, 0},         {"", Outcome::Invalid, 0},
        {"3000000000.0", Outcome::OutOfRange, 0}, {"-2147483649", Outcome::OutOfRange, 0},
        {"2147483647", Outcome::Value, 2147483647},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        switch (c.outcome) {
            case Outcome::Value: EXPECT_EQ(parse_int_option(c.text), c.value); break;
            case Outcome::Invalid:
                try {
                    parse_int_option(c.text);
                    // Reached only when the call returns; without it a missing exception would
                    // pass unnoticed.
                    ADD_FAILURE() << "no exception";
                } catch (const std::invalid_argument& e) {
                    EXPECT_STREQ(e.what(), "invalid stoi argument");
                }
                break;
            case Outcome::OutOfRange:
                try {
                    parse_int_option(c.text);
                    ADD_FAILURE() << "no exception";
                } catch (const std::out_of_range& e) {
                    EXPECT_STREQ(e.what(), "stoi argument out of range");
                }
                break;
        }
    }
}

struct RealCase {
    const char* text;
    Outcome outcome;
    float value;
};

TEST(OptionParse, RealTable) {
    // Infinity is a legal value when spelled out, whereas "1e60", a finite number too large for a
    // float, is an error.
    const float inf = INFINITY;
    const RealCase cases[] = {
        {"2.0", Outcome::Value, 2.0f},   {"1e-05", Outcome::Value, 1e-5f},
        {"55Hz", Outcome::Value, 55.0f}, {"70 Hz", Outcome::Value, 70.0f},
        {" 0.5", Outcome::Value, 0.5f},  {"0x1p-2", Outcome::Value, 0.25f},
        {"inf", Outcome::Value, inf},    {"-inf", Outcome::Value, -inf},
        {"none", Outcome::Invalid, 0},   {"", Outcome::Invalid, 0},
        {"1e60", Outcome::OutOfRange, 0},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.text);
        switch (c.outcome) {
            case Outcome::Value: EXPECT_EQ(parse_real_option(c.text), c.value); break;
            case Outcome::Invalid:
                try {
                    parse_real_option(c.text);
                    ADD_FAILURE() << "no exception";
                } catch (const std::invalid_argument& e) {
                    EXPECT_STREQ(e.what(), "invalid stof argument");
                }
                break;
            case Outcome::OutOfRange:
                try {
                    parse_real_option(c.text);
                    ADD_FAILURE() << "no exception";
                } catch (const std::out_of_range& e) {
                    EXPECT_STREQ(e.what(), "stof argument out of range");
                }
                break;
        }
    }
    // NaN compares unequal to itself, so it cannot be a row of the table.
    EXPECT_TRUE(std::isnan(parse_real_option("nan")));
}

// Four spellings are true here: "true", "True", "1" and "1.0". The match is on text, so "1.00" is
// a number yet false, and a space on either side makes a string fail both tests.
TEST(OptionParse, BoolAndNumberText) {
    const struct {
        const char* text;
        bool as_bool;
        bool is_number;
    } cases[] = {
        {"true", true, false},  {"True", true, false},  {"1", true, true},
        {"1.0", true, true},    {"False", false, false}, {"0", false, true},
        {"TRUE", false, false}, {"yes", false, false},  {"1.00", false, true},
        {" 1", false, false},   {"", false, false},      {"220", false, true},
        {"220 ", false, false}, {"220Hz", false, false}, {"0.5", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_bool_option(c.text), c.as_bool);
        EXPECT_EQ(is_number_text(c.text), c.is_number);
    }
}

TEST(OptionParse, LookupsLeaveAbsentKeysUnset) {
    OptionMap options{{"timestep", "128"}, {"psf", "1.5"}, {"eq", "False"}, {"key", "F#"}};
    EXPECT_EQ(option_int(options, "timestep").value(), 128);
    EXPECT_EQ(option_real(options, "psf").value(), 1.5f);
    EXPECT_FALSE(option_bool(options, "eq").value());
    EXPECT_EQ(option_text(options, "key").value(), "F#");
    // A misspelt key and one that differs only in case both come back empty instead of throwing or
    // giving a default.
    EXPECT_FALSE(option_int(options, "timestp").has_value());
    EXPECT_FALSE(option_real(options, "Psf").has_value());
}

}  // namespace
