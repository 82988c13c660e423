#include "engine/md5.h"

namespace qd {

std::array<uint8_t, 16> Md5::Digest() {
    std::array<uint8_t, 16> out{};
    MD5Final(out.data(), &context_);
    return out;
}

std::string Md5::HexDigest() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (const uint8_t byte : Digest()) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    return hex;
}

}  // namespace qd
