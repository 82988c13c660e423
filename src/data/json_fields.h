// Strict readers for plain records stored as JSON objects: members are matched by name, a member
// that is absent or null leaves its field as it is, and a member of another JSON type is an error.
#pragma once

#include <nlohmann/json_fwd.hpp>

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

// Parses a JSON text; throws RecordFormatError with the parser's message when it is not JSON.
nlohmann::json Parse(std::string_view text, std::string_view source);
// Writes JSON; text that is not valid UTF-8 is repaired instead of failing.
std::string Dump(const nlohmann::json& j);

}  // namespace json_fields
}  // namespace qd
