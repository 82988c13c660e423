// Where the game finds its assets: the order of the places tried, and what counts as a find.
#include "platform/install/asset_folder.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "support/harness.h"

namespace qd {
namespace {

namespace fs = std::filesystem;

TEST(AssetFolder, TheNamedFolderAloneThenBesideTheProgramThenTheInstallThenTheSources) {
    const AssetSearch all{.given = {},
                          .programFolder = "/opt/q/games",
                          .besideProgram = "../share/games/quadrille",
                          .installed = "/usr/share/games/quadrille",
                          .source = "/src/q/assets"};
    struct Case {
        const char* what;
        AssetSearch search;
        std::vector<fs::path> tried;
    };
    AssetSearch given = all, unknownProgram = all, installBuild = all;
    given.given = "/mine";
    unknownProgram.programFolder.clear();
    installBuild.source.clear();
    const Case cases[] = {
        {"a checkout's build",
         all,
         {"/opt/q/share/games/quadrille", "/usr/share/games/quadrille", "/src/q/assets"}},
        {"--assets", given, {"/mine"}},
        {"a system that does not name the program's folder",
         unknownProgram,
         {"/usr/share/games/quadrille", "/src/q/assets"}},
        {"an install build", installBuild, {"/opt/q/share/games/quadrille", "/usr/share/games/quadrille"}},
    };
    for (const Case& c : cases) EXPECT_EQ(AssetCandidates(c.search), c.tried) << c.what;
}

TEST(AssetFolder, TheFirstPlaceHoldingTheFirstSceneIsTakenAndNoneIsAnError) {
    test::TempDir root;
    root.Write("games/.keep", "");
    root.Write("installed/Scenes/Main.json", "{}");
    root.Write("source/Scenes/Main.json", "{}");
    root.Write("share/games/quadrille/Sprites/half-copied.svg", "");  // no scene: not the assets
    AssetSearch search{.given = {},
                       .programFolder = root / "games",
                       .besideProgram = "../share/games/quadrille",
                       .installed = root / "installed",
                       .source = root / "source"};
    {
        log::Capture capture;
        EXPECT_EQ(FindAssetFolder(search), root / "installed");
        EXPECT_TRUE(capture.Contains("not the source tree's")) << "a checkout's build names the copy it uses";
    }
    root.Write("share/games/quadrille/Scenes/Main.json", "{}");
    EXPECT_EQ(FindAssetFolder(search), (root / "share/games/quadrille").lexically_normal());
    search.given = root / "anything";
    EXPECT_EQ(FindAssetFolder(search), root / "anything") << "a named folder is taken as it is";

    AssetSearch nowhere{.given = {},
                        .programFolder = root / "games",
                        .besideProgram = "../none",
                        .installed = root / "none2",
                        .source = {}};
    log::Capture capture;
    EXPECT_TRUE(FindAssetFolder(nowhere).empty());
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_NE(capture.Errors()[0].find((root / "none2").string()), std::string::npos) << capture.Errors()[0];
    EXPECT_NE(capture.Errors()[0].find("--assets"), std::string::npos);
}

TEST(AssetFolder, TheRunningProgramsFolderIsKnown) {
    const fs::path folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace qd
