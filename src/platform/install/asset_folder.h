// Where the game's assets are: the folder a player names, else the one the install put beside
// the program, else the install prefix's, else (in a checkout's build) the source tree's.
// Nothing here knows a backend; each platform finds its program's folder its own way.
#pragma once

#include <filesystem>
#include <vector>

namespace qd {

struct AssetSearch {
    std::filesystem::path given;          // --assets: taken as it is, nothing else is tried
    std::filesystem::path programFolder;  // the running program's folder; empty when unknown
    std::filesystem::path besideProgram;  // relative to programFolder ("../share/games/quadrille")
    std::filesystem::path installed;      // the install prefix's asset folder
    std::filesystem::path source;         // the source tree's assets/; empty in an install build
};

// This build's search: the install layout and, when the build keeps it, the source tree.
AssetSearch BuiltAssetSearch(std::filesystem::path given);

// The folders tried, in order; empty entries are left out.
std::vector<std::filesystem::path> AssetCandidates(const AssetSearch& search);

// The first candidate that holds the game's assets (its first scene, "Scenes/Main.json"); a
// folder named by `given` is taken whatever it holds. Empty, with one error line naming every
// place looked in, when there is none.
std::filesystem::path FindAssetFolder(const AssetSearch& search);
inline std::filesystem::path FindAssetFolder(std::filesystem::path given) {
    return FindAssetFolder(BuiltAssetSearch(std::move(given)));
}

// The folder of the running program; empty where the system does not say.
std::filesystem::path ProgramFolder();

}  // namespace qd
