/*
 * Turns resource paths into files under the root folder and reads them as text, bytes, pictures or
 * prefabs. Resolve checks the path before touching the disk, then tries the exact name and the
 * caller's extensions in order. Text and Bytes go back to the disk at each call, while Sprite and
 * Prefab keep their first answer, a failure included, so a file added later is not noticed for
 * that path. The loaders share one record of reported paths, which keeps a repeated miss from
 * filling the log.
 */
#include "engine/assets.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "engine/log.h"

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
    // Binary mode keeps line-end translation from altering PNG and ".bytes" data.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    // An empty file gives an empty string, which callers can tell from none, a file that did not
    // open.
    return ss.str();
}
}  // namespace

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

bool AssetStore::ReadPictureSize(const fs::path& file, float* w, float* h) {
    auto data = Slurp(file);
    if (!data) return false;
    // A PNG has an 8-byte signature, then the length and type of its IHDR chunk, then the width at
    // offset 16 and the height at 20; hence the 24 bytes.
    if (data->size() >= 24 && data->compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        auto be32 = [&](size_t at) {
            // Unsigned, so bytes from 0x80 up are not sign-extended. The bytes 0, 0, 1, 0 give
            // 256.
            const auto* p = reinterpret_cast<const unsigned char*>(data->data() + at);
            return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        };
        *w = static_cast<float>(be32(16));
        *h = static_cast<float>(be32(20));
        return *w > 0 && *h > 0;
    }
    // SVG: the attributes of the root element.
    size_t open = data->find("<svg");
    if (open == std::string::npos) return false;
    size_t close = data->find('>', open);
    if (close == std::string::npos) return false;
    const std::string tag = data->substr(open, close - open);
    auto attr = [&](const char* name) -> std::optional<std::string> {
        // The whitespace before the name keeps "width" from matching inside "stroke-width".
        std::regex re(std::string("[\\s]") + name + "\\s*=\\s*[\"']([^\"']*)[\"']");
        std::smatch m;
        if (std::regex_search(tag, m, re)) return m[1].str();
        return std::nullopt;
    };
    auto number = [](const std::string& s) -> float {
        try {
            size_t used = 0;
            float v = std::stof(s, &used);
            std::string unit = s.substr(used);
            // "120" and "120px" give 120, while "100%" gives 0 and leads to the viewBox below.
            return (unit.empty() || unit == "px") ? v : 0.0f;  // relative units have no natural size
        } catch (...) {
            // stof throws on text without a number or out of range; both count as no size.
            return 0.0f;
        }
    };
    float fw = 0, fh = 0;
    if (auto sw = attr("width")) fw = number(*sw);
    if (auto sh = attr("height")) fh = number(*sh);
    // If either side is unusable, both come from the viewBox, so the proportions hold: width 50
    // with no height and a viewBox of "0 0 24 24" gives 24 by 24.
    if (fw <= 0 || fh <= 0) {
        if (auto vb = attr("viewBox")) {
            std::string cleaned = *vb;
            for (char& ch : cleaned)
                if (ch == ',') ch = ' ';
            std::istringstream in(cleaned);
            float x, y, vw, vh;
            if (in >> x >> y >> vw >> vh) {
                fw = vw;
                fh = vh;
            }
        }
    }
    if (fw <= 0 || fh <= 0) return false;
    *w = fw;
    *h = fh;
    return true;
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
