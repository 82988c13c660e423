// UTF-8 validation and repair, after the well-formed byte sequences table of the Unicode standard.
#include "data/utf8.h"

namespace qd {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence starting at s[i], or 0 when it is ill-formed; `*consumed`
// is then the length of its maximal subpart (at least 1), which one replacement character stands for.
size_t SequenceAt(std::string_view s, size_t i, size_t* consumed) {
    const auto c = static_cast<unsigned char>(s[i]);
    *consumed = 1;
    if (c < 0x80) return 1;
    int trail = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the first trail byte
    if (c >= 0xC2 && c <= 0xDF) {
        trail = 1;
    } else if (c == 0xE0) {
        trail = 2, lo = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
        trail = 2;
    } else if (c == 0xED) {
        trail = 2, hi = 0x9F;
    } else if (c == 0xF0) {
        trail = 3, lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
        trail = 3;
    } else if (c == 0xF4) {
        trail = 3, hi = 0x8F;
    } else {
        return 0;
    }
    size_t j = i + 1;
    for (int k = 0; k < trail; ++k, ++j) {
        if (j >= s.size()) break;
        const auto d = static_cast<unsigned char>(s[j]);
        if (d < lo || d > hi) break;
        lo = 0x80, hi = 0xBF;
        if (k == trail - 1) return static_cast<size_t>(trail) + 1;
    }
    *consumed = j - i;
    return 0;
}

}  // namespace

std::optional<size_t> FindInvalidUtf8(std::string_view s) {
    size_t i = 0, consumed = 0;
    while (i < s.size()) {
        const size_t n = SequenceAt(s, i, &consumed);
        if (n == 0) return i;
        i += n;
    }
    return std::nullopt;
}

std::string SanitizeUtf8(std::string_view s) {
    if (!FindInvalidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    size_t i = 0, consumed = 0;
    while (i < s.size()) {
        const size_t n = SequenceAt(s, i, &consumed);
        if (n > 0) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out.append(kReplacement);
            i += consumed;
        }
    }
    return out;
}

}  // namespace qd
