// A frame that would draw what is on screen already is neither drawn nor presented; every change
// is, and the picture is the one a redraw of every frame shows. Also the texture cache's budget.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "engine/log.h"
#include "framework/ui/ui_manager.h"
#include "game/game_manager.h"
#include "game/game_start.h"
#include "game/script_runner.h"
#include "integration/sdl_fixture.h"
#include "integration/still_layer_case.h"
#include "platform/sdl/sdl_sprites.h"
#include "screens/panel_game_start/panel_game_start.h"

namespace qd {
namespace {

using qd::testing::Picture;
using qd::testing::SdlSceneTest;

std::string Svg(const char* fill) {
    return std::string(
               R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="100" height="100" fill=")") +
           fill + R"("/></svg>)";
}
constexpr const char* kQuarters =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"><rect width="50" height="25" fill="#ff0000"/><rect x="50" width="50" height="25" fill="#0000ff"/><rect y="25" width="50" height="25" fill="#00ff00"/><rect x="50" y="25" width="50" height="25" fill="#ffff00"/></svg>)";

// The first pixel where two pictures differ, or "" when they are the same.
std::string FirstDifference(const Picture& a, const Picture& b) {
    if (a.width() != b.width() || a.height() != b.height()) return "the sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const SDL_Color p = a.At(x, y), q = b.At(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + a.Hex(x, y) + " vs " +
                       b.Hex(x, y);
        }
    return "";
}

std::unique_ptr<Picture> Read(SdlPlatform& p, const std::filesystem::path& file) {
    if (!p.SaveScreenshot(file)) return nullptr;
    return std::make_unique<Picture>(file);
}

// Every call made every frame: the picture as the calls draw it one by one.
std::unique_ptr<SdlPlatform> RedrawingEveryFrame() {
    return SdlPlatform::Create(
        SdlOptions{.sound = false, .keepLastFrame = true, .redrawUnchanged = true, .stillLayer = false});
}

TEST_F(SdlSceneTest, OnlyFramesThatChangeThePictureArePresentedAndTheyShowWhatARedrawShows) {
    assets.Write("Sprites/Red.svg", Svg("#ff0000"));
    assets.Write("Sprites/Blue.svg", Svg("#0000ff"));
    assets.CopyShipped("Fonts/NotoSansCJKsc-Regular.otf", "Fonts/NotoSansCJKsc-Regular.otf");
    Camera* cam = AddCamera(Color::Black());
    auto sprite = [&](const char* name, const char* picture, Vec3 pos, int order) {
        Node* n = scene().CreateNode(name);
        n->SetLocalPosition(pos);
        n->SetLocalScale({2, 2, 1});
        auto* s = n->AddComponent<SpriteRenderer>();
        s->sprite.Set(picture);
        s->sortingOrder = order;
        return s;
    };
    SpriteRenderer* red = sprite("Red", "Sprites/Red", {-2, 4, 0}, 1);
    SpriteRenderer* blue = sprite("Blue", "Sprites/Blue", {-1, 4, 0}, 2);
    Node* label = scene().CreateNode("Label");
    label->SetLocalPosition({0, -1, 0});
    auto* text = label->AddComponent<Text>();
    text->text = "AB";
    text->fontSize = 200;
    text->color = Color::White();
    // A canvas image inside a masked panel: the mask's size is the clip.
    Node* canvas = scene().CreateNode("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    Node* panel = scene().CreateNode("Panel", canvas);
    auto* panelRect = panel->AddComponent<RectTransform>();
    panelRect->sizeDelta = {100, 100};
    panelRect->anchoredPosition = {0, -300};
    panel->AddComponent<RectMask2D>();
    Node* box = scene().CreateNode("Box", panel);
    box->AddComponent<RectTransform>()->sizeDelta = {200, 60};
    box->AddComponent<Image>()->color = {0, 1, 0, 1};

    auto full = RedrawingEveryFrame();
    ASSERT_NE(full, nullptr);
    auto frame = [&] {
        loop->Frame();
        full->Render(scene());
    };
    frame();
    frame();
    const auto shown = assets.dir() / "shown.png", redrawn = assets.dir() / "redrawn.png";
    auto last = Read(*platform, shown);
    ASSERT_TRUE(last && last->ok());

    struct Step {
        const char* what;
        std::function<void()> change;
        bool presents;
    };
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"a sprite moved by a pixel",
         [&] {
             red->node()->SetLocalPosition({-2 + 0.02f, 4, 0});
         },
         true},
        {"a tint",
         [&] {
             blue->color = {1, 1, 1, 0.9f};
         },
         true},
        {"another picture of the same size", [&] { blue->sprite.Set("Sprites/Red"); }, true},
        {"the same picture back", [&] { blue->sprite.Set("Sprites/Blue"); }, true},
        {"a text of the same length", [&] { text->text = "BA"; }, true},
        {"two sprites trading places in the order", [&] { red->sortingOrder = 3; }, true},
        {"a smaller clip",
         [&] {
             panelRect->sizeDelta = {80, 100};
         },
         true},
        {"the background",
         [&] {
             cam->background = {0, 0, 0.2f, 1};
         },
         true},
        {"a hidden node", [&] { red->node()->SetActive(false); }, true},
        {"nothing again", [] {}, false},
        {"the window exposed",
         [] {
             SDL_Event e{};
             e.type = SDL_WINDOWEVENT;
             e.window.event = SDL_WINDOWEVENT_EXPOSED;
             SDL_PushEvent(&e);
         },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const uint64_t before = platform->FramesPresented();
        step.change();
        frame();
        EXPECT_EQ(platform->FramesPresented() - before, step.presents ? 1u : 0u);
        auto now = Read(*platform, shown);
        auto again = Read(*full, redrawn);
        ASSERT_TRUE(now && now->ok() && again && again->ok());
        EXPECT_EQ(FirstDifference(*now, *again), "");
        if (step.presents && std::string(step.what) != "the window exposed") {
            EXPECT_NE(FirstDifference(*now, *last), "") << "the change shows";
        }
        last = std::move(now);
    }
}

// The still layer changes no pixel: on the software renderer here, through GL in the frame
// allocation tests (whose binary bears with what Mesa's driver leaves behind when unloaded).
INSTANTIATE_TEST_SUITE_P(Software, StillLayer, ::testing::Values(SdlRendering::Software));

TEST_F(SdlSceneTest, AtRestTheRealClockKeepsToTheWallClock) {
    assets.Write("Sprites/Red.svg", Svg("#ff0000"));
    AddCamera();
    Node* n = scene().CreateNode("Red");
    n->AddComponent<SpriteRenderer>()->sprite.Set("Sprites/Red");
    platform->SetTargetFrameRate(60);
    loop->Frame();
    loop->Frame();
    const uint64_t presented = platform->FramesPresented();
    const double clockStart = context->engine().clock.realtime();
    const auto wallStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) loop->Frame();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_EQ(platform->FramesPresented(), presented) << "nothing changed";
    // Each frame's delta is the time since the one before: over the frames they add up to the
    // time that passed, less the part of the last frame after its delta was read.
    EXPECT_NEAR(context->engine().clock.realtime() - clockStart, wall, 1.0 / 60 + 0.01);
    EXPECT_GT(context->engine().clock.realtime() - clockStart, 19.0 / 60 - 0.01)
        << "paced to 60 frames a second";
}

TEST_F(SdlSceneTest, TheSpriteCacheKeepsToItsBudgetAndDrawsAnEvictedSizeAgainAlike) {
    constexpr size_t kBudget = size_t{2} << 20;
    auto small =
        SdlPlatform::Create(SdlOptions{.sound = false, .keepLastFrame = true, .spriteBudgetBytes = kBudget});
    ASSERT_NE(small, nullptr);
    small->SetTargetFrameRate(0);
    assets.Write("Sprites/Quarters.svg", kQuarters);
    AddCamera();
    Node* n = scene().CreateNode("Quarters");
    n->SetLocalScale({2, 2, 1});
    n->AddComponent<SpriteRenderer>()->sprite.Set("Sprites/Quarters");
    const auto file = assets.dir() / "small.png";
    small->Render(scene());
    auto first = Read(*small, file);
    ASSERT_TRUE(first && first->ok());
    EXPECT_EQ(small->SvgRasterisations(), 1u);
    // Growing by 6 % a frame to some 4 times the size: a new size bucket most frames, the largest
    // alone a good part of the budget.
    size_t peak = 0;
    for (int i = 0; i < 25; ++i) {
        n->SetLocalScale(n->localScale() * 1.06f);
        small->Render(scene());
        peak = std::max(peak, small->SpriteCache().bytes());
    }
    EXPECT_GE(small->SvgRasterisations(), 12u);
    EXPECT_LE(peak, kBudget);
    EXPECT_GT(peak, kBudget / 2);
    const uint64_t before = small->SvgRasterisations();
    n->SetLocalScale({2, 2, 1});
    small->Render(scene());
    EXPECT_EQ(small->SvgRasterisations(), before + 1) << "the first size was evicted, well before its age";
    auto again = Read(*small, file);
    ASSERT_TRUE(again && again->ok());
    EXPECT_EQ(FirstDifference(*first, *again), "");
}

// The real game at rest, on the start screen and in a level: after the motion settles nothing is
// presented, and the picture kept on screen is the one redrawing every frame gives.
TEST(SdlRest, TheStartScreenAndALevelAtRestPresentNothingAndLookAsRedrawn) {
    qd::testing::UseOffscreenDrivers();
    log::SetLevel(spdlog::level::err);
    auto resting = SdlPlatform::Create(SdlOptions{.sound = false, .keepLastFrame = true});
    auto full = RedrawingEveryFrame();
    ASSERT_TRUE(resting && full);
    FixedStepPlatform unpaced(*resting);
    std::optional<GameContext> context(std::in_place);  // the shipped assets, a new player
    GameLoop loop(*context, unpaced);
    Node* root = context->engine().Instantiate("Scenes/Main");
    ASSERT_NE(root, nullptr);
    auto* start = root->Find("GameStart")->GetComponent<GameStart>();
    for (int i = 0; i < 600 && !start->Finished(); ++i) loop.Frame();
    ASSERT_TRUE(start->Finished());
    const auto dir = std::filesystem::temp_directory_path() / ("qd-rest-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto atRest = [&](const char* where) {
        SCOPED_TRACE(where);
        for (int i = 0; i < 240; ++i) loop.Frame();  // 4 s for the motion to settle
        const uint64_t presented = resting->FramesPresented();
        for (int i = 0; i < 120; ++i) loop.Frame();
        EXPECT_EQ(resting->FramesPresented(), presented) << "something on this screen keeps moving";
        full->Render(context->engine().scene);
        auto kept = Read(*resting, dir / "kept.png");
        auto redrawn = Read(*full, dir / "redrawn.png");
        ASSERT_TRUE(kept && kept->ok() && redrawn && redrawn->ok());
        EXPECT_EQ(FirstDifference(*kept, *redrawn), "");
    };
    atRest("the start screen");
    GameManager::Instance().StartLevel(6);  // no guide on level 6
    for (int i = 0; i < 600 && UIManager::Instance().IsWindowShown<Panel_GameStart>(); ++i) loop.Frame();
    atRest("level 6");
    context.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qd
