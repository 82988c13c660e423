// Reading a map file's text straight into its record, with the JSON library's event (SAX) parser:
// no document is built. Every text reads exactly as the document readers of map_file.cpp read its
// document: the same record, or the same error. Hence the reader parses to the end before it
// judges (a syntax error anywhere wins), keeps the last of repeated members, as the document does,
// and checks the members in the document readers' order, not in the order the text has them.
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/map_file.h"
#include "engine/real_chars.h"

namespace qd {

namespace {

using nlohmann::json;

// What a member's last occurrence held: nothing (absent or null), a value of the wanted kind, or
// a value of another JSON type, named as the document names it.
struct Slot {
    enum State : uint8_t { Absent, Held, Wrong } state = Absent;
    const char* found = "";
    void Take() { *this = {Held, ""}; }
    void Refuse(const char* type) { *this = {Wrong, type}; }
};

// The JSON type names of the document (basic_json::type_name).
constexpr const char* kNull = "null";
constexpr const char* kObject = "object";
constexpr const char* kArray = "array";
constexpr const char* kString = "string";
constexpr const char* kBoolean = "boolean";
constexpr const char* kNumber = "number";
constexpr const char* kBinary = "binary";

// One JSON value as an event: its type, and for numbers what a 32-bit integer or a float reads.
struct Value {
    const char* type;
    std::optional<int> integer;  // a 32-bit integer, as ReadInt takes it
    double number = 0;           // any number, as get<double>() reads it
    std::string* text = nullptr;
    bool compound() const { return type == kObject || type == kArray; }
};

struct Attribute {
    Slot cell;  // Held: an object
    Slot value;
    int number = 0;
};

class MapFileEvents {
public:
    // The parse's verdict; the record's fields as the text left them.
    std::optional<std::string> syntaxError;
    const char* topType = nullptr;  // the text's value, once seen
    Slot levelID, chessBoardSize, map, n[3], outer, inner;
    std::string levelIDText;
    int chessBoardSizeValue = 0;
    std::vector<int> mapValues;
    const char* firstBadEntry = nullptr;  // the first map entry that is no 32-bit integer
    float nValues[3] = {0, 0, 0};
    std::map<std::string, Attribute> cells;

    // The SAX interface.
    bool null() { return Scalar({kNull}); }
    bool boolean(bool) { return Scalar({kBoolean}); }
    bool number_integer(json::number_integer_t v) {
        Value value{kNumber};
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            value.integer = static_cast<int>(v);
        value.number = static_cast<double>(v);
        return Scalar(value);
    }
    bool number_unsigned(json::number_unsigned_t v) {
        // The bulk of a file: the entries of its map.
        if (!frames_.empty() && frames_.back().where == Where::Map &&
            v <= static_cast<json::number_unsigned_t>(std::numeric_limits<int>::max())) {
            mapValues.push_back(static_cast<int>(v));
            return true;
        }
        Value value{kNumber};
        if (v <= static_cast<json::number_unsigned_t>(std::numeric_limits<int>::max()))
            value.integer = static_cast<int>(v);
        value.number = static_cast<double>(v);
        return Scalar(value);
    }
    bool number_float(json::number_float_t v, const json::string_t&) {
        Value value{kNumber};
        value.number = v;
        return Scalar(value);
    }
    bool string(json::string_t& s) {
        Value value{kString};
        value.text = &s;
        return Scalar(value);
    }
    bool binary(json::binary_t&) { return Scalar({kBinary}); }
    bool start_object(std::size_t) { return Open({kObject}); }
    bool start_array(std::size_t) { return Open({kArray}); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(json::string_t& k) {
        frames_.back().key = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        syntaxError = e.what();
        return false;
    }

private:
    enum class Where : uint8_t { Root, Map, Outer, Cells, Cell, Skip };
    struct Frame {
        Where where;
        std::string key = {};   // the member being read, in an object
        std::string cell = {};  // Cell: the attribute's key
    };

    bool Scalar(const Value& v) {
        Place(v);
        return true;
    }
    bool Open(const Value& v) {
        Frame next = Place(v);
        frames_.push_back(std::move(next));
        return true;
    }
    bool Close() {
        frames_.pop_back();
        return true;
    }

    // An integer member: null leaves it absent, a 32-bit integer is taken.
    static void Integer(const Value& v, Slot& slot, int& out) {
        if (v.type == kNull) {
            slot = {};
        } else if (v.integer) {
            slot.Take();
            out = *v.integer;
        } else {
            slot.Refuse(v.type);
        }
    }

    // Files the value under the member or entry being read; returns the frame a compound value
    // opens (ignored for a scalar).
    Frame Place(const Value& v) {
        if (frames_.empty()) {
            topType = v.type;
            return {v.type == kObject ? Where::Root : Where::Skip};
        }
        const Frame& f = frames_.back();
        switch (f.where) {
            case Where::Root: return {PlaceMember(f.key, v)};
            case Where::Map:
                if (v.integer)
                    mapValues.push_back(*v.integer);
                else if (!firstBadEntry)
                    firstBadEntry = v.type;
                break;
            case Where::Outer:
                if (f.key != "mapAttribute") break;
                if (v.type == kNull) {
                    inner = {};
                } else if (v.type != kObject) {
                    inner.Refuse(v.type);
                } else {
                    inner.Take();
                    cells.clear();
                    return {Where::Cells};
                }
                break;
            case Where::Cells: {
                Attribute& a = cells[f.key];
                a = {};
                if (v.type != kObject) {
                    a.cell.Refuse(v.type);
                    break;
                }
                a.cell.Take();
                return {Where::Cell, {}, f.key};
            }
            case Where::Cell:
                if (f.key == "value") {
                    Attribute& a = cells[f.cell];
                    Integer(v, a.value, a.number);
                }
                break;
            case Where::Skip: break;
        }
        return {Where::Skip};
    }

    Where PlaceMember(const std::string& key, const Value& v) {
        if (key == "levelID") {
            if (v.type == kNull) {
                levelID = {};
            } else if (v.type == kString) {
                levelID.Take();
                levelIDText = *v.text;
            } else {
                levelID.Refuse(v.type);
            }
        } else if (key == "chessBoardSize") {
            Integer(v, chessBoardSize, chessBoardSizeValue);
        } else if (key == "map") {
            if (v.type == kNull) {
                map = {};
            } else if (v.type != kArray) {
                map.Refuse(v.type);
            } else {
                map.Take();
                mapValues.clear();
                firstBadEntry = nullptr;
                return Where::Map;
            }
        } else if (key.size() == 2 && key[0] == 'n' && key[1] >= '1' && key[1] <= '3') {
            const int i = key[1] - '1';
            const float f = static_cast<float>(v.number);
            if (v.type == kNull)
                n[i] = {};
            else if (v.type == kNumber && std::isfinite(f)) {
                n[i].Take();
                nValues[i] = f;
            } else {
                n[i].Refuse(v.type);
            }
        } else if (key == "mapAttribute") {
            if (v.type == kNull) {
                outer = {};
            } else if (v.type != kObject) {
                outer.Refuse(v.type);
            } else {
                outer.Take();
                inner = {};
                cells.clear();
                return Where::Outer;
            }
        }
        return Where::Skip;
    }

    std::vector<Frame> frames_;
};

// The shipped files' plain JSON, lexed quickly: ASCII strings without escapes, numbers that read
// exactly, nesting within reason. Feeds `events` as the JSON library's parser would and returns
// true; anything else (or any error) returns false at once, and the library's own parser reads the
// text again from the start, so every text it would refuse is refused with its own words.
template <class Events>
class QuickLexer {
public:
    QuickLexer(std::string_view text, Events& events)
        : p_(text.data()), end_(text.data() + text.size()), e_(events) {}

    bool Run() {
        if (!Parse(0)) return false;
        Blanks();
        return p_ == end_;
    }

private:
    static constexpr int kMaxDepth = 32;

    void Blanks() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool Literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }
    bool String(std::string& out) {
        ++p_;  // the opening quote
        const char* start = p_;
        while (p_ < end_ && *p_ != '"') {
            const auto c = static_cast<unsigned char>(*p_);
            if (c < 0x20 || c >= 0x80 || c == '\\') return false;
            ++p_;
        }
        if (p_ == end_) return false;
        out.assign(start, p_);
        ++p_;
        return true;
    }
    bool Number() {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        const char* digits = p_;
        if (p_ < end_ && *p_ == '0') {
            ++p_;
        } else {
            if (p_ == end_ || *p_ < '1' || *p_ > '9') return false;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        const char* integerEnd = p_;
        bool fraction = false;
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            fraction = true;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            fraction = true;
        }
        if (!fraction) {
            if (integerEnd - digits > 18) return false;  // past what an int64 surely holds
            int64_t v = 0;
            for (const char* d = digits; d < integerEnd; ++d) v = v * 10 + (*d - '0');
            return negative ? e_.number_integer(-v) : e_.number_unsigned(static_cast<uint64_t>(v));
        }
        double v = 0;
        const auto [last, ec] = RealFromChars(start, p_, v);
        if (ec != std::errc() || last != p_ || !std::isfinite(v) || (v == 0 && Nonzero(start, p_)))
            return false;
        std::string text(start, p_);
        return e_.number_float(v, text);
    }
    // A number written with a nonzero digit before its exponent (one that underflowed).
    static bool Nonzero(const char* from, const char* to) {
        for (; from < to && *from != 'e' && *from != 'E'; ++from)
            if (*from >= '1' && *from <= '9') return true;
        return false;
    }
    bool Parse(int depth) {
        Blanks();
        if (p_ == end_ || depth > kMaxDepth) return false;
        switch (*p_) {
            case '{': {
                ++p_;
                e_.start_object(static_cast<std::size_t>(-1));
                Blanks();
                if (p_ < end_ && *p_ == '}') {
                    ++p_;
                    return e_.end_object();
                }
                for (;;) {
                    Blanks();
                    if (p_ == end_ || *p_ != '"' || !String(key_)) return false;
                    e_.key(key_);
                    Blanks();
                    if (p_ == end_ || *p_ != ':') return false;
                    ++p_;
                    if (!Parse(depth + 1)) return false;
                    Blanks();
                    if (p_ == end_) return false;
                    if (*p_ == '}') {
                        ++p_;
                        return e_.end_object();
                    }
                    if (*p_++ != ',') return false;
                }
            }
            case '[': {
                ++p_;
                e_.start_array(static_cast<std::size_t>(-1));
                Blanks();
                if (p_ < end_ && *p_ == ']') {
                    ++p_;
                    return e_.end_array();
                }
                for (;;) {
                    if (!Parse(depth + 1)) return false;
                    Blanks();
                    if (p_ == end_) return false;
                    if (*p_ == ']') {
                        ++p_;
                        return e_.end_array();
                    }
                    if (*p_++ != ',') return false;
                }
            }
            case '"': {
                if (!String(value_)) return false;
                return e_.string(value_);
            }
            case 't': return Literal("true") && e_.boolean(true);
            case 'f': return Literal("false") && e_.boolean(false);
            case 'n': return Literal("null") && e_.null();
            default: return Number();
        }
    }

    const char* p_;
    const char* end_;
    Events& e_;
    std::string key_, value_;
};

[[noreturn]] void WrongType(const std::string& what, const char* expected, const char* found) {
    throw RecordFormatError(what + " is not " + expected + " (found " + found + ")");
}

void Check(const Slot& slot, const char* member, const char* expected) {
    if (slot.state == Slot::Wrong) WrongType(std::string("member \"") + member + "\"", expected, slot.found);
}

// The members both kinds share, checked as ReadBase checks them.
void ApplyBase(const MapFileEvents& e, BaseMapFile& out, const char* kind) {
    if (e.topType != kObject) WrongType(kind, "an object", e.topType);
    Check(e.levelID, "levelID", "a string");
    if (e.levelID.state == Slot::Held) out.levelID = e.levelIDText;
    Check(e.chessBoardSize, "chessBoardSize", "a 32-bit integer");
    if (e.chessBoardSize.state == Slot::Held) out.chessBoardSize = e.chessBoardSizeValue;
    Check(e.map, "map", "an array");
    if (e.map.state == Slot::Held) {
        if (e.firstBadEntry) WrongType("member \"map\" entry", "a 32-bit integer", e.firstBadEntry);
        out.map = e.mapValues;
    }
    if (!out.HasValidGrid())
        throw RecordFormatError(std::string(kind) + " \"" + out.levelID + "\": chessBoardSize " +
                                std::to_string(out.chessBoardSize) + " does not divide a map of " +
                                std::to_string(out.map.size()) + " entries");
}

// The attribute map, as ReadAttributes reads it: cells in key order.
std::optional<LevelMapAttribute> ApplyAttributes(const MapFileEvents& e) {
    if (e.outer.state == Slot::Absent) return std::nullopt;
    Check(e.outer, "mapAttribute", "an object");
    LevelMapAttribute attributes;
    if (e.inner.state == Slot::Absent) return attributes;
    Check(e.inner, "mapAttribute.mapAttribute", "an object");
    for (const auto& [key, a] : e.cells) {
        if (a.cell.state == Slot::Wrong) WrongType("attribute \"" + key + "\"", "an object", a.cell.found);
        Check(a.value, "value", "a 32-bit integer");
        LevelAttribute attribute;
        if (a.value.state == Slot::Held) attribute.value = a.number;
        attributes.mapAttribute.emplace(key, attribute);
    }
    return attributes;
}

void Apply(const MapFileEvents& e, LevelFile& out) {
    ApplyBase(e, out, "level file");
    if (auto a = ApplyAttributes(e)) out.mapAttribute = std::move(*a);
}

void Apply(const MapFileEvents& e, ShapeFile& out) {
    ApplyBase(e, out, "shape file");
    float* fields[3] = {&out.n1, &out.n2, &out.n3};
    const char* names[3] = {"n1", "n2", "n3"};
    for (int i = 0; i < 3; ++i) {
        Check(e.n[i], names[i], "a finite number");
        if (e.n[i].state == Slot::Held) *fields[i] = e.nValues[i];
    }
    out.mapAttribute = ApplyAttributes(e);
}

}  // namespace

template <class T>
std::optional<T> ParseMapFileText(std::string_view text, std::string_view source) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::nullopt;
    MapFileEvents events;
    if (!QuickLexer<MapFileEvents>(text, events).Run()) {
        events = MapFileEvents();
        json::sax_parse(text, &events);
    }
    if (events.syntaxError)
        throw RecordFormatError(std::string(source) + ": not valid JSON: " + *events.syntaxError);
    if (events.topType == kNull) return std::nullopt;
    T record;
    try {
        Apply(events, record);
    } catch (const RecordFormatError& e) {
        throw RecordFormatError(std::string(source) + ": " + e.what());
    }
    return record;
}

template std::optional<LevelFile> ParseMapFileText<LevelFile>(std::string_view, std::string_view);
template std::optional<ShapeFile> ParseMapFileText<ShapeFile>(std::string_view, std::string_view);

}  // namespace qd
