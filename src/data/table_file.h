// The binary table file ("Config"): field tags, the bounded reader, the writer, the header and its
// MD5 digest. All numbers are little-endian; see ReadConfigFile / WriteConfigFile for the tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// The type half of a tag. TableRow marks a row of a table at the top level of the file.
enum class FieldType : int32_t {
    None = 0,
    Int32 = 1,
    Int64 = 2,
    UInt32 = 3,
    UInt64 = 4,
    Float = 5,
    Text = 6,
    Bool = 7,
    Enum = 8,
    Struct = 9,
    TableRow = 10,
};

// Tag = type code * 65536 + index (the column within its row, or the table within the file).
constexpr int32_t MakeTag(FieldType type, int index) { return static_cast<int32_t>(type) * 65536 + index; }

// The identifier of this build of the tables. The exporter writes it and the game accepts only a
// file that carries it: change it whenever the columns of a table change.
inline constexpr std::string_view kConfigBuildID = "7d3f0b6a9c2e45d18b40e6f25a1c93d7";
inline constexpr std::string_view kConfigFileTag = "TT";
inline constexpr int32_t kConfigFileVersion = 4;

// The answer of the header check, at its first failure.
enum class HeaderCheck { Passed, WrongTag, WrongVersion, WrongBuildID, WrongDigest };
std::string_view HeaderCheckName(HeaderCheck result);

// A read that would pass its reader's bound, or a struct whose byte count runs past the end of the
// file. The load that meets it cannot go on.
class TableBoundError : public std::runtime_error {
public:
    TableBoundError() : std::runtime_error("Out of struct bound") {}
};

// MD5 of the bytes as 32 lowercase hexadecimal characters.
std::string Md5Hex(std::span<const uint8_t> bytes);

// Reads values from a byte span, never past its bound (the end of the span at the top level, the
// end of the struct inside a struct); a value that would cross it throws TableBoundError.
class TableReader {
public:
    explicit TableReader(std::span<const uint8_t> bytes) : bytes_(bytes), pos_(0), bound_(bytes.size()) {}

    size_t position() const { return pos_; }
    size_t bound() const { return bound_; }

    // Reads the header; on Passed the reader stands at the first byte of the body. An empty
    // expected identifier accepts any build identifier.
    HeaderCheck CheckHeader(std::string_view expectedBuildID);

    // The next tag, or -1 when fewer than 4 bytes remain before the bound.
    int32_t ReadTag();

    int32_t ReadInt32();
    int64_t ReadInt64();
    uint32_t ReadUInt32();
    uint64_t ReadUInt64();
    float ReadFloat();
    // Ill-formed UTF-8 comes back repaired with U+FFFD.
    std::string ReadText();
    bool ReadBool();
    int32_t ReadEnum() { return ReadInt32(); }

    // Reads a struct: its byte count, then `readField(fieldReader, tag, record)` for every tag
    // found before the struct's end; a field reader that does not know the tag reads nothing, so
    // the tag is passed over as a bare 4-byte word. Reading goes on from where the fields stopped.
    template <class Record, class FieldFn>
    Record ReadStruct(FieldFn&& readField) {
        TableReader fields = OpenStruct();
        Record record{};
        for (int32_t tag = fields.ReadTag(); tag != -1; tag = fields.ReadTag())
            readField(fields, tag, record);
        pos_ = fields.pos_;
        return record;
    }

private:
    TableReader(std::span<const uint8_t> bytes, size_t pos, size_t bound)
        : bytes_(bytes), pos_(pos), bound_(bound) {}
    TableReader OpenStruct();
    void Need(size_t n) const;
    template <class T>
    T ReadLittleEndian();

    std::span<const uint8_t> bytes_;
    size_t pos_;
    size_t bound_;
};

// Appends values in the file's encoding.
class TableWriter {
public:
    void Tag(FieldType type, int index) { Int32(MakeTag(type, index)); }
    void Int32(int32_t v);
    void Float(float v);
    void Text(std::string_view v);
    // Writes a struct: a byte count, then whatever `writeFields(*this)` appends.
    template <class FieldsFn>
    void Struct(FieldsFn&& writeFields) {
        const size_t countAt = bytes_.size();
        Int32(0);
        writeFields(*this);
        PatchInt32(countAt, static_cast<int32_t>(bytes_.size() - countAt - 4));
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    void PatchInt32(size_t at, int32_t v);
    std::vector<uint8_t> bytes_;
};

// The whole file: the header for `buildID` (with the digest of `body`), then the body.
std::vector<uint8_t> AssembleConfigFile(std::span<const uint8_t> body,
                                        std::string_view buildID = kConfigBuildID);

}  // namespace qd
