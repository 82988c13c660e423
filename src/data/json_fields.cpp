// Strict JSON field readers shared by the map files and the player record.
#include "data/json_fields.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace qd::json_fields {

using nlohmann::json;

namespace {
// Being noreturn, it can close ReadInt without a return value after it.
[[noreturn]] void WrongType(std::string_view what, std::string_view expected, const json& value) {
    throw RecordFormatError(std::string(what) + " is not " + std::string(expected) + " (found " +
                            std::string(value.type_name()) + ")");
}

std::string MemberName(const char* key) { return std::string("member \"") + key + "\""; }
}  // namespace

void RequireObject(const json& j, std::string_view what) {
    if (!j.is_object()) WrongType(what, "an object", j);
}

// Treats an absent member and a null one alike, which is why the Read overloads leave `out` alone
// in both cases.
const json* Member(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

// Takes only numbers the parser stored as integers, so 3.0 is refused although its value is whole.
// An integer out of range falls through to the same error as a wrong type.
int ReadInt(const json& value, std::string_view what) {
    // Must be tested first, because is_number_integer() is also true for unsigned values. Read as
    // int64_t, 18446744073709551615 would become -1 and pass the range check.
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(v);
    } else if (value.is_number_integer()) {
        const auto v = value.get<int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return static_cast<int>(v);
    }
    WrongType(what, "a 32-bit integer", value);
}

bool ReadBool(const json& value, std::string_view what) {
    if (!value.is_boolean()) WrongType(what, "true or false", value);
    return value.get<bool>();
}

void Read(const json& obj, const char* key, std::string& out) {
    if (const json* m = Member(obj, key)) {
        if (!m->is_string()) WrongType(MemberName(key), "a string", *m);
        out = m->get<std::string>();
    }
}

void Read(const json& obj, const char* key, int& out) {
    if (const json* m = Member(obj, key)) out = ReadInt(*m, MemberName(key));
}

void Read(const json& obj, const char* key, float& out) {
    if (const json* m = Member(obj, key)) {
        // NAN stands for "not a number type", so the one isfinite check below covers both a wrong
        // type and a double too large for a float, such as 1e39, which converts to infinity.
        const float v = m->is_number() ? static_cast<float>(m->get<double>()) : NAN;
        if (!std::isfinite(v)) WrongType(MemberName(key), "a finite number", *m);
        out = v;
    }
}

void Read(const json& obj, const char* key, bool& out) {
    if (const json* m = Member(obj, key)) out = ReadBool(*m, MemberName(key));
}

void Read(const json& obj, const char* key, std::vector<int>& out) {
    if (const json* m = Member(obj, key)) {
        if (!m->is_array()) WrongType(MemberName(key), "an array", *m);
        std::vector<int> values;
        values.reserve(m->size());
        const std::string what = MemberName(key) + " entry";  // once, not once per entry
        for (const json& v : *m) values.push_back(ReadInt(v, what));
        out = std::move(values);
    }
}

json Parse(std::string_view text, std::string_view source) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        // Not only syntax: a number too large for a double is out_of_range at parse time.
        throw RecordFormatError(std::string(source) + ": not valid JSON: " + e.what());
    }
}

bool ReadRecordText(std::string_view text, std::string_view source,
                    const std::function<void(const json&)>& read) {
    // Blank text has to be caught here, as the parser would reject it as invalid JSON.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return false;
    const json j = Parse(text, source);
    if (j.is_null()) return false;
    // Parse stays outside this try because its message already starts with `source`; inside, the
    // prefix would appear twice.
    try {
        read(j);
    } catch (const RecordFormatError& e) {
        throw RecordFormatError(std::string(source) + ": " + e.what());
    } catch (const json::exception& e) {
        throw RecordFormatError(std::string(source) + ": " + e.what());
    }
    return true;
}

// Writes one compact line and keeps non-ASCII characters as UTF-8. The replace handler puts U+FFFD
// in place of invalid bytes, where the default one would throw.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace qd::json_fields
