// The still layer against every call made one by one, frame by frame: the case both the
// integration tests (software renderer) and the frame allocation tests (GL, whose driver's leaks
// that binary bears with) instantiate.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "context/context.h"
#include "game/game_loop.h"
#include "integration/sdl_fixture.h"
#include "platform/sdl/sdl_platform.h"

namespace qd::still_layer {

inline std::string Svg(const char* fill) {
    return std::string(
               R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="100" height="100" fill=")") +
           fill + R"("/></svg>)";
}
inline constexpr const char* kQuarters =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"><rect width="50" height="25" fill="#ff0000"/><rect x="50" width="50" height="25" fill="#0000ff"/><rect y="25" width="50" height="25" fill="#00ff00"/><rect x="50" y="25" width="50" height="25" fill="#ffff00"/></svg>)";

// The first pixel where two pictures differ, or "" when they are the same.
inline std::string FirstDifference(const qd::testing::Picture& a, const qd::testing::Picture& b) {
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

inline std::unique_ptr<qd::testing::Picture> Read(SdlPlatform& p, const std::filesystem::path& file) {
    if (!p.SaveScreenshot(file)) return nullptr;
    return std::make_unique<qd::testing::Picture>(file);
}

}  // namespace qd::still_layer

namespace qd {

// What moves is drawn over the still layer, yet the picture is the one the calls draw one by one:
// a piece that slides under a see-through sprite drawn after it, past a turned one, over a text
// and in and out of a clip, in every frame of its way; on the software renderer and through GL.
class StillLayer : public ::testing::TestWithParam<SdlRendering> {
protected:
    void SetUp() override {
        qd::testing::UseOffscreenDrivers();
        auto make = [&](bool layer) {
            return SdlPlatform::Create(SdlOptions{.sound = false,
                                                  .keepLastFrame = true,
                                                  .rendering = GetParam(),
                                                  .redrawUnchanged = !layer,
                                                  .stillLayer = layer});
        };
        platform = make(true);
        direct = make(false);
        ASSERT_TRUE(platform && direct);
        if (GetParam() == SdlRendering::Accelerated && platform->RendererName() == "software")
            GTEST_SKIP() << "no accelerated renderer here";
        platform->SetTargetFrameRate(0);
        context.emplace(ContextOptions{.assets = assets.dir()});
        loop.emplace(*context, *platform);
    }
    Scene& scene() { return context->engine().scene; }

    qd::testing::TempAssets assets;
    std::unique_ptr<SdlPlatform> platform, direct;
    std::optional<GameContext> context;
    std::optional<GameLoop> loop;
};

TEST_P(StillLayer, ChangesNoPixel) {
    assets.Write("Sprites/Back.svg", still_layer::Svg("#336699"));
    assets.Write(
        "Sprites/Glass.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect x="5" y="5" width="90" )"
        R"(height="90" rx="20" fill="#ffcc00" fill-opacity="0.55"/></svg>)");
    assets.Write("Sprites/Quarters.svg", still_layer::kQuarters);
    assets.CopyShipped("Fonts/NotoSansCJKsc-Regular.otf", "Fonts/NotoSansCJKsc-Regular.otf");
    Node* camera = scene().CreateNode("Main Camera");
    camera->SetLocalPosition({0, 0, -10});
    camera->AddComponent<Camera>()->orthographicSize = 9.6f;
    auto sprite = [&](const char* name, const char* picture, Vec3 pos, Vec3 scale, float turn, int order) {
        Node* n = scene().CreateNode(name);
        n->SetLocalPosition(pos);
        n->SetLocalScale(scale);
        n->SetLocalRotation(turn);
        auto* s = n->AddComponent<SpriteRenderer>();
        s->sprite.Set(picture);
        s->sortingOrder = order;
        return s;
    };
    sprite("Back", "Sprites/Back", {0, 0, 0}, {10.8f, 19.2f, 1}, 0, 0);
    SpriteRenderer* piece = sprite("Piece", "Sprites/Quarters", {-4, 2, 0}, {2, 2, 1}, 0, 1);
    for (int i = 0; i < 4; ++i)
        sprite("Glass", "Sprites/Glass", {-3.0f + 2 * i, 2, 0}, {1.6f, 1.6f, 1}, 0, 2);
    sprite("Turned", "Sprites/Quarters", {1, 4, 0}, {2, 2, 1}, 30, 3);
    Node* label = scene().CreateNode("Label");
    label->SetLocalPosition({0, 0.5f, 0});
    auto* text = label->AddComponent<Text>();
    text->text = "Quadrille";
    text->fontSize = 120;
    text->color = {1, 1, 1, 0.8f};
    Node* canvas = scene().CreateNode("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    Node* panel = scene().CreateNode("Panel", canvas);
    auto* panelRect = panel->AddComponent<RectTransform>();
    panelRect->sizeDelta = {300, 120};
    panelRect->anchoredPosition = {0, -400};
    panel->AddComponent<RectMask2D>();
    Node* bar = scene().CreateNode("Bar", panel);
    bar->AddComponent<RectTransform>()->sizeDelta = {200, 60};
    bar->AddComponent<Image>()->color = {0, 1, 0, 0.7f};

    const auto shown = assets.dir() / "shown.png", redrawn = assets.dir() / "redrawn.png";
    size_t framesLayered = 0;
    for (int f = 0; f < 24; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        // Along the row of glass, then down through the text, while the bar slides in its clip.
        if (f < 16)
            piece->node()->SetLocalPosition({-4.0f + 0.5f * f, 2, 0});
        else
            piece->node()->SetLocalPosition({4, 2.0f - 0.4f * (f - 16), 0});
        bar->GetComponent<RectTransform>()->anchoredPosition = {static_cast<float>(f % 8) * 24 - 90, 0};
        loop->Frame();
        direct->Render(scene());
        if (platform->StillLayerCalls() > 0) ++framesLayered;
        auto now = still_layer::Read(*platform, shown);
        auto again = still_layer::Read(*direct, redrawn);
        ASSERT_TRUE(now && now->ok() && again && again->ok());
        ASSERT_EQ(still_layer::FirstDifference(*now, *again), "");
    }
    EXPECT_GT(framesLayered, 18u);
    EXPECT_LT(platform->StillLayersDrawn(), 8u) << "the layer is kept while it holds";
    EXPECT_EQ(direct->StillLayersDrawn(), 0u);
}

}  // namespace qd
