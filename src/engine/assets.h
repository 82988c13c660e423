// The asset store: read-only resources under one folder, found by resource path without extension
// ("UIPrefabs/Panel_Start/Panel_Start", "Data/12", "Config"), as the game names them.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// A picture asset. The backend decodes and rasterises it; the core only needs its natural size.
struct SpriteAsset {
    std::string path;            // resource path, e.g. "Sprites/Block/Normal"
    std::filesystem::path file;  // the .svg or .png on disk
    bool isSvg = false;
    float width = 0, height = 0;  // natural size in pixels (100 pixels = 1 world unit)
};

class AssetStore {
public:
    explicit AssetStore(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    // A resource path is relative, uses "/", and has no "." or ".." parts; anything else is refused
    // so data can never reach outside the asset folder.
    static bool IsValidPath(std::string_view path);

    // The file for a resource path: the exact name first, then with each extension in turn.
    std::optional<std::filesystem::path> Resolve(std::string_view path,
                                                 std::initializer_list<const char*> extensions) const;
    bool Exists(std::string_view path) const;

    // Text resources: the exact file, or ".json", ".txt", ".csv". None (and one error line per
    // path) when missing.
    std::optional<std::string> Text(std::string_view path);
    // The same, but a path with no file is no error: none, and nothing logged (a file that is
    // there but cannot be read still is one).
    std::optional<std::string> TextIfPresent(std::string_view path);
    // Raw bytes: the exact file, or ".bytes".
    std::optional<std::vector<uint8_t>> Bytes(std::string_view path);
    // ".svg" or ".png"; cached. Null (and one error line) when missing or unreadable.
    const SpriteAsset* Sprite(std::string_view path);
    // A prefab: "<path>.json", parsed once and shared. Null (and one error line) when missing or
    // not a JSON object.
    std::shared_ptr<const nlohmann::json> Prefab(std::string_view path);

    // Reads the natural size of an SVG or a PNG (IHDR). False, leaving w and h alone, for a file
    // that is neither, has no size, or claims a side over 65536 pixels.
    static bool ReadPictureSize(const std::filesystem::path& file, float* w, float* h);
    // An SVG's natural size from its root tag: width and height in user units ("px" or none),
    // else the viewBox's size. Other units and percentages count as no size.
    static bool ReadSvgSize(std::string_view text, float* w, float* h);

private:
    void ReportMissing(std::string_view kind, std::string_view path);
    std::filesystem::path root_;
    std::map<std::string, std::unique_ptr<SpriteAsset>, std::less<>> sprites_;
    std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> prefabs_;
    std::set<std::string, std::less<>> reported_;
};

}  // namespace qd
