// The resource cache: an asset is loaded by its resource path once, and later loads of the same
// path hand out the same asset while it lives. Three kinds of asset are loaded this way:
//  - Node: a prefab template, a detached tree named after its file (as "CoinItem" for
//    "GamePrefabs/CoinItem"); it is never in the scene, copy it with Engine::Instantiate;
//  - AudioClip: a sound file (".ogg", ".wav") decoded by the platform's sound output;
//  - SpriteAsset: a picture (".svg", ".png"), shared with the engine's asset store.
// There are no asset bundles in this game, so every load reads the built-in resources.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "context/context.h"
#include "engine/assets.h"
#include "engine/scheduler.h"
#include "framework/resources/audio_source.h"

namespace qd {

// How one kind of asset is found and read; specialised for each kind below.
template <class T>
struct AssetKind;

template <>
struct AssetKind<Node> {
    static constexpr const char* kLabel = "prefab";
    static constexpr std::array<const char*, 1> kExtensions{".json"};
    static std::shared_ptr<Node> Read(const std::string& path, const std::filesystem::path& file);
    static bool Alive(const Node& n) { return !n.IsDestroyed(); }
};

template <>
struct AssetKind<AudioClip> {
    static constexpr const char* kLabel = "sound";
    static constexpr std::array<const char*, 2> kExtensions{".ogg", ".wav"};
    static std::shared_ptr<AudioClip> Read(const std::string& path, const std::filesystem::path& file);
    static bool Alive(const AudioClip&) { return true; }
};

template <>
struct AssetKind<SpriteAsset> {
    static constexpr const char* kLabel = "sprite";
    static constexpr std::array<const char*, 2> kExtensions{".svg", ".png"};
    static std::shared_ptr<SpriteAsset> Read(const std::string& path, const std::filesystem::path& file);
    static bool Alive(const SpriteAsset&) { return true; }
};

class ResourceManager : public SceneSingleton<ResourceManager> {
public:
    static constexpr const char* kName = "ResourceManager";

    // The asset at the resource path, whose file extension (if it has one) is ignored; null for an
    // empty path, and null with one error line naming the path when there is no such asset.
    template <class T>
    T* Load(std::string_view path) {
        return LoadShared<T>(path).get();
    }
    // Load, sharing ownership, for callers that keep the asset.
    template <class T>
    std::shared_ptr<T> LoadShared(std::string_view path);

    // Every asset of the kind in the folder and its subfolders, one per file, in path order.
    // Read afresh each time and not cached.
    template <class T>
    std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder);

    // A task that loads as Load() does one frame later and hands the asset (or null) to `done`.
    // A request for a path that is already loading waits for that load instead of reading again.
    template <class T>
    static Task LoadAsync(std::string path, std::function<void(T*)> done);

    // The part of a resource path before the file extension of its last component.
    static std::string WithoutExtension(std::string_view path);

private:
    using Key = std::pair<std::string, std::type_index>;
    // The file for a resource path with one of the extensions; none for a path that could reach
    // outside the asset folder.
    static std::optional<std::filesystem::path> Find(std::string_view path,
                                                     std::span<const char* const> extensions);
    // (resource path without extension, file) of every file below the folder with one of the
    // extensions, sorted by path.
    static std::vector<std::pair<std::string, std::filesystem::path>> FilesUnder(
        std::string_view folder, std::span<const char* const> extensions);
    void ReportMissing(const char* label, const std::string& path);

    std::map<Key, std::shared_ptr<void>> m_AssetsDic;
    std::set<Key> m_LoadingAssetDic;
    std::set<std::string> m_Reported;
};

template <class T>
std::shared_ptr<T> ResourceManager::LoadShared(std::string_view path) {
    if (path.empty()) return nullptr;
    const Key key{std::string(path), typeid(T)};
    if (auto it = m_AssetsDic.find(key); it != m_AssetsDic.end()) {
        auto cached = std::static_pointer_cast<T>(it->second);
        if (AssetKind<T>::Alive(*cached)) return cached;
        m_AssetsDic.erase(it);
    }
    const std::string bare = WithoutExtension(path);
    auto file = Find(bare, AssetKind<T>::kExtensions);
    if (!file) {
        ReportMissing(AssetKind<T>::kLabel, bare);
        return nullptr;
    }
    auto asset = AssetKind<T>::Read(bare, *file);
    if (asset) m_AssetsDic[key] = asset;
    return asset;
}

template <class T>
std::vector<std::shared_ptr<T>> ResourceManager::LoadAll(std::string_view folder) {
    std::vector<std::shared_ptr<T>> out;
    for (auto& [path, file] : FilesUnder(folder, AssetKind<T>::kExtensions))
        if (auto asset = AssetKind<T>::Read(path, file)) out.push_back(std::move(asset));
    return out;
}

template <class T>
Task ResourceManager::LoadAsync(std::string path, std::function<void(T*)> done) {
    const Key key{path, typeid(T)};
    auto loading = [&key] {
        ResourceManager* rm = InstanceNotAutoCreate();
        return rm && rm->m_LoadingAssetDic.contains(key);
    };
    if (loading()) {
        while (loading()) co_await NextFrame();
    } else {
        Instance().m_LoadingAssetDic.insert(key);
        co_await NextFrame();
        // The manager may have gone with its scene while we waited; Instance() then makes anew.
        Instance().m_LoadingAssetDic.erase(key);
    }
    T* asset = Instance().Load<T>(path);
    if (done) done(asset);
}

}  // namespace qd
