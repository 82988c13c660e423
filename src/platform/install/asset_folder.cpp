#include "platform/install/asset_folder.h"

#include <string>
#include <system_error>

#include "engine/log.h"

namespace qd {

namespace fs = std::filesystem;

std::filesystem::path ProgramFolder() {
#if defined(__linux__)
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && self.has_parent_path()) return self.parent_path();
#endif
    return {};
}

AssetSearch BuiltAssetSearch(std::filesystem::path given) {
    AssetSearch s;
    s.given = std::move(given);
    s.programFolder = ProgramFolder();
    s.besideProgram = QUADRILLE_ASSETS_BESIDE_PROGRAM;
    s.installed = QUADRILLE_INSTALLED_ASSETS;
#ifdef QUADRILLE_SOURCE_ASSET_DIR
    s.source = QUADRILLE_SOURCE_ASSET_DIR;
#endif
    return s;
}

std::vector<std::filesystem::path> AssetCandidates(const AssetSearch& search) {
    if (!search.given.empty()) return {search.given};
    std::vector<fs::path> out;
    if (!search.programFolder.empty() && !search.besideProgram.empty())
        out.push_back((search.programFolder / search.besideProgram).lexically_normal());
    if (!search.installed.empty()) out.push_back(search.installed);
    if (!search.source.empty()) out.push_back(search.source);
    return out;
}

std::filesystem::path FindAssetFolder(const AssetSearch& search) {
    const std::vector<fs::path> candidates = AssetCandidates(search);
    if (!search.given.empty()) return search.given;
    std::string tried;
    for (const fs::path& folder : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(folder / "Scenes" / "Main.json", ec)) {
            // A checkout's build that picks up an installed copy would not show an edited asset.
            if (folder == search.installed && !search.source.empty() &&
                fs::is_regular_file(search.source / "Scenes" / "Main.json", ec))
                log::Warn("using the installed assets in {}, not the source tree's; --assets chooses",
                          folder.string());
            return folder;
        }
        tried += (tried.empty() ? "" : ", ") + folder.string();
    }
    log::Error("the game's assets are not installed: looked in {}; --assets names their folder",
               tried.empty() ? std::string("no place") : tried);
    return {};
}

}  // namespace qd
