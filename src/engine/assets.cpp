#include "engine/assets.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/real_chars.h"

namespace qd {

namespace fs = std::filesystem;

AssetStore::AssetStore(fs::path root) : root_(std::move(root)) {}

bool AssetStore::IsValidPath(std::string_view path) {
    // A backslash separates folders on Windows, and a NUL would end the name early in system calls
    // that take C strings.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    // The "<=" lets a trailing slash be seen: after "Data" in "Data/" start is 5, the path's size,
    // and the empty last part is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<fs::path> AssetStore::Resolve(std::string_view path,
                                            std::initializer_list<const char*> extensions) const {
    if (!IsValidPath(path)) return std::nullopt;
    const fs::path base = root_ / fs::path(std::string(path));
    // With an error code, a failed file check answers false instead of throwing, and the search
    // goes on.
    std::error_code ec;
    if (fs::is_regular_file(base, ec)) return base;
    for (const char* ext : extensions) {
        fs::path p = base;
        // Appends to the file name, so a name with a dot keeps it: "a.b" becomes "a.b.json".
        p += ext;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

bool AssetStore::Exists(std::string_view path) const {
    // True means that some file has this name, not that a given loader can read it.
    return Resolve(path, {".json", ".txt", ".csv", ".bytes", ".svg", ".png", ".ogg", ".wav"}).has_value();
}

void AssetStore::ReportMissing(std::string_view kind, std::string_view path) {
    // insert() reports true just for a new entry. The kind is part of the key, so one path missing
    // both as text and as sprite gives two lines.
    if (reported_.insert(std::string(kind) + ":" + std::string(path)).second)
        log::Error("missing {} asset \"{}\" (under {})", kind, path, root_.string());
}

namespace {
std::optional<std::string> Slurp(const fs::path& file) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return std::nullopt;
    std::string text;
    // One read of the whole file where its size is known; a stream of unknown length chunk by chunk.
    if (std::fseek(in, 0, SEEK_END) == 0)
        if (const long size = std::ftell(in); size > 0) text.reserve(static_cast<size_t>(size));
    std::rewind(in);
    char chunk[16384];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, n);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return std::nullopt;
    return text;
}
}  // namespace

std::optional<std::string> AssetStore::TextIfPresent(std::string_view path) {
    auto file = Resolve(path, {".json", ".txt", ".csv"});
    if (!file) return std::nullopt;
    std::optional<std::string> text = Slurp(*file);
    if (!text) ReportMissing("text", path);
    return text;
}

std::optional<std::string> AssetStore::Text(std::string_view path) {
    auto file = Resolve(path, {".json", ".txt", ".csv"});
    // A file that was found but cannot be opened is reported as missing too.
    std::optional<std::string> text = file ? Slurp(*file) : std::nullopt;
    if (!text) ReportMissing("text", path);
    return text;
}

std::optional<std::vector<uint8_t>> AssetStore::Bytes(std::string_view path) {
    auto file = Resolve(path, {".bytes"});
    auto text = file ? Slurp(*file) : std::nullopt;
    if (!text) {
        ReportMissing("binary", path);
        return std::nullopt;
    }
    return std::vector<uint8_t>(text->begin(), text->end());
}

namespace {

// The largest natural side we believe; a larger one is a broken or hostile file, not a picture.
constexpr float kMaxPictureSide = 65536;

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view TrimXml(std::string_view s) {
    while (!s.empty() && IsXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

// A plain decimal number ("12", "-3.5", "1e2"), nothing before or after it; none for anything
// else, "inf" and "nan" included.
std::optional<float> ParseSvgNumber(std::string_view s) {
    float v = 0;
    const auto [end, ec] = RealFromChars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A width or height in user units: a number, optionally "px". Other units and percentages give
// none, since they have no natural size without a context.
std::optional<float> ParseSvgLength(std::string_view s) {
    s = TrimXml(s);
    if (s.ends_with("px")) s.remove_suffix(2);
    return ParseSvgNumber(s);
}

// "min-x min-y width height", separated by spaces and/or one comma.
std::optional<std::array<float, 4>> ParseViewBox(std::string_view s) {
    std::array<float, 4> out{};
    s = TrimXml(s);
    for (size_t i = 0; i < out.size(); ++i) {
        if (i > 0) {
            const size_t before = s.size();
            s = TrimXml(s);
            if (!s.empty() && s.front() == ',') s = TrimXml(s.substr(1));
            if (s.size() == before) return std::nullopt;  // no separator
        }
        size_t n = 0;
        while (n < s.size() && !IsXmlSpace(s[n]) && s[n] != ',') ++n;
        auto v = ParseSvgNumber(s.substr(0, n));
        if (!v) return std::nullopt;
        out[i] = *v;
        s.remove_prefix(n);
    }
    if (!TrimXml(s).empty()) return std::nullopt;
    return out;
}

struct SvgRootSize {
    std::optional<std::string_view> width, height, viewBox;
};

// The root element's width, height and viewBox, when the text is an SVG whose root start tag is
// whole and well formed; none otherwise. The prolog (declaration, comments, doctype) is skipped.
std::optional<SvgRootSize> ReadSvgRoot(std::string_view text) {
    size_t at = 0;
    if (text.starts_with("\xEF\xBB\xBF")) at = 3;  // UTF-8 byte-order mark
    for (;;) {
        while (at < text.size() && IsXmlSpace(text[at])) ++at;
        const std::string_view rest = text.substr(at);
        size_t skip = std::string_view::npos;
        if (rest.starts_with("<?")) {
            skip = rest.find("?>");
            if (skip != std::string_view::npos) skip += 2;
        } else if (rest.starts_with("<!--")) {
            skip = rest.find("-->", 4);
            if (skip != std::string_view::npos) skip += 3;
        } else if (rest.starts_with("<!")) {
            skip = rest.find('>');  // a doctype without an internal subset
            if (skip != std::string_view::npos) skip += 1;
        } else {
            break;
        }
        if (skip == std::string_view::npos) return std::nullopt;
        at += skip;
    }
    std::string_view tag = text.substr(at);
    if (!tag.starts_with("<svg")) return std::nullopt;
    tag.remove_prefix(4);
    SvgRootSize out;
    for (;;) {
        const size_t before = tag.size();
        tag = TrimXml(tag);
        if (tag.empty()) return std::nullopt;  // cut off inside the tag
        if (tag.front() == '>' || tag.starts_with("/>")) return out;
        if (tag.size() == before) return std::nullopt;  // attributes stand apart
        size_t n = 0;
        while (n < tag.size() && !IsXmlSpace(tag[n]) && tag[n] != '=' && tag[n] != '>' && tag[n] != '/') ++n;
        if (n == 0) return std::nullopt;
        const std::string_view name = tag.substr(0, n);
        tag = TrimXml(tag.substr(n));
        if (tag.empty() || tag.front() != '=') return std::nullopt;
        tag = TrimXml(tag.substr(1));
        if (tag.empty() || (tag.front() != '"' && tag.front() != '\'')) return std::nullopt;
        const size_t close = tag.find(tag.front(), 1);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view value = tag.substr(1, close - 1);
        if (value.find('<') != std::string_view::npos) return std::nullopt;
        tag.remove_prefix(close + 1);
        std::optional<std::string_view>* slot = name == "width"     ? &out.width
                                                : name == "height"  ? &out.height
                                                : name == "viewBox" ? &out.viewBox
                                                                    : nullptr;
        if (slot) {
            if (*slot) return std::nullopt;  // the same attribute twice
            *slot = value;
        }
    }
}

// The start of a file, enough for a PNG header or an SVG's root tag.
std::optional<std::string> ReadHead(const fs::path& file, size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string head(limit, '\0');
    in.read(head.data(), static_cast<std::streamsize>(limit));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

}  // namespace

bool AssetStore::ReadSvgSize(std::string_view text, float* w, float* h) {
    const auto root = ReadSvgRoot(text);
    if (!root) return false;
    float fw = 0, fh = 0;
    if (root->width)
        if (auto v = ParseSvgLength(*root->width)) fw = *v;
    if (root->height)
        if (auto v = ParseSvgLength(*root->height)) fh = *v;
    if (fw <= 0 || fh <= 0) {
        fw = fh = 0;
        if (root->viewBox)
            if (auto box = ParseViewBox(*root->viewBox)) {
                fw = (*box)[2];
                fh = (*box)[3];
            }
    }
    if (!(fw > 0 && fh > 0 && fw <= kMaxPictureSide && fh <= kMaxPictureSide)) return false;
    *w = fw;
    *h = fh;
    return true;
}

bool AssetStore::ReadPictureSize(const fs::path& file, float* w, float* h) {
    // A root tag longer than this is no picture we ship; nearly every one ends in the first few
    // kilobytes, which are read first.
    constexpr size_t kHeadBytes = 64 * 1024, kFirstBytes = 4 * 1024;
    auto data = ReadHead(file, kFirstBytes);
    if (!data) return false;
    if (data->size() >= 24 && data->compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        auto be32 = [&](size_t at) {
            const auto* p = reinterpret_cast<const unsigned char*>(data->data() + at);
            return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        };
        const float fw = static_cast<float>(be32(16)), fh = static_cast<float>(be32(20));
        if (!(fw > 0 && fh > 0 && fw <= kMaxPictureSide && fh <= kMaxPictureSide)) return false;
        *w = fw;
        *h = fh;
        return true;
    }
    if (ReadSvgSize(*data, w, h)) return true;
    if (data->size() < kFirstBytes) return false;  // the whole file was read
    data = ReadHead(file, kHeadBytes);
    return data && ReadSvgSize(*data, w, h);
}

const SpriteAsset* AssetStore::Sprite(std::string_view path) {
    // A cached null is a hit as well, so a failed picture is not read or reported again.
    if (auto it = sprites_.find(path); it != sprites_.end()) return it->second.get();
    std::unique_ptr<SpriteAsset> sprite;
    if (auto file = Resolve(path, {".svg", ".png"})) {
        sprite = std::make_unique<SpriteAsset>();
        sprite->path = std::string(path);
        sprite->file = *file;
        sprite->isSvg = file->extension() == ".svg";
        if (!ReadPictureSize(*file, &sprite->width, &sprite->height)) {
            log::Error("unreadable picture \"{}\" ({})", path, file->string());
            sprite.reset();
        }
    } else {
        ReportMissing("sprite", path);
    }
    // Taken before the move below. The object stays at its heap address, so the pointer holds for
    // as long as the store keeps the entry.
    const SpriteAsset* out = sprite.get();
    sprites_.emplace(std::string(path), std::move(sprite));
    return out;
}

std::shared_ptr<const nlohmann::json> AssetStore::Prefab(std::string_view path) {
    if (auto it = prefabs_.find(path); it != prefabs_.end()) return it->second;
    std::shared_ptr<const nlohmann::json> doc;
    // The exact name is tried first, so a file found without the ".json" extension is turned down
    // here.
    if (auto file = Resolve(path, {".json"}); file && file->extension() == ".json") {
        auto text = Slurp(*file);
        // With exceptions off, bad JSON gives a discarded value; like the null used for an unread
        // file, it is not an object.
        auto parsed = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (parsed.is_object()) {
            doc = std::make_shared<const nlohmann::json>(std::move(parsed));
        } else {
            log::Error("prefab \"{}\" is not a JSON object ({})", path, file->string());
        }
    } else {
        ReportMissing("prefab", path);
    }
    prefabs_.emplace(std::string(path), doc);
    return doc;
}

}  // namespace qd
