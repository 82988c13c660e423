// std::from_chars for floating-point numbers, also where the standard library lacks it (the
// browser build's libc++): there strtod reads the same characters. Its C library keeps '.' as the
// decimal point in every locale, and only the characters from_chars' general form could take are
// handed to it, so "0x1p3" reads as 0 up to the 'x', as from_chars reads it.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>
#include <version>

namespace qd {

// The strtod reading, on every build so its tests can hold it to from_chars.
template <typename Real>
std::from_chars_result StrtodFromChars(const char* first, const char* last, Real& value) {
    static_assert(std::is_same_v<Real, float> || std::is_same_v<Real, double>);
    auto digitLike = [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    };
    auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '(' || c == ')' || c == '_';
    };
    const char* p = first;
    if (p < last && *p == '-') ++p;
    if (p == last || *p == '+' || !(digitLike(*p) || letter(*p))) return {first, std::errc::invalid_argument};
    const bool word = letter(*p);  // inf, infinity, nan, nan(...)
    while (p < last && (word ? (letter(*p) || (*p >= '0' && *p <= '9')) : digitLike(*p))) ++p;
    const std::string text(first, p);
    char* end = nullptr;
    errno = 0;
    Real v;
    if constexpr (std::is_same_v<Real, float>)
        v = std::strtof(text.c_str(), &end);
    else
        v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // strtod's ERANGE also marks a subnormal result, which from_chars reads as it is; only an
    // overflow or an underflow to zero is out of range.
    if (errno == ERANGE && (v == 0 || !std::isfinite(v))) return {stop, std::errc::result_out_of_range};
    value = v;
    return {stop, std::errc()};
}

template <typename Real>
std::from_chars_result RealFromChars(const char* first, const char* last, Real& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value, std::chars_format::general);
#else
    return StrtodFromChars(first, last, value);
#endif
}

}  // namespace qd
