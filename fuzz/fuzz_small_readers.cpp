// The small readers of outside text, all on every input: UTF-8 checking and repair, language
// tags, dotted versions, level ranges, web addresses, decimal list cells, resource paths, colours
// and SVG sizes. Each answer is checked against what it promises, and UTF-8 against the JSON
// library's own decoder.
#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <filesystem>

#include "data/config_tables.h"
#include "data/localization.h"
#include "data/player_data_mgr.h"
#include "data/utf8.h"
#include "engine/assets.h"
#include "engine/math.h"
#include "fuzz_support.h"
#include "game/bot.h"
#include "services/http_client.h"

namespace {

using namespace qd;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Whether the JSON library's decoder takes the bytes as the text of a string.
bool JsonTakesUtf8(std::string_view s) {
    std::string doc = "\"";
    for (unsigned char c : s) {
        if (c < 0x20 || c == '"' || c == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            doc += esc;
        } else {
            doc += static_cast<char>(c);
        }
    }
    doc += '"';
    return !nlohmann::json::parse(doc, nullptr, false).is_discarded();
}

void CheckUtf8(std::string_view s) {
    const std::optional<size_t> bad = FindInvalidUtf8(s);
    FUZZ_CHECK(bad.has_value() != JsonTakesUtf8(s), "the check and the JSON decoder disagree");
    const std::string repaired = SanitizeUtf8(s);
    FUZZ_CHECK(!FindInvalidUtf8(repaired));
    FUZZ_CHECK(SanitizeUtf8(repaired) == repaired);
    if (!bad) {
        FUZZ_CHECK(repaired == s);
        return;
    }
    FUZZ_CHECK(*bad < s.size());
    FUZZ_CHECK(!FindInvalidUtf8(s.substr(0, *bad)));
    FUZZ_CHECK(repaired.compare(0, *bad, s.substr(0, *bad)) == 0);
    FUZZ_CHECK(repaired.compare(*bad, kReplacement.size(), kReplacement) == 0);
    FUZZ_CHECK(repaired.size() <= s.size() * 3);
}

void CheckLanguage(std::string_view tag) {
    const SystemLanguage language = ParseSystemLanguage(tag);
    FUZZ_CHECK(!SystemLanguageName(language).empty());
    (void)LanguageForSystem(language);
    std::string upper(tag);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!ParseLanguageName(tag) && !ParseLanguageName(upper))
        FUZZ_CHECK(ParseSystemLanguage(upper) == language, "a tag's case changed its language");
    if (auto name = ParseLanguageName(tag)) FUZZ_CHECK(LanguageNameText(*name) == tag);
}

std::string Joined(const std::vector<int>& parts, char separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? std::string(1, separator) : "") + std::to_string(parts[i]);
    return out;
}

void CheckVersions(std::string_view a, std::string_view b) {
    const auto va = ParseDottedVersion(a), vb = ParseDottedVersion(b);
    for (const auto& v : {va, vb}) {
        if (!v) continue;
        FUZZ_CHECK(v->size() >= 2 && v->size() <= 4);
        for (int part : *v) FUZZ_CHECK(part >= 0);
        FUZZ_CHECK(ParseDottedVersion(Joined(*v, '.')) == v);
        FUZZ_CHECK(!VersionLess(*v, *v));
    }
    if (va && vb) FUZZ_CHECK(!(VersionLess(*va, *vb) && VersionLess(*vb, *va)));
}

void CheckLevelRange(const std::string& text) {
    const auto range = ParseLevelRange(text);
    if (!range) return;
    FUZZ_CHECK(range->first >= 1 && range->first <= range->second);
    FUZZ_CHECK(ParseLevelRange(std::to_string(range->first) + "-" + std::to_string(range->second)) == range);
}

void CheckUrl(const std::string& url) {
    const auto target = ParseHttpUrl(url);
    if (!target) return;
    FUZZ_CHECK(url.starts_with("http://") || url.starts_with("https://"));
    FUZZ_CHECK(target->path.starts_with('/'));
    const bool hasPath = url.find('/', url.find("://") + 3) != std::string::npos;
    FUZZ_CHECK(target->origin + (hasPath ? target->path : "") == url);
    FUZZ_CHECK(target->origin.size() > url.find("://") + 3, "an address without a host");
}

void CheckCells(std::string_view cell) {
    const std::vector<std::string> pieces = SplitCell(cell);
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) joined += (i ? "," : "") + pieces[i];
    FUZZ_CHECK(joined == cell);
    for (const std::string& piece : pieces)
        if (auto v = ParseDecimalInt(piece)) FUZZ_CHECK(ParseDecimalInt(std::to_string(*v)) == v);
}

void CheckResourcePath(std::string_view path) {
    if (!AssetStore::IsValidPath(path)) return;
    const std::filesystem::path root = "/assets";
    const std::filesystem::path resolved =
        (root / std::filesystem::path(std::string(path))).lexically_normal();
    FUZZ_CHECK(resolved.string().starts_with("/assets/"), "a resource path leaves the asset folder");
    for (const auto& part : resolved) FUZZ_CHECK(part != "..");
}

void CheckColour(std::string_view text) {
    Color c;
    if (!Color::Parse(text, &c)) return;
    for (float v : {c.r, c.g, c.b, c.a}) FUZZ_CHECK(v >= 0 && v <= 1);
    Color again;
    FUZZ_CHECK(Color::Parse(c.ToHex(), &again) && again.r == c.r && again.g == c.g && again.b == c.b &&
               again.a == c.a);
}

void CheckSvgSize(std::string_view text) {
    float w = -1, h = -1;
    if (!AssetStore::ReadSvgSize(text, &w, &h)) {
        FUZZ_CHECK(w == -1 && h == -1, "a refused size changed the outputs");
        return;
    }
    FUZZ_CHECK(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 && w <= 65536 && h <= 65536);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    CheckUtf8(text);
    CheckLanguage(text);
    const size_t newline = text.find('\n');
    CheckVersions(text.substr(0, newline), newline == text.npos ? "" : text.substr(newline + 1));
    CheckLevelRange(std::string(text));
    CheckUrl(std::string(text));
    CheckCells(text);
    CheckResourcePath(text);
    CheckColour(text);
    CheckSvgSize(text);
    return 0;
}
