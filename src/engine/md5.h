// MD5, for digests that guard against damage, never against an attacker: the table file's check
// and the picture cache's keys. Debian's libmd: the one libcrypto offers sets up its providers on
// first use, which costs a start more than digesting the table, and libmd is already in the
// process (libbsd's) and a few kilobytes in the browser build.
#pragma once

#include <md5.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qd {

class Md5 {
public:
    Md5() { MD5Init(&context_); }
    Md5& Update(const void* data, size_t size) {
        MD5Update(&context_, static_cast<const uint8_t*>(data), size);
        return *this;
    }
    // The digest of everything updated so far; the object is spent.
    std::array<uint8_t, 16> Digest();
    std::string HexDigest();  // lower-case hexadecimal

private:
    MD5_CTX context_;
};

}  // namespace qd
