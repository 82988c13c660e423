// The window framework: creation, show and hide with their hooks and lock, depth per layer,
// masks, the top window and the back key.
#include "framework/ui/ui_manager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/log.h"
#include "engine/prefab.h"
#include "platform/headless/headless_audio.h"
#include "support/harness.h"

namespace qd {
namespace {

std::vector<std::string>* g_log = nullptr;
void Note(const std::string& s) {
    if (g_log) g_log->push_back(s);
}

// The derived window passes itself as Self, so the hooks read its kName, kType and kMask without
// virtual calls. A new test window needs just those constants and kResPath.
template <class Self>
struct TestWindow : BaseWindow {
    const char* TypeName() const override { return Self::kName; }
    // Returns a fresh default window: level and hideFromBeforeShow do not carry over to a clone.
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Self>(); }
    // Layer and mask are handed over here, ahead of OnInit; the first test pins that order.
    void OnInitProperty(UIWindowProperty& p) override {
        p.windowType = Self::kType;
        p.bgMaskMode = Self::kMask;
        Note(std::string(Self::kName) + ".OnInitProperty");
    }
    void OnInit() override { Note(std::string(Self::kName) + ".OnInit"); }
    void OnInitEnd() override { Note(std::string(Self::kName) + ".OnInitEnd"); }
    void OnBeforeShow(const UIWindowContextData* d) override {
        Note(std::string(Self::kName) + ".OnBeforeShow");
        // A null bag, or one without an int under "level", leaves the old value. The hook does not
        // run on a repeated show, which is why a bag with 9 cannot replace the 7 of the first.
        if (d)
            if (auto v = d->GetAs<int>("level")) level = *v;
        // Tries to hide the window from within its own show, to exercise the manager's lock.
        if (hideFromBeforeShow) UIManager::Instance().HideWindow<Self>();
    }
    void OnShow(const UIWindowContextData*) override {
        // Logging the node's state inside the hook pins when activation happens: the node must
        // already be active here, and must still be active in OnHide.
        Note(std::string(Self::kName) + ".OnShow active=" + (node()->activeSelf() ? "1" : "0"));
    }
    void OnAfterShow(const UIWindowContextData*) override { Note(std::string(Self::kName) + ".OnAfterShow"); }
    void OnBeforeHide(const UIWindowContextData*) override {
        Note(std::string(Self::kName) + ".OnBeforeHide");
    }
    void OnHide(const UIWindowContextData*) override {
        Note(std::string(Self::kName) + ".OnHide active=" + (node()->activeSelf() ? "1" : "0"));
    }
    void OnAfterHide(const UIWindowContextData*) override { Note(std::string(Self::kName) + ".OnAfterHide"); }
    void OnClickCollider(Node* b) override { Note(std::string(Self::kName) + ".click " + b->name); }
    void OnClickBgMask() override { Note(std::string(Self::kName) + ".mask"); }
    void OnAndroidBackDown() override { Note(std::string(Self::kName) + ".back"); }
    int level = 0;
    bool hideFromBeforeShow = false;
};

// Shares its layer and mask mode with Panel_PopUp, so the two can be stacked to check depths
// within one layer.
struct Panel_Coin : TestWindow<Panel_Coin> {
    static constexpr const char* kName = "Panel_Coin";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Coin/Panel_Coin";
    static constexpr UIWindowType kType = UIWindowType::Popup;
    static constexpr UIWindowBgMaskMode kMask = UIWindowBgMaskMode::Black;
};
struct Panel_PopUp : TestWindow<Panel_PopUp> {
    static constexpr const char* kName = "Panel_PopUp";
    static constexpr const char* kResPath = "UIPrefabs/Panel_PopUp/Panel_PopUp";
    static constexpr UIWindowType kType = UIWindowType::Popup;
    static constexpr UIWindowBgMaskMode kMask = UIWindowBgMaskMode::Black;
};
// Same layer as the coin window but with the Normal mask, which stays fully transparent and still
// catches touches.
struct Panel_Skin : TestWindow<Panel_Skin> {
    static constexpr const char* kName = "Panel_Skin";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Skin/Panel_Skin";
    static constexpr UIWindowType kType = UIWindowType::Popup;
    static constexpr UIWindowBgMaskMode kMask = UIWindowBgMaskMode::Normal;
};
struct Panel_Start : TestWindow<Panel_Start> {
    static constexpr const char* kName = "Panel_Start";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Start/Panel_Start";
    static constexpr UIWindowType kType = UIWindowType::Normal2;
    static constexpr UIWindowBgMaskMode kMask = UIWindowBgMaskMode::None;
};
// No layout is ever written for this path, so creating the window has to fail.
struct Panel_Missing : TestWindow<Panel_Missing> {
    static constexpr const char* kName = "Panel_Missing";
    static constexpr const char* kResPath = "UIPrefabs/Nowhere/Nowhere";
    static constexpr UIWindowType kType = UIWindowType::Normal;
    static constexpr UIWindowBgMaskMode kMask = UIWindowBgMaskMode::None;
};

// A window layout: a full-screen canvas with a button in the middle and a second canvas above it.
std::string Layout(const std::string& name) {
    // The name is spliced between two raw strings. The root canvas has order 0 and "Top" has 5;
    // the gap lets the depth test see that orders are renumbered rather than merely shifted.
    return R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform", "fill": true},
        {"type": "Canvas", "overrideSorting": true, "sortingOrder": 0}],
      "children": [
        {"name": "OkBtn", "components": [{"type": "RectTransform", "sizeDelta": [300, 120]},
                                          {"type": "Image"}, {"type": "Button"}]},
        {"name": "Hidden", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
        {"name": "Top", "components": [{"type": "RectTransform", "fill": true},
                                        {"type": "Canvas", "overrideSorting": true, "sortingOrder": 5}]}
      ]})";
}

class WindowsTest : public ::testing::Test {
protected:
    // The root layout and the tap sound come from the real assets, while the window layouts are
    // synthetic. g_log is set last, so nothing that happens during start-up lands in the log.
    void SetUp() override {
        std::ifstream root(std::string(QUADRILLE_SOURCE_ASSETS) + "/UIPrefabs/UI Root.json");
        dir.Write("UIPrefabs/UI Root.json", std::string(std::istreambuf_iterator<char>(root), {}));
        std::filesystem::create_directories(dir.path() / "Sounds");
        std::filesystem::copy_file(std::string(QUADRILLE_SOURCE_ASSETS) + "/Sounds/ButtonTap.ogg",
                                   dir.path() / "Sounds/ButtonTap.ogg");
        // Panel_Missing and Panel_Named are left out on purpose: one must fail to load, and the
        // other gets its file inside its own test.
        for (const char* w : {"Panel_Coin", "Panel_PopUp", "Panel_Skin", "Panel_Start"})
            dir.Write(std::string("UIPrefabs/") + w + "/" + w + ".json", Layout(w));
        h = std::make_unique<test::Harness>(ContextOptions{.assets = dir.path()});
        h->AddMainCamera();
        g_log = &log;
    }
    // Members are destroyed in reverse order, so log dies before the harness. Clearing the pointer
    // first keeps a hook that runs during the harness's destruction from writing into a dead
    // vector.
    void TearDown() override { g_log = nullptr; }
    UIManager& ui() { return UIManager::Instance(); }
    // Press and release go into separate frames, so the press is handled before the release
    // arrives.
    void Tap(Vec2 p) {
        h->engine().input.PushDown(p);
        h->Step();
        h->engine().input.PushUp(p);
        h->Step();
    }
    // Reads the window's root canvas and needs one to be there, which Layout() guarantees.
    static int Depth(BaseWindow* w) { return w->node()->GetComponent<Canvas>()->sortingOrder; }

    // Declared before the harness so that the folder outlives the engine that reads from it.
    test::TempDir dir;
    std::unique_ptr<test::Harness> h;
    std::vector<std::string> log;
};

TEST_F(WindowsTest, HooksRunInOrderAndASecondShowChangesNothing) {
    UIWindowContextData first;
    first.Set("level", 7);
    // Creation and showing both finish inside this call: the log is complete without a single
    // frame step.
    auto* coin = ui().ShowWindow<Panel_Coin>(&first);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"Panel_Coin.OnInitProperty", "Panel_Coin.OnInit",
                                             "Panel_Coin.OnInitEnd", "Panel_Coin.OnBeforeShow",
                                             "Panel_Coin.OnShow active=1", "Panel_Coin.OnAfterShow"}));
    UIWindowContextData second;
    second.Set("level", 9);
    log.clear();
    // The second show returns the same instance, and the empty log proves that no hook ran, not
    // even OnBeforeShow.
    EXPECT_EQ(ui().ShowWindow<Panel_Coin>(&second), coin);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(coin->level, 7) << "the first bag stays in effect";
    EXPECT_TRUE(ui().IsWindowShown<Panel_Coin>());
    EXPECT_EQ(coin->node()->parent()->name, "PopupRoot");

    ui().HideWindow<Panel_Coin>();
    // "active=1" in OnHide means the node is switched off only after that hook, so a window can
    // still work with its active node there.
    EXPECT_EQ(log, (std::vector<std::string>{"Panel_Coin.OnBeforeHide", "Panel_Coin.OnHide active=1",
                                             "Panel_Coin.OnAfterHide"}));
    EXPECT_FALSE(coin->node()->activeSelf());
    EXPECT_FALSE(coin->IsShown());
    EXPECT_FALSE(ui().IsWindowShown<Panel_Coin>());
    EXPECT_EQ(ui().GetWindow<Panel_Coin>(), coin) << "a hidden window is kept";
    log.clear();
    ui().HideWindow<Panel_Coin>();
    EXPECT_TRUE(log.empty()) << "hiding a hidden window does nothing";
}

TEST_F(WindowsTest, APopupOverAPopupGoesOneAboveTheLayersHighestCanvasAndTakesTheBackKey) {
    auto* coin = ui().ShowWindow<Panel_Coin>();
    // An empty popup layer starts at 300.
    EXPECT_EQ(Depth(coin), 300);
    EXPECT_EQ(coin->MinPanelDepth(), 300);
    // The layout's order 5 becomes 301: the window's canvases are numbered consecutively from its
    // base, keeping their relative order.
    EXPECT_EQ(coin->node()->Find("Top")->GetComponent<Canvas>()->sortingOrder, 301);
    auto* pop = ui().ShowWindow<Panel_PopUp>();
    // The highest canvas in the layer is the coin window's "Top" at 301, so the next popup starts
    // at 301 + 1 = 302. Counting root canvases alone would give 301 and tie with "Top".
    EXPECT_EQ(Depth(pop), 302);
    EXPECT_EQ(ui().GetTopWindow(), pop);
    log.clear();
    h->engine().input.PushBack();
    h->Step();
    // The exact comparison also proves that the coin window underneath did not receive the key.
    EXPECT_EQ(log, (std::vector<std::string>{"Panel_PopUp.back"}));
    ui().HideWindow<Panel_PopUp>();
    EXPECT_EQ(ui().GetTopWindow(), coin);
}

TEST_F(WindowsTest, AnEmptyNormal2LayerStartsAt200AndPreloadLeavesTheWindowHidden) {
    ui().PreLoadWindow<Panel_Start>();
    auto* start = ui().GetWindow<Panel_Start>();
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->node()->activeSelf());
    EXPECT_FALSE(ui().IsWindowShown<Panel_Start>());
    EXPECT_EQ(Depth(start), 200);
    ui().ShowWindow<Panel_Start>();
    // Preloading already gave the root canvas 200. If the window's own canvases counted, with
    // "Top" at 201, this show would push it to 202, and each later show would climb further.
    EXPECT_EQ(Depth(start), 200) << "a hidden window's own canvases do not count";
}

TEST_F(WindowsTest, HideFromInsideOnBeforeShowIsIgnored) {
    // The window has to exist before its flag can be set, and preloading creates it without
    // running the show.
    ui().PreLoadWindow<Panel_Coin>();
    ui().GetWindow<Panel_Coin>()->hideFromBeforeShow = true;
    log.clear();
    ui().ShowWindow<Panel_Coin>();
    EXPECT_TRUE(ui().IsWindowShown<Panel_Coin>());
    // Both checks matter: the window ends up shown, and the ignored hide did not run even its
    // first hook.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Panel_Coin.OnBeforeHide"), 0);
}

TEST_F(WindowsTest, ButtonsClickThroughTheWindowAndMasksBlockTheWindowsBelow) {
    auto* start = ui().ShowWindow<Panel_Start>();
    ASSERT_NE(start, nullptr);
    // The middle of a 1080 by 1920 screen, where the 300 by 120 button covers x from 390 to 690
    // and y from 900 to 1020.
    Tap({540, 960});
    // The log still holds the hooks of the show, so only the last entry is compared.
    EXPECT_EQ(log.back(), "Panel_Start.click OkBtn");
    auto* audio = dynamic_cast<HeadlessAudio*>(h->platform().audio());
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->PlayedClips(), (std::vector<std::string>{"ButtonTap"}))
        << "every click plays the tap sound";

    // The skin window has an invisible mask: a touch beside its button reaches the mask, not the
    // start screen below.
    auto* skin = ui().ShowWindow<Panel_Skin>();
    ASSERT_TRUE(skin->HasColliderBg());
    Node* mask = skin->BgMaskObj();
    EXPECT_EQ(mask->name, "_WindowBg");
    // As the first child, the mask lies behind the window's own content, so the button still wins
    // a tap in the centre.
    EXPECT_EQ(mask->SiblingIndex(), 0);
    // Alpha 0 hides the mask without switching off its touch handling, which the next tap relies
    // on.
    EXPECT_FLOAT_EQ(skin->BgAlphaObj()->color.a, 0.0f);
    log.clear();
    // Far outside the button's rectangle, so nothing but the mask can take it.
    Tap({100, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"Panel_Skin.mask"}));
    log.clear();
    Tap({540, 960});
    // The start window has a button at the same spot; a single entry shows that the touch did not
    // fall through to it.
    EXPECT_EQ(log, (std::vector<std::string>{"Panel_Skin.click OkBtn"}));
    // Black masks carry the window's mask alpha.
    auto* coin = ui().ShowWindow<Panel_Coin>();
    EXPECT_FLOAT_EQ(coin->BgAlphaObj()->color.a, 0.6f);
    // Mask mode None creates no touch-catching background at all.
    EXPECT_FALSE(start->HasColliderBg());
}

TEST_F(WindowsTest, AMissingWindowResourceIsLoggedAndShowReturnsNone) {
    // Must exist before the show, because it collects the messages logged from here on.
    log::Capture capture;
    EXPECT_EQ(ui().ShowWindow<Panel_Missing>(), nullptr);
    EXPECT_TRUE(capture.Contains("CreateWindow() failed! window ="));
    EXPECT_TRUE(capture.Contains("UIPrefabs/Nowhere/Nowhere"));
    EXPECT_FALSE(ui().IsWindowShown<Panel_Missing>());
}

// A window known only by its layout, as the layers below the screens know one.
struct Panel_Named : TestWindow<Panel_Named> {
    static constexpr const char* kName = "Panel_Named";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Named/Panel_Named";
    static constexpr UIWindowType kType = UIWindowType::Normal;
    static constexpr UIWindowBgMaskMode kMask = UIWindowBgMaskMode::None;
};

TEST_F(WindowsTest, ALayoutPathReachesTheWindowItsClassShows) {
    auto* coin = ui().ShowWindow<Panel_Coin>();
    ASSERT_NE(coin, nullptr);
    // The path overload and the class overload look up the same window, so mixing them never makes
    // a second copy.
    EXPECT_EQ(ui().ShowWindow(Panel_Coin::kResPath), coin) << "already shown: the same window";
    ui().HideWindow(Panel_Coin::kResPath, false);
    EXPECT_FALSE(ui().IsWindowShown<Panel_Coin>());
    EXPECT_EQ(ui().ShowWindow(Panel_Coin::kResPath), coin) << "made once, shown again";
    EXPECT_TRUE(ui().IsWindowShown<Panel_Coin>());

    // Not made yet: the path makes it with the window class that its layout names.
    RegisterComponentType<Panel_Named>("Panel_Named");
    std::string named = Layout("Panel_Named");
    // find() returns the first canvas entry, which is the root's, as "Top" comes later in the
    // text. The window class therefore ends up on the root node, ahead of its canvas.
    named.insert(named.find(R"({"type": "Canvas")"), R"({"type": "Panel_Named"}, )");
    // Has to be on disk before the show below, which loads the layout by its path.
    dir.Write("UIPrefabs/Panel_Named/Panel_Named.json", named);
    BaseWindow* byPath = ui().ShowWindow(Panel_Named::kResPath);
    ASSERT_NE(byPath, nullptr);
    EXPECT_STREQ(byPath->TypeName(), "Panel_Named");
    EXPECT_TRUE(ui().IsWindowShown<Panel_Named>());
    // A window made by path is also found by class, so the typed call returns it instead of
    // building another.
    EXPECT_EQ(ui().ShowWindow<Panel_Named>(), byPath);
}

TEST_F(WindowsTest, ALayoutThatNamesNoWindowClassIsLoggedAndLeavesNothing) {
    log::Capture capture;
    // The plain layout holds no window component, so the path alone gives the manager no class to
    // create.
    EXPECT_EQ(ui().ShowWindow(Panel_Skin::kResPath), nullptr);
    EXPECT_TRUE(capture.Contains("names no window class"));
    EXPECT_FALSE(ui().IsWindowShown<Panel_Skin>());
    // Lets a frame pass so that the removal of the rejected copy is complete before the lookup.
    h->Step();
    EXPECT_EQ(h->scene().root().Find("Panel_Skin(Clone)"), nullptr) << "the copy of the layout is gone";
    // The typed call brings the class with it, so the same layout works, and the earlier failure
    // has not blocked the path.
    EXPECT_NE(ui().ShowWindow<Panel_Skin>(), nullptr) << "the class still makes its window";
}

TEST(UIWindowContextData, MissingAndEmptyKeysReadAsNone) {
    UIWindowContextData bag;
    EXPECT_FALSE(bag.Get("x").has_value());
    // Setting under an empty key is ignored rather than stored.
    bag.Set("", 5);
    EXPECT_FALSE(bag.ContainsKey(""));
    bag.Set("type", std::string("coin"));
    // Replaces both value and type: afterwards the key reads as the int 3, and asking for a string
    // gives nullopt instead of a conversion.
    bag.Set("type", 3);
    EXPECT_TRUE(bag.ContainsKey("type"));
    EXPECT_EQ(bag.GetAs<int>("type"), 3);
    EXPECT_EQ(bag.GetAs<std::string>("type"), std::nullopt);
}

}  // namespace
}  // namespace qd
