// UTF-8 checks for text read from files: validation, and repair with the replacement character.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qd {

// The byte offset of the first ill-formed sequence, or none when `s` is well-formed UTF-8
// (no overlong forms, no surrogates, nothing above U+10FFFF).
std::optional<size_t> FindInvalidUtf8(std::string_view s);

// `s` with every maximal ill-formed subsequence replaced by U+FFFD, the way standard decoders
// repair text (the same result as Python's bytes.decode("utf-8", "replace")).
std::string SanitizeUtf8(std::string_view s);

}  // namespace qd
