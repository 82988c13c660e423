// MD5 (RFC 1321), for digests that guard against damage, never against an attacker: the table
// file's check and the picture cache's keys. Our own, as the one libcrypto offers costs a start
// more to set up (its providers) than to digest a table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qd {

class Md5 {
public:
    Md5();
    Md5& Update(const void* data, size_t size);
    // The digest of everything updated so far; the object is spent.
    std::array<uint8_t, 16> Digest();
    std::string HexDigest();  // lower-case hexadecimal

private:
    void Block(const uint8_t* block);
    std::array<uint32_t, 4> state_;
    std::array<uint8_t, 64> buffer_{};
    uint64_t length_ = 0;  // bytes
};

}  // namespace qd
