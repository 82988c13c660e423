// The table file's reader: value encodings, bounds, UTF-8 repair and the header check.
#include "data/table_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "data/utf8.h"
#include "support/files.h"

namespace qd {
namespace {

// Copies the value's bytes as they lie in memory, so the result is little endian only on a
// little-endian machine. T must be trivially copyable.
template <class T>
std::vector<uint8_t> LittleEndian(T v) {
    std::vector<uint8_t> b(sizeof(T));
    std::memcpy(b.data(), &v, sizeof(T));
    return b;
}

TEST(TableReader, DecodesEveryFieldTypeLittleEndian) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<bool(TableReader&)> check;
    };
    // The lowest byte comes first: FE FF FF FF is 0xFFFFFFFE, which is -2, and 00 00 C0 3F is
    // 0x3FC00000, which is 1.5f. A text is a 4-byte count followed by that many bytes. Any bool
    // byte other than 0 is true, as the 7 shows.
    const Case cases[] = {
        {"int32", {0xFE, 0xFF, 0xFF, 0xFF}, [](TableReader& r) { return r.ReadInt32() == -2; }},
        {"int64", {0, 0, 0, 0, 0, 0, 0, 0x80}, [](TableReader& r) { return r.ReadInt64() == INT64_MIN; }},
        {"uint32", {0xFF, 0xFF, 0xFF, 0xFF}, [](TableReader& r) { return r.ReadUInt32() == 0xFFFFFFFFu; }},
        {"uint64", {1, 2, 0, 0, 0, 0, 0, 0}, [](TableReader& r) { return r.ReadUInt64() == 0x0201u; }},
        {"float", {0x00, 0x00, 0xC0, 0x3F}, [](TableReader& r) { return r.ReadFloat() == 1.5f; }},
        {"text", {2, 0, 0, 0, 'h', 'i'}, [](TableReader& r) { return r.ReadText() == "hi"; }},
        {"empty text", {0, 0, 0, 0}, [](TableReader& r) { return r.ReadText().empty(); }},
        {"bool 0", {0}, [](TableReader& r) { return !r.ReadBool(); }},
        {"bool 7", {7}, [](TableReader& r) { return r.ReadBool(); }},
        {"enum", {3, 0, 0, 0}, [](TableReader& r) { return r.ReadEnum() == 3; }},
    };
    for (const Case& c : cases) {
        TableReader r(c.bytes);
        EXPECT_TRUE(c.check(r)) << c.name;
        // The read must use up exactly its own bytes; one too few or too many would shift the
        // fields that follow in a real file.
        EXPECT_EQ(r.position(), c.bytes.size()) << c.name;
    }
}

TEST(TableReader, RefusesEveryReadPastItsBound) {
    // Each read needs more bytes than there are: it must throw and never touch memory past them.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<void(TableReader&)> read;
    };
    // A count of FF FF FF FF is -1 and would be enormous if taken as unsigned; FF FF FF 7F is the
    // largest int32, so adding it to a position in 32 bits would overflow. In the last case the
    // struct has 6 bytes: a 4-byte tag and two more. The int32 read must fail although AA BB
    // follow in the buffer, because the bound is the struct's end and not the buffer's.
    const Case cases[] = {
        {"int32 from 3", {1, 2, 3}, [](TableReader& r) { r.ReadInt32(); }},
        {"int64 from 7", {1, 2, 3, 4, 5, 6, 7}, [](TableReader& r) { r.ReadInt64(); }},
        {"float from 0", {}, [](TableReader& r) { r.ReadFloat(); }},
        {"bool from 0", {}, [](TableReader& r) { r.ReadBool(); }},
        {"text count cut", {5, 0}, [](TableReader& r) { r.ReadText(); }},
        {"text bytes cut", {5, 0, 0, 0, 'a', 'b'}, [](TableReader& r) { r.ReadText(); }},
        {"text count negative", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, [](TableReader& r) { r.ReadText(); }},
        {"text count huge", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, [](TableReader& r) { r.ReadText(); }},
        {"struct count past the end",
         {9, 0, 0, 0, 1, 2},
         [](TableReader& r) { r.ReadStruct<int>([](TableReader&, int32_t, int&) {}); }},
        {"struct count negative",
         {0xF0, 0xFF, 0xFF, 0xFF},
         [](TableReader& r) { r.ReadStruct<int>([](TableReader&, int32_t, int&) {}); }},
        {"field past the struct's end",
         {6, 0, 0, 0, 1, 0, 1, 0, 9, 9, 0xAA, 0xBB},
         [](TableReader& r) {
             r.ReadStruct<int>([](TableReader& f, int32_t, int& v) { v = f.ReadInt32(); });
         }},
    };
    for (const Case& c : cases) {
        TableReader r(c.bytes);
        // A try block rather than EXPECT_THROW, because the message is checked as well. An
        // exception of another type is not caught here and fails the test.
        try {
            c.read(r);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const TableBoundError& e) {
            EXPECT_STREQ(e.what(), "Out of struct bound") << c.name;
        }
    }
}

// With 0 to 3 bytes left there is no room for a tag, so ReadTag answers -1 instead of throwing,
// and the position stays put. That is how a loop over fields can notice the end.
TEST(TableReader, TagIsMinusOneWhenFewerThanFourBytesRemain) {
    for (size_t left = 0; left < 4; ++left) {
        std::vector<uint8_t> bytes(left, 0x11);
        TableReader r(bytes);
        EXPECT_EQ(r.ReadTag(), -1) << left;
        EXPECT_EQ(r.position(), 0u);
    }
    const std::vector<uint8_t> four = LittleEndian(MakeTag(FieldType::TableRow, 3));
    TableReader r(four);
    // The field type is in the upper 16 bits and the index in the lower 16: type 10 with index 3
    // gives 0x000A0003.
    EXPECT_EQ(r.ReadTag(), 0x000A0003);
}

TEST(TableReader, StructFieldsStopAtTheStructsEndAndReadingGoesOn) {
    TableWriter w;
    w.Struct([](TableWriter& s) {
        s.Tag(FieldType::Int32, 0);
        s.Int32(41);
        s.Tag(FieldType::Int32, 7);  // unknown: passed over as a bare word
        s.Tag(FieldType::Int32, 1);
        s.Int32(42);
    });
    // Written after the struct. It must not be taken for a field of it, and it must still be
    // readable once the struct is done.
    w.Int32(99);
    struct Pair {
        int a = 0, b = 0;
    };
    TableReader r(w.bytes());
    const Pair p = r.ReadStruct<Pair>([](TableReader& f, int32_t tag, Pair& row) {
        // An unknown tag matches neither line, so nothing is read for it and the next word is
        // taken as a tag. This works for tag 7 because it was written without a value.
        if (tag == MakeTag(FieldType::Int32, 0)) row.a = f.ReadInt32();
        if (tag == MakeTag(FieldType::Int32, 1)) row.b = f.ReadInt32();
    });
    EXPECT_EQ(p.a, 41);
    EXPECT_EQ(p.b, 42);
    // ReadStruct leaves the reader just behind the struct, with the outer bound in force again.
    EXPECT_EQ(r.ReadInt32(), 99);
}

TEST(Utf8, RepairMatchesPythonsReplaceDecoder) {
    const std::vector<std::string> samples = {
        "plain",
        "Configurações Уровень 关卡",
        "\xC0\xAF",               // overlong "/"
        "\xE0\x80\x80",           // overlong NUL
        "\xED\xA0\x80",           // a surrogate
        "\xF4\x90\x80\x80",       // above U+10FFFF
        "a\xE6\x97",              // cut short at the end
        "\xE6\x97x\xE6\x97\xA5",  // cut short, then a good one
        "\xFF\xFE\x80 tail",
        "\xF0\x9F\x98",  // a 4-byte sequence missing its last byte
    };
    for (const std::string& s : samples) {
        std::string hex;
        // The bytes go to Python as hex digits, since raw invalid bytes and quotes would not pass
        // through a shell command unchanged.
        for (unsigned char c : s) hex += fmt::format("{:02x}", c);
        int status = -1;
        const std::string expected =
            test::Run("python3 -c \"import sys; sys.stdout.buffer.write(bytes.fromhex('" + hex +
                          "').decode('utf-8', 'replace').encode('utf-8'))\"",
                      &status);
        ASSERT_EQ(status, 0) << "python3 is needed as the oracle";
        // Compares the number of replacement characters too, not just their presence: the cut
        // "a\xE6\x97" gets one for the two bytes, while the surrogate's three bytes get one each.
        EXPECT_EQ(SanitizeUtf8(s), expected) << hex;
        // The finder and the repair must agree: an invalid place is reported exactly when the
        // repaired text differs from the input.
        EXPECT_EQ(FindInvalidUtf8(s).has_value(), expected != s) << hex;
    }
}

// ---- header

std::vector<uint8_t> Header(std::string_view tag, int32_t version, std::string_view build,
                            std::string_view digest, const std::vector<uint8_t>& body) {
    // Writes the header fields in file order and takes each one as given, so a case can spoil a
    // single field. AssembleConfigFile fills them in itself.
    TableWriter w;
    w.Text(tag);
    w.Int32(version);
    w.Text(build);
    w.Text(digest);
    std::vector<uint8_t> file = w.Take();
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The checks run in the order tag, version, build id, digest, and the first that fails gives the
// answer. A file with both a wrong tag and a wrong version therefore reports the tag.
TEST(TableHeader, AnswersAtTheFirstFailure) {
    const std::vector<uint8_t> body = {0x0A, 0, 0x0A, 0, 0, 0, 0, 0};
    const std::string digest = Md5Hex(body);
    std::string upper = digest;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<uint8_t> changed = AssembleConfigFile(body);
    // Flips the lowest bit of the last body byte, from 0 to 1, after the digest was computed, so
    // the stored digest no longer fits the body.
    changed.back() ^= 0x01;

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::string_view expected;
        HeaderCheck answer;
    };
    // An empty expected build id turns that one check off, so a foreign id passes. The digest is
    // compared as exact text, so the right value in uppercase is still refused.
    const Case cases[] = {
        {"good", AssembleConfigFile(body), kConfigBuildID, HeaderCheck::Passed},
        {"tag", Header("TX", 4, kConfigBuildID, digest, body), kConfigBuildID, HeaderCheck::WrongTag},
        {"tag and version", Header("tt", 3, kConfigBuildID, digest, body), kConfigBuildID,
         HeaderCheck::WrongTag},
        {"version", Header("TT", 5, kConfigBuildID, digest, body), kConfigBuildID, HeaderCheck::WrongVersion},
        {"build", Header("TT", 4, "00000000000000000000000000000000", digest, body), kConfigBuildID,
         HeaderCheck::WrongBuildID},
        {"build not asked for", Header("TT", 4, "00000000000000000000000000000000", digest, body), "",
         HeaderCheck::Passed},
        {"one body byte changed", changed, kConfigBuildID, HeaderCheck::WrongDigest},
        {"uppercase digest", Header("TT", 4, kConfigBuildID, upper, body), kConfigBuildID,
         HeaderCheck::WrongDigest},
    };
    for (const Case& c : cases) {
        TableReader r(c.file);
        EXPECT_EQ(r.CheckHeader(c.expected), c.answer) << c.name;
    }
    // On a pass the reader stands at the body.
    const auto good = AssembleConfigFile(body);
    TableReader r(good);
    ASSERT_EQ(r.CheckHeader(kConfigBuildID), HeaderCheck::Passed);
    EXPECT_EQ(r.position(), good.size() - body.size());
    // The tag takes 4 count bytes and 2 letters, the version 4, and the build id and the digest 4
    // + 32 each: 82 bytes in all.
    EXPECT_EQ(good.size() - body.size(), 6u + 4u + 36u + 36u);
}

TEST(TableHeader, StartsWithTheBytesOfTT) {
    const auto file = AssembleConfigFile({});
    // Ten bytes cover the tag (a count of 2, then two times 0x54) and the version 4. They are
    // written out here so that a change in reader and writer together cannot go unnoticed.
    const std::vector<uint8_t> start(file.begin(), file.begin() + 10);
    EXPECT_EQ(start, (std::vector<uint8_t>{2, 0, 0, 0, 0x54, 0x54, 4, 0, 0, 0}));
    // The header size of 82 bytes depends on this length, and the digits must be lowercase hex.
    EXPECT_EQ(kConfigBuildID.size(), 32u);
    EXPECT_EQ(kConfigBuildID.find_first_not_of("0123456789abcdef"), std::string_view::npos);
}

}  // namespace
}  // namespace qd
