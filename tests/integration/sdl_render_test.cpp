// The SDL renderer, checked on the pixels of the PNG it writes: sprites of known colours at known
// places (SVG and PNG, rotated, mirrored, sheared), canvases over the world, texts, bad pictures,
// and the SVG size cache.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "integration/sdl_fixture.h"

namespace qd {
namespace {

using qd::testing::Picture;
using qd::testing::SdlSceneTest;

constexpr const char* kRed =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="100" height="100" fill="#ff0000"/></svg>)";
// Red, blue over green, yellow: a turn by 180 degrees and a mirror image tell apart.
constexpr const char* kQuarters =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"><rect width="50" height="25" fill="#ff0000"/><rect x="50" width="50" height="25" fill="#0000ff"/><rect y="25" width="50" height="25" fill="#00ff00"/><rect x="50" y="25" width="50" height="25" fill="#ffff00"/></svg>)";

// Within a few steps of the colour: scaling filters soften edges, never centres.
::testing::AssertionResult Near(const Picture& p, int x, int y, Uint8 r, Uint8 g, Uint8 b) {
    const SDL_Color c = p.At(x, y);
    if (std::abs(c.r - r) <= 4 && std::abs(c.g - g) <= 4 && std::abs(c.b - b) <= 4)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): " << p.Hex(x, y);
}

SpriteRenderer* AddSprite(Scene& scene, const char* name, const char* sprite, Vec3 pos, Vec3 scale,
                          float rot = 0, Node* parent = nullptr) {
    Node* n = scene.CreateNode(name, parent);
    n->SetLocalPosition(pos);
    n->SetLocalScale(scale);
    n->SetLocalRotation(rot);
    auto* s = n->AddComponent<SpriteRenderer>();
    s->sprite.Set(sprite);
    return s;
}

TEST_F(SdlSceneTest, SpritesLandWhereTheCameraPutsThem) {
    assets.Write("Sprites/Red.svg", kRed);
    assets.Write("Sprites/Quarters.svg", kQuarters);
    {
        SDL_Surface* green = SDL_CreateRGBSurfaceWithFormat(0, 20, 20, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(green, nullptr, SDL_MapRGBA(green->format, 0, 255, 0, 255));
        std::filesystem::create_directories(assets.dir() / "Sprites");
        ASSERT_EQ(IMG_SavePNG(green, (assets.dir() / "Sprites/Green.png").string().c_str()), 0);
        SDL_FreeSurface(green);
    }
    AddCamera(Color::Black());
    // 2 x 2 units (100 px) centred at world (2, 3): screen (370, 330).
    AddSprite(scene(), "Red", "Sprites/Red", {2, 3, 0}, {2, 2, 1});
    // Turned 45 degrees about (-3, 3), screen (120, 330): a diamond reaching 70 px along the axes.
    AddSprite(scene(), "Turned", "Sprites/Red", {-3, 3, 0}, {2, 2, 1}, 45);
    // As drawn at screen (120, 630); mirrored by a negative scale at (420, 630) and by flipX at
    // (420, 830); upside down by flipY at (270, 730).
    AddSprite(scene(), "Quarters", "Sprites/Quarters", {-3, -3, 0}, {2, 2, 1});
    AddSprite(scene(), "Mirrored", "Sprites/Quarters", {3, -3, 0}, {-2, 2, 1});
    AddSprite(scene(), "Flipped", "Sprites/Quarters", {3, -7, 0}, {2, 2, 1})->flipX = true;
    AddSprite(scene(), "Upside down", "Sprites/Quarters", {0, -5, 0}, {2, 2, 1})->flipY = true;
    // A PNG of 20 px scaled to one unit at (-3, -7): screen (120, 830).
    AddSprite(scene(), "Green", "Sprites/Green", {-3, -7, 0}, {5, 5, 1});
    // A turned square under a parent stretched 2:1, so a rhombus 141 x 71 px at screen (420, 180).
    Node* squash = scene().CreateNode("Squash");
    squash->SetLocalPosition({3, 6, 0});
    squash->SetLocalScale({2, 1, 1});
    AddSprite(scene(), "Sheared", "Sprites/Red", {0, 0, 0}, {1, 1, 1}, 45, squash);

    auto shot = Shot();
    ASSERT_TRUE(shot && shot->ok());
    EXPECT_EQ(shot->width(), 540);
    EXPECT_EQ(shot->height(), 960);

    EXPECT_TRUE(Near(*shot, 370, 330, 255, 0, 0));
    EXPECT_TRUE(Near(*shot, 370 + 45, 330 - 45, 255, 0, 0));
    EXPECT_TRUE(Near(*shot, 370 + 55, 330, 0, 0, 0));
    EXPECT_TRUE(Near(*shot, 370, 330 + 55, 0, 0, 0));

    EXPECT_TRUE(Near(*shot, 120 + 65, 330, 255, 0, 0));
    EXPECT_TRUE(Near(*shot, 120, 330 - 65, 255, 0, 0));
    EXPECT_TRUE(Near(*shot, 120 + 42, 330 - 42, 0, 0, 0));

    struct Quarter {
        int x, y;  // the sprite's centre on screen
        const char* topLeft;
        const char* topRight;
        const char* bottomLeft;
        const char* bottomRight;
    };
    for (const Quarter& q : {Quarter{120, 630, "#ff0000", "#0000ff", "#00ff00", "#ffff00"},
                             Quarter{420, 630, "#0000ff", "#ff0000", "#ffff00", "#00ff00"},
                             Quarter{420, 830, "#0000ff", "#ff0000", "#ffff00", "#00ff00"},
                             Quarter{270, 730, "#00ff00", "#ffff00", "#ff0000", "#0000ff"}}) {
        EXPECT_EQ(shot->Hex(q.x - 25, q.y - 12), q.topLeft) << q.x << "," << q.y;
        EXPECT_EQ(shot->Hex(q.x + 25, q.y - 12), q.topRight) << q.x << "," << q.y;
        EXPECT_EQ(shot->Hex(q.x - 25, q.y + 12), q.bottomLeft) << q.x << "," << q.y;
        EXPECT_EQ(shot->Hex(q.x + 25, q.y + 12), q.bottomRight) << q.x << "," << q.y;
    }

    EXPECT_TRUE(Near(*shot, 120, 830, 0, 255, 0));
    EXPECT_TRUE(Near(*shot, 120 + 30, 830, 0, 0, 0));

    EXPECT_TRUE(Near(*shot, 420 + 60, 180, 255, 0, 0));
    EXPECT_TRUE(Near(*shot, 420, 180 + 28, 255, 0, 0));
    EXPECT_TRUE(Near(*shot, 420 + 40, 180 - 22, 0, 0, 0));
    EXPECT_TRUE(Near(*shot, 420, 180 + 42, 0, 0, 0));
}

TEST_F(SdlSceneTest, DrawingOrderThenCanvasesOnTop) {
    assets.Write("Sprites/Red.svg", kRed);
    assets.Write(
        "Sprites/Blue.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="100" height="100" fill="#0000ff"/></svg>)");
    AddCamera(Color::Black());
    // The blue square is later in the hierarchy but has a lower order: red is drawn over it.
    AddSprite(scene(), "Red", "Sprites/Red", {0, 0, 0}, {2, 2, 1})->sortingOrder = 3;
    AddSprite(scene(), "Blue", "Sprites/Blue", {1, 0, 0}, {2, 2, 1})->sortingOrder = 1;
    // A root canvas (one canvas unit per pixel without a scaler) with a half-transparent green
    // rectangle of 40 x 40 units at (+30, 0) from the screen centre.
    Node* canvas = scene().CreateNode("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    Node* box = scene().CreateNode("Box", canvas);
    auto* rt = box->AddComponent<RectTransform>();
    rt->sizeDelta = {40, 40};
    rt->anchoredPosition = {30, 0};
    box->AddComponent<Image>()->color = {0, 1, 0, 0.5f};

    auto shot = Shot();
    ASSERT_TRUE(shot && shot->ok());
    EXPECT_TRUE(Near(*shot, 270 - 20, 480 + 30, 255, 0, 0));  // red over blue
    EXPECT_TRUE(Near(*shot, 270 + 70, 480, 0, 0, 255));       // blue beyond red
    const SDL_Color mixed = shot->At(270 + 30, 480);          // half green over red
    EXPECT_NEAR(mixed.r, 128, 6) << shot->Hex(300, 480);
    EXPECT_NEAR(mixed.g, 128, 6) << shot->Hex(300, 480);
    EXPECT_TRUE(Near(*shot, 270 + 30, 480 + 25, 255, 0, 0));
}

TEST_F(SdlSceneTest, TextsDrawInTheirColourAndFallBackToTheDefaultFont) {
    assets.CopyShipped("Fonts/NotoSansCJKsc-Regular.otf", "Fonts/NotoSansCJKsc-Regular.otf");
    AddCamera(Color::Black());
    Node* n = scene().CreateNode("Label");
    n->SetLocalPosition({0, -4, 0});
    auto* t = n->AddComponent<Text>();
    t->text = "HHH";
    t->fontSize = 200;  // 2 units, 100 px per em
    t->color = {1, 1, 0, 1};
    t->font = "Fonts/NotHere";

    log::Capture capture;
    auto shot = Shot();
    ASSERT_TRUE(shot && shot->ok());
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_NE(capture.Errors()[0].find("Fonts/NotHere"), std::string::npos);
    // The text is centred on (270, 680); count its yellow pixels there and anywhere else.
    int inside = 0, outside = 0;
    for (int y = 0; y < shot->height(); y += 2)
        for (int x = 0; x < shot->width(); x += 2) {
            const SDL_Color c = shot->At(x, y);
            if (c.r < 200 || c.g < 200 || c.b > 60) continue;
            (std::abs(x - 270) < 120 && std::abs(y - 680) < 60 ? inside : outside)++;
        }
    EXPECT_GT(inside, 400);
    EXPECT_EQ(outside, 0);
    Shot();
    EXPECT_EQ(capture.Errors().size(), 1u) << "reported once";
}

TEST_F(SdlSceneTest, APictureGoneFromDiskIsReportedOnceWithItsReasonAndTheRestIsDrawn) {
    // Two sizes of a picture whose file went away after its size was read, and a good picture,
    // all new in one frame: they are rasterised together, off this thread.
    assets.Write("Sprites/Red.svg", kRed);
    assets.Write("Sprites/Gone.svg", kRed);
    ASSERT_NE(context->engine().assets.Sprite("Sprites/Gone"), nullptr);
    std::filesystem::remove(assets.dir() / "Sprites/Gone.svg");
    AddCamera(Color::Black());
    AddSprite(scene(), "Red", "Sprites/Red", {2, 3, 0}, {2, 2, 1});
    AddSprite(scene(), "Gone small", "Sprites/Gone", {-3, 3, 0}, {2, 2, 1});
    AddSprite(scene(), "Gone large", "Sprites/Gone", {-3, -3, 0}, {4, 4, 1});
    log::Capture capture;
    auto shot = Shot();
    ASSERT_TRUE(shot && shot->ok());
    EXPECT_TRUE(Near(*shot, 370, 330, 255, 0, 0));
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_NE(capture.Errors()[0].find("Sprites/Gone"), std::string::npos) << capture.Errors()[0];
    EXPECT_NE(capture.Errors()[0].find("Gone.svg"), std::string::npos)
        << "the reason is the worker's, naming the file it could not open: " << capture.Errors()[0];
    Shot();
    EXPECT_EQ(capture.Errors().size(), 1u) << "reported once";
}

TEST_F(SdlSceneTest, AnOutlinedTextHasItsOutlineAroundTheGlyphs) {
    assets.CopyShipped("Fonts/NotoSansCJKsc-Regular.otf", "Fonts/NotoSansCJKsc-Regular.otf");
    AddCamera(Color::Black());
    Node* n = scene().CreateNode("Label");
    auto* t = n->AddComponent<Text>();
    t->text = "I";
    t->fontSize = 400;  // 200 px per em: a bar some 30 px wide
    t->color = Color::White();
    t->outlineColor = {1, 0, 0, 1};
    t->outlineWidth = 16;  // 8 px
    auto shot = Shot();
    ASSERT_TRUE(shot && shot->ok());
    // Along the middle row: white in the bar, red on both sides of it, black beyond.
    int first = -1, last = -1, firstRed = -1, lastRed = -1;
    for (int x = 0; x < shot->width(); ++x) {
        const SDL_Color c = shot->At(x, 480);
        if (c.r > 230 && c.g > 230 && c.b > 230) (first < 0 ? first : last) = x;
        if (c.r > 230 && c.g < 30 && c.b < 30) (firstRed < 0 ? firstRed : lastRed) = x;
    }
    ASSERT_GE(first, 0);
    ASSERT_GE(firstRed, 0);
    EXPECT_LT(firstRed, first);
    EXPECT_GT(lastRed, last);
    EXPECT_NEAR(first - firstRed, 8, 3);
    EXPECT_NEAR(lastRed - last, 8, 3);
}

TEST_F(SdlSceneTest, BadPicturesDrawNothingAndAreReportedOnce) {
    assets.Write("Sprites/Red.svg", kRed);
    // A PNG whose header reads but whose data is junk, and an SVG that is no SVG.
    assets.Write("Sprites/Broken.png",
                 std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10", 24) + "junk");
    assets.Write("Sprites/Junk.svg", "<svg width=\"10\" height=\"10\"");
    AddCamera(Color::Black());
    AddSprite(scene(), "Broken", "Sprites/Broken", {0, 0, 0}, {50, 50, 1});
    AddSprite(scene(), "Junk", "Sprites/Junk", {0, 4, 0}, {10, 10, 1});
    AddSprite(scene(), "Missing", "Sprites/Missing", {0, -4, 0}, {1, 1, 1});
    AddSprite(scene(), "Red", "Sprites/Red", {3, 0, 0}, {1, 1, 1});

    log::Capture capture;
    auto shot = Shot();
    Shot();
    ASSERT_TRUE(shot && shot->ok());
    EXPECT_TRUE(Near(*shot, 270, 480, 0, 0, 0));
    EXPECT_TRUE(Near(*shot, 270 + 150, 480, 255, 0, 0)) << "the rest still draws";
    const auto errors = capture.Errors();
    EXPECT_EQ(errors.size(), 3u);
    for (const char* name : {"Sprites/Broken", "Sprites/Junk", "Sprites/Missing"})
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                [&](const std::string& e) { return e.find(name) != std::string::npos; }),
                  1)
            << name;
}

TEST_F(SdlSceneTest, SvgsAreRasterisedOncePerSizeAndUnusedSizesFreed) {
    assets.Write("Sprites/Red.svg", kRed);
    AddCamera();
    SpriteRenderer* s = AddSprite(scene(), "Red", "Sprites/Red", {0, 0, 0}, {2, 2, 1});
    for (int i = 0; i < 10; ++i) loop->Frame();
    EXPECT_EQ(platform->SvgRasterisations(), 1u);
    // Growing by 1 % a frame for 60 frames crosses a handful of size buckets, not sixty.
    for (int i = 0; i < 60; ++i) {
        s->node()->SetLocalScale(s->node()->localScale() * 1.01f);
        loop->Frame();
    }
    EXPECT_GE(platform->SvgRasterisations(), 4u);
    EXPECT_LE(platform->SvgRasterisations(), 10u);
    const auto before = platform->SvgRasterisations();
    s->node()->SetLocalScale({2, 2, 1});
    loop->Frame();
    EXPECT_EQ(platform->SvgRasterisations(), before) << "the first size is still cached";
    for (int i = 0; i < 200; ++i) loop->Frame();
    s->node()->SetLocalScale(s->node()->localScale() * 1.8f);
    loop->Frame();
    EXPECT_EQ(platform->SvgRasterisations(), before + 1) << "a size unused for long was freed";
}

}  // namespace
}  // namespace qd
