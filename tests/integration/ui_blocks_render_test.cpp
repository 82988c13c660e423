// The list view's clipping and a layout row, on the pixels the SDL backend draws.
#include <gtest/gtest.h>

#include "engine/layout.h"
#include "framework/ui/page_list_view.h"
#include "integration/sdl_fixture.h"

namespace qd {
namespace {

using qd::testing::Picture;
using qd::testing::SdlSceneTest;

::testing::AssertionResult Near(const Picture& p, int x, int y, Uint8 r, Uint8 g, Uint8 b) {
    const SDL_Color c = p.At(x, y);
    if (std::abs(c.r - r) <= 4 && std::abs(c.g - g) <= 4 && std::abs(c.b - b) <= 4)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): " << p.Hex(x, y);
}

Node* Rect(Node* parent, const char* name, Vec2 size, Vec2 pos = {0, 0}) {
    Node* n = parent->AddChild(name);
    auto* r = n->AddComponent<RectTransform>();
    r->sizeDelta = size;
    r->anchoredPosition = pos;
    return n;
}

TEST_F(SdlSceneTest, AListViewShowsItsPagesOnlyInsideItsViewportAndARowCentresItsShownSlots) {
    AddCamera(Color::Black());
    // A root canvas without a scaler: one canvas unit per pixel of the 540 x 960 window.
    Node* canvas = scene().CreateNode("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();

    // The viewport: x 120..420, y 180..380 on screen. Pages are 100 taller than it.
    Node* sv = Rect(canvas, "SVRoot", {300, 200}, {0, 200});
    sv->AddComponent<RectMask2D>();
    sv->AddComponent<Image>()->color = Color::Clear();
    Node* page = Rect(sv, "Template", {0, 100});
    page->rect()->anchorMin = {0, 0};
    page->rect()->anchorMax = {0, 1};
    page->AddComponent<Image>();
    auto* view = sv->AddComponent<PageListView>();
    const Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    view->onGetItemByIndex = [&](int i, Node& item, bool) {
        item.GetComponent<Image>()->color = colours[i];
        return true;
    };
    view->SetItemCount(3);
    view->SetContentOffset(-150);  // half of page 0 (to x 270), then half of page 1

    // A row of three slots with the middle one hidden: two slots centred on x 270, 20 apart.
    Node* row = Rect(canvas, "Row", {500, 100}, {0, -200});
    const Color slots[] = {{1, 1, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) Rect(row, "Slot", {100, 100})->AddComponent<Image>()->color = slots[i];
    row->GetChild(1)->SetActive(false);
    row->AddComponent<HorizontalLayoutGroup>()->spacing = 20;

    auto shot = Shot();
    ASSERT_TRUE(shot && shot->ok());
    EXPECT_TRUE(Near(*shot, 200, 280, 255, 0, 0));
    EXPECT_TRUE(Near(*shot, 350, 280, 0, 255, 0));
    EXPECT_TRUE(Near(*shot, 122, 182, 255, 0, 0)) << "the viewport's corner";
    EXPECT_TRUE(Near(*shot, 117, 280, 0, 0, 0)) << "page 0 reaches past the viewport's left";
    EXPECT_TRUE(Near(*shot, 423, 280, 0, 0, 0)) << "page 1 reaches past its right";
    EXPECT_TRUE(Near(*shot, 200, 176, 0, 0, 0)) << "pages reach above it";
    EXPECT_TRUE(Near(*shot, 350, 384, 0, 0, 0)) << "and below it";

    EXPECT_TRUE(Near(*shot, 210, 680, 255, 255, 255));
    EXPECT_TRUE(Near(*shot, 330, 680, 255, 0, 255));
    EXPECT_TRUE(Near(*shot, 270, 680, 0, 0, 0)) << "the hidden slot leaves no hole";
    EXPECT_TRUE(Near(*shot, 150, 680, 0, 0, 0));
    EXPECT_TRUE(Near(*shot, 390, 680, 0, 0, 0));
}

}  // namespace
}  // namespace qd
