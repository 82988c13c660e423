// MD5: the RFC's own test suite, any cut of the input into updates, and md5sum on a shipped file.
#include "engine/md5.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/files.h"

namespace qd {
namespace {

std::string Hex(std::string_view text) { return Md5().Update(text.data(), text.size()).HexDigest(); }

TEST(Md5, TheRfcTestSuite) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto [text, digest] : cases) EXPECT_EQ(Hex(text), digest) << text;
}

TEST(Md5, AnyCutIntoUpdatesGivesTheSameDigestAsMd5sum) {
    const auto file = std::filesystem::path(QUADRILLE_SOURCE_ASSETS) / "Config";
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    ASSERT_GT(data.size(), 1000u);
    const std::string expected = test::Run("md5sum < '" + file.string() + "'").substr(0, 32);
    EXPECT_EQ(Hex(data), expected);
    for (size_t cut : {1u, 55u, 56u, 63u, 64u, 65u, 1000u}) {
        Md5 md5;
        for (size_t at = 0; at < data.size(); at += cut)
            md5.Update(data.data() + at, std::min(cut, data.size() - at));
        EXPECT_EQ(md5.HexDigest(), expected) << cut;
    }
}

}  // namespace
}  // namespace qd
