// The table file's reader and writer, and its header with the MD5 digest of the body.
#include "data/table_file.h"

#include <bit>
#include <cstring>
#include <memory>

#include "data/utf8.h"
#include "engine/md5.h"

namespace qd {

// ReadLittleEndian and Int32 copy bytes without swapping them, so a big-endian machine would read
// and write each number reversed.
static_assert(std::endian::native == std::endian::little, "the table file is read by plain copies");

std::string_view HeaderCheckName(HeaderCheck result) {
    switch (result) {
        case HeaderCheck::Passed: return "passed";
        case HeaderCheck::WrongTag: return "wrong tag";
        case HeaderCheck::WrongVersion: return "wrong version";
        case HeaderCheck::WrongBuildID: return "wrong build identifier";
        case HeaderCheck::WrongDigest: return "wrong digest";
    }
    return "";
}

std::string Md5Hex(std::span<const uint8_t> bytes) {
    return Md5().Update(bytes.data(), bytes.size()).HexDigest();
}

// ---- TableReader

void TableReader::Need(size_t n) const {
    // Subtracting avoids the overflow that pos_ + n could have. The first test guards that
    // subtraction: pos_ can stand past bound_ after a nested struct that ran beyond this one's
    // end.
    if (pos_ > bound_ || n > bound_ - pos_) throw TableBoundError();
}

template <class T>
T TableReader::ReadLittleEndian() {
    Need(sizeof(T));
    T v;
    // A copy, because a value may start at an unaligned offset. A read refused by Need leaves pos_
    // where it was.
    std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
}

int32_t TableReader::ReadTag() {
    // One to three leftover bytes therefore end ReadStruct's loop quietly instead of throwing.
    if (pos_ > bound_ || bound_ - pos_ < 4) return -1;
    return ReadInt32();
}

int32_t TableReader::ReadInt32() { return ReadLittleEndian<int32_t>(); }
int64_t TableReader::ReadInt64() { return ReadLittleEndian<int64_t>(); }
uint32_t TableReader::ReadUInt32() { return ReadLittleEndian<uint32_t>(); }
uint64_t TableReader::ReadUInt64() { return ReadLittleEndian<uint64_t>(); }
float TableReader::ReadFloat() { return ReadLittleEndian<float>(); }
bool TableReader::ReadBool() { return ReadLittleEndian<uint8_t>() != 0; }

std::string TableReader::ReadText() {
    const int32_t n = ReadInt32();
    // Checked before the cast, which would turn a negative count into a huge size.
    if (n < 0) throw TableBoundError();
    Need(static_cast<size_t>(n));
    std::string_view raw(reinterpret_cast<const char*>(bytes_.data() + pos_), static_cast<size_t>(n));
    // Moves by the stored byte count; the repaired text can be longer, as one bad byte becomes
    // three.
    pos_ += static_cast<size_t>(n);
    return SanitizeUtf8(raw);
}

TableReader TableReader::OpenStruct() {
    // The byte count itself is read against the end of the file, not this reader's bound.
    TableReader whole(bytes_, pos_, bytes_.size());
    const int32_t n = whole.ReadInt32();
    pos_ = whole.pos_;
    // The count has been read, so pos_ is at most the file size and the subtraction cannot wrap.
    // With the count at offset 10 and a value of 8, the fields span offsets 14 to 22.
    if (n < 0 || static_cast<size_t>(n) > bytes_.size() - pos_) throw TableBoundError();
    return TableReader(bytes_, pos_, pos_ + static_cast<size_t>(n));
}

// Reads in the order AssembleConfigFile writes. A failed check leaves the reader partway through
// the header, and a header cut short throws TableBoundError instead of returning a result.
HeaderCheck TableReader::CheckHeader(std::string_view expectedBuildID) {
    if (ReadText() != kConfigFileTag) return HeaderCheck::WrongTag;
    if (ReadInt32() != kConfigFileVersion) return HeaderCheck::WrongVersion;
    const std::string buildID = ReadText();
    if (!expectedBuildID.empty() && buildID != expectedBuildID) return HeaderCheck::WrongBuildID;
    const std::string stored = ReadText();
    // The digest covers what follows it up to the end of the file, not the header itself.
    if (Md5Hex(bytes_.subspan(pos_)) != stored) return HeaderCheck::WrongDigest;
    return HeaderCheck::Passed;
}

// ---- TableWriter

void TableWriter::Int32(int32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    bytes_.insert(bytes_.end(), b, b + 4);
}

void TableWriter::Float(float v) {
    int32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    Int32(bits);
}

void TableWriter::Text(std::string_view v) {
    Int32(static_cast<int32_t>(v.size()));
    bytes_.insert(bytes_.end(), v.begin(), v.end());
}

// Overwrites four bytes that must already exist; Struct reserves them with a zero. A count at
// offset 20 in a buffer grown to 36 bytes becomes 12.
void TableWriter::PatchInt32(size_t at, int32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }

std::vector<uint8_t> AssembleConfigFile(std::span<const uint8_t> body, std::string_view buildID) {
    TableWriter header;
    header.Text(kConfigFileTag);
    header.Int32(kConfigFileVersion);
    header.Text(buildID);
    header.Text(Md5Hex(body));
    std::vector<uint8_t> file = header.Take();
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace qd
