// The resource cache: how each kind of asset is found and read.
#include "framework/resources/resource_manager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/assets.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/prefab.h"

namespace qd {

namespace fs = std::filesystem;

// Gives null when the document is missing or can't be built. The name is the last part of the
// path, "coin" for "fx/coin"; without a slash, rfind's npos plus 1 wraps to 0 and the whole path
// is used.
std::shared_ptr<Node> AssetKind<Node>::Read(const std::string& path, const fs::path&) {
    AssetStore& assets = Engine::Current().assets;
    auto doc = assets.Prefab(path);
    if (!doc) return nullptr;
    auto tree = BuildPrefab(*doc, assets, path);
    if (!tree) return nullptr;
    // A prefab asset is named after its file, whatever its root node says: pools find their
    // copies by this name.
    tree->name = path.substr(path.rfind('/') + 1);
    return std::shared_ptr<Node>(std::move(tree));
}

std::shared_ptr<AudioClip> AssetKind<AudioClip>::Read(const std::string&, const fs::path& file) {
    Engine& e = Engine::Current();
    // Without a sound output the clip is still returned, with handle 0, so callers can hold and
    // name it. Null is reserved for a file that an existing output failed to load.
    AudioOut* out = e.platform ? e.platform->audio() : nullptr;
    auto clip = std::make_shared<AudioClip>();
    clip->name = file.stem().string();
    clip->file = file;
    if (out) {
        clip->handle = out->LoadClip(file);
        if (!clip->handle) return nullptr;  // undecodable; the output said so
    }
    return clip;
}

std::shared_ptr<SpriteAsset> AssetKind<SpriteAsset>::Read(const std::string& path, const fs::path&) {
    const SpriteAsset* sprite = Engine::Current().assets.Sprite(path);
    // The asset store owns its pictures for the life of the engine.
    return sprite ? std::shared_ptr<SpriteAsset>(std::shared_ptr<void>(), const_cast<SpriteAsset*>(sprite))
                  : nullptr;
}

// Only a dot inside the last path part counts: "ui/v1.2/icon" stays whole, while "ui/a.b.png"
// becomes "ui/a.b".
std::string ResourceManager::WithoutExtension(std::string_view path) {
    const size_t slash = path.rfind('/');
    const size_t name = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot != std::string_view::npos && dot > name) return std::string(path.substr(0, dot));
    return std::string(path);
}

std::optional<fs::path> ResourceManager::Find(std::string_view path,
                                              std::span<const char* const> extensions) {
    if (!AssetStore::IsValidPath(path)) return std::nullopt;
    const fs::path base = Engine::Current().assets.root() / fs::path(std::string(path));
    std::error_code ec;
    for (const char* ext : extensions) {
        fs::path file = base;
        // Appends to the name instead of replacing an extension, so a dot already in it survives.
        // Extensions are tried in the given order and the first existing file wins.
        file += ext;
        if (fs::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, fs::path>> ResourceManager::FilesUnder(
    std::string_view folder, std::span<const char* const> extensions) {
    std::vector<std::pair<std::string, fs::path>> out;
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    if (!AssetStore::IsValidPath(folder)) return out;
    const fs::path root = Engine::Current().assets.root();
    std::error_code ec;
    // The error_code forms don't throw: a missing folder yields an empty list, and an error while
    // stepping ends the walk with what was found so far.
    for (auto it = fs::recursive_directory_iterator(root / fs::path(std::string(folder)), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path& file = it->path();
        const std::string ext = file.extension().string();
        // The comparison is exact, including the dot and the letter case.
        if (std::none_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; }))
            continue;
        // Keys are relative to the asset root with forward slashes, the form that Find takes.
        out.emplace_back(WithoutExtension(file.lexically_relative(root).generic_string()), file);
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

void ResourceManager::ReportMissing(const char* label, const std::string& path) {
    // insert reports true only for a new entry, so each label and path pair is logged once.
    if (m_Reported.insert(std::string(label) + ":" + path).second)
        log::Error("missing {} asset \"{}\" (under {})", label, path,
                   Engine::Current().assets.root().string());
}

}  // namespace qd
