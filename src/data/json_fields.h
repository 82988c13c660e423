// Strict readers for plain records stored as JSON objects: members are matched by name, a member
// that is absent or null leaves its field as it is, and a member of another JSON type is an error.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// A JSON text that is not valid JSON or not a record of the expected shape.
class RecordFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json_fields {

// Throws RecordFormatError unless `j` is an object; `what` names the record in the message.
void RequireObject(const nlohmann::json& j, std::string_view what);
// The member, or null when it is absent or JSON null.
const nlohmann::json* Member(const nlohmann::json& obj, const char* key);

// Each throws RecordFormatError naming the member when it holds another type (an int must be an
// integer that fits in 32 bits, a float any finite number).
void Read(const nlohmann::json& obj, const char* key, std::string& out);
void Read(const nlohmann::json& obj, const char* key, int& out);
void Read(const nlohmann::json& obj, const char* key, float& out);
void Read(const nlohmann::json& obj, const char* key, bool& out);
void Read(const nlohmann::json& obj, const char* key, std::vector<int>& out);
// The value itself, for members of maps and arrays; `what` names it in the message.
int ReadInt(const nlohmann::json& value, std::string_view what);
bool ReadBool(const nlohmann::json& value, std::string_view what);

// Parses a JSON text; throws RecordFormatError with the parser's message when it is not JSON or
// holds a number no double can hold (1e400). No exception of the JSON library leaves it.
nlohmann::json Parse(std::string_view text, std::string_view source);
// Reads the record stored as `text`: blank text or JSON null is no record (false, `read` is not
// called); otherwise `read` fills the caller's record from the parsed value and the result is
// true. Every failure, of the parse or of `read`, is a RecordFormatError whose message starts with
// `source`; an exception of the JSON library thrown inside `read` is turned into one too.
bool ReadRecordText(std::string_view text, std::string_view source,
                    const std::function<void(const nlohmann::json&)>& read);
// Writes JSON; text that is not valid UTF-8 is repaired instead of failing.
std::string Dump(const nlohmann::json& j);

}  // namespace json_fields
}  // namespace qd
