// The browser build reads decimal numbers with strtod where its library has no floating-point
// from_chars; the standard's from_chars is the oracle for what it must give.
#include "engine/real_chars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

namespace qd {
namespace {

template <typename Real>
void ExpectSameReading(const std::string& text) {
    SCOPED_TRACE("\"" + text + "\"");
    Real want = -7, got = -7;
    const auto a = std::from_chars(text.data(), text.data() + text.size(), want, std::chars_format::general);
    const auto b = StrtodFromChars(text.data(), text.data() + text.size(), got);
    EXPECT_EQ(b.ec, a.ec);
    EXPECT_EQ(b.ptr - text.data(), a.ptr - text.data());
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got));
    else
        EXPECT_EQ(got, want);
}

// Plain forms, partial ones (where from_chars stops early), hexadecimal (general format reads
// none), the words, overflow, underflow to zero and numbers that are only subnormal.
constexpr const char* kTexts[] = {"0",
                                  "12",
                                  "-3.5",
                                  "1e2",
                                  "1E+2",
                                  "2.5e-3",
                                  ".5",
                                  "5.",
                                  "-0",
                                  "0.1",
                                  "123456789.123456789",
                                  "1e",
                                  "1e+",
                                  "1.5x",
                                  "12 ",
                                  "0x1p3",
                                  "0x10",
                                  "--1",
                                  "+1",
                                  "-",
                                  "",
                                  " 1",
                                  ".",
                                  "-.5e1",
                                  "inf",
                                  "-inf",
                                  "infinity",
                                  "nan",
                                  "nan(1)",
                                  "infx",
                                  "in",
                                  "1e400",
                                  "-1e400",
                                  "1e-400",
                                  "3.4e39",
                                  "1,5",
                                  "7e0012",
                                  "1e-310",
                                  "4e-320",
                                  "1e-40",
                                  "2.5e-45"};

TEST(RealFromChars, StrtodReadsWhatFromCharsReadsAndStopsWhereItStops) {
    for (const std::string text : kTexts) {
        ExpectSameReading<double>(text);
        ExpectSameReading<float>(text);
    }
}

}  // namespace
}  // namespace qd
