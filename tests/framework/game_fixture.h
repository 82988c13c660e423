// Test scaffolding for the resource, pool and sound tests: a throw-away asset folder and a
// headless game (platform, context, loop) that runs whole frames.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "context/context.h"
#include "game/game_loop.h"
#include "platform/headless/headless_platform.h"

namespace qd::testing {

// A fresh folder under the system's temp folder, removed with the object.
class TempAssets {
public:
    TempAssets() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() / ("qd-assets-" + std::to_string(::getpid()) + "-" +
                                                         info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempAssets() { std::filesystem::remove_all(dir_); }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    void Write(const std::string& relative, const std::string& content) const {
        const auto file = dir_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    // Copies a file of the shipped assets into this folder.
    void CopyShipped(const std::string& from, const std::string& to) const {
        const auto file = dir_ / to;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(std::filesystem::path(QUADRILLE_SOURCE_ASSETS) / from, file,
                                   std::filesystem::copy_options::overwrite_existing);
    }

private:
    std::filesystem::path dir_;
};

// A headless game on the given asset folder (the shipped assets when empty). The platform is
// declared first so it outlives the scene, whose voices refer to it.
template <class PlatformType = HeadlessPlatform>
struct BasicHeadlessGame {
    explicit BasicHeadlessGame(std::filesystem::path assets = {})
        : context(ContextOptions{.assets = std::move(assets)}) {}
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.Frame();
    }
    Engine& engine() { return context.engine(); }

    PlatformType platform;
    GameContext context;
    GameLoop loop{context, platform};
};
using HeadlessGame = BasicHeadlessGame<>;

}  // namespace qd::testing
