// The SDL backend's device side: pointer and touch input, the back key, lifecycle events through
// the game loop, sound through SDL_mixer's dummy driver, links, locale and the data folder.
#include "platform/sdl/sdl_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/log.h"
#include "framework/resources/sound_manager.h"
#include "integration/sdl_fixture.h"
#include "platform/sdl/sdl_audio.h"

namespace qd {
namespace {

using qd::testing::UseOffscreenDrivers;

// The device tests queue hand-made SDL events, let the platform pump them into an Input and an
// AppEvents, and check what those report. Lifecycle events and silent sound also go through a
// GameLoop, as in the game. The sound tests open their own audio or platform, since the shared
// fixture runs without sound. UseOffscreenDrivers has to come before a window or sound device is
// opened, because SDL picks its drivers at that moment.
const std::filesystem::path kSounds = std::filesystem::path(QUADRILLE_SOURCE_ASSETS) / "Sounds";

// Button events are always the left button. The state argument, the mask of buttons held, is used
// for motion only, and which tells a real mouse from SDL_TOUCH_MOUSEID.
void PushMouse(Uint32 type, int x, int y, Uint32 which = 0, Uint32 state = 0) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union and the motion and button structs are laid out differently, so only the
    // one matching the type may be filled.
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = state;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// SDL gives finger positions as fractions of the window, not pixels: 0.5 across a 540 px window is
// x = 270.
void PushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
}

// repeat marks the key events the system sends while a key is held down.
void PushKey(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
}

struct Pumped {
    Input input;
    AppEvents app;
};

class SdlDevice : public ::testing::Test {
protected:
    void SetUp() override {
        UseOffscreenDrivers();
        platform = SdlPlatform::Create(SdlOptions{.sound = false});
        ASSERT_NE(platform, nullptr);
        Pump();  // whatever the window queued on opening
    }
    // The app events are cleared for each pump, but the input is kept, because a held pointer and
    // the hover position last over several frames. BeginFrame follows the pump so that the checks
    // see the events just queued. The result refers to last, so both names show the same state.
    Pumped& Pump() {
        last.app = {};
        platform->PumpEvents(last.input, last.app);
        last.input.BeginFrame();
        return last;
    }
    std::unique_ptr<SdlPlatform> platform;
    Pumped last;
};

TEST_F(SdlDevice, TheMouseIsThePointerAndSynthesisedTouchMiceAreSkipped) {
    EXPECT_EQ(platform->ScreenSize().width, 540);
    EXPECT_EQ(platform->ScreenSize().height, 960);
    PushMouse(SDL_MOUSEMOTION, 5, 5);                           // hovering: no pointer
    PushMouse(SDL_MOUSEBUTTONDOWN, 50, 60, SDL_TOUCH_MOUSEID);  // a touch's mouse twin
    // Had the touch's twin counted, the pointer would be down and the hover at (50, 60) instead of
    // (5, 5).
    EXPECT_FALSE(Pump().input.PointerMoved());
    EXPECT_FALSE(last.input.PointerDown());
    EXPECT_TRUE(last.input.PointerHovering());
    EXPECT_EQ(last.input.HoverPosition(), Vec2(5, 5));

    // Press and drag arrive in one pump: the press is still reported, and the position is that of
    // the later event.
    PushMouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    PushMouse(SDL_MOUSEMOTION, 110, 210, 0, SDL_BUTTON_LMASK);
    Pump();
    EXPECT_TRUE(last.input.PointerDown());
    EXPECT_TRUE(last.input.PointerHeld());
    EXPECT_EQ(last.input.PointerPosition(), Vec2(110, 210));
    PushMouse(SDL_MOUSEBUTTONUP, 120, 220);
    Pump();
    EXPECT_TRUE(last.input.PointerUp());
    EXPECT_EQ(last.input.PointerPosition(), Vec2(120, 220));
    EXPECT_EQ(last.input.HoverPosition(), Vec2(120, 220)) << "the mouse hovers where it let go";
    // A finger ends the hover: a touch screen has none.
    PushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    EXPECT_FALSE(Pump().input.PointerHovering());
}

TEST_F(SdlDevice, OnlyTheFirstTouchIsFollowed) {
    PushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    PushFinger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
    Pump();
    EXPECT_TRUE(last.input.PointerDown());
    // 0.5 * 540 = 270 and 0.25 * 960 = 240.
    EXPECT_EQ(last.input.PointerPosition(), Vec2(270, 240));
    PushFinger(SDL_FINGERMOTION, 8, 0.1f, 0.1f);
    PushFinger(SDL_FINGERUP, 8, 0.1f, 0.1f);
    Pump();
    // Neither the second finger's move nor its lifting touches the pointer, which stays held where
    // finger 7 is.
    EXPECT_TRUE(last.input.PointerHeld());
    EXPECT_EQ(last.input.PointerPosition(), Vec2(270, 240));
    PushFinger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
    PushFinger(SDL_FINGERUP, 7, 0.5f, 0.5f);
    Pump();
    EXPECT_TRUE(last.input.PointerUp());
    EXPECT_EQ(last.input.PointerPosition(), Vec2(270, 480));
    PushFinger(SDL_FINGERDOWN, 8, 0.0f, 0.0f);
    EXPECT_TRUE(Pump().input.PointerDown()) << "after the first touch ends, the next one counts";
}

TEST_F(SdlDevice, EscapeAndTheAndroidBackKeyAreTheBackKey) {
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        PushKey(key);
        // Each key gets its own pump, so the second press cannot pass on the strength of the
        // first.
        EXPECT_TRUE(Pump().input.BackKeyDown()) << key;
    }
    // A held Escape must count once, or one long press would go back through several screens.
    PushKey(SDLK_ESCAPE, true);
    PushKey(SDLK_SPACE);
    EXPECT_FALSE(Pump().input.BackKeyDown());
}

TEST_F(SdlDevice, LifecycleEventsReachTheLoop) {
    GameContext context;
    GameLoop loop(context, *platform);
    std::vector<bool> pauses;
    int quits = 0;
    context.engine().onApplicationPause.push_back([&](bool p) { pauses.push_back(p); });
    context.engine().onApplicationQuit.push_back([&] { ++quits; });

    SDL_Event e{};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&e);
    // One frame per event, so that pause and resume are each delivered, in this order.
    loop.Frame();
    e.type = SDL_APP_DIDENTERFOREGROUND;
    SDL_PushEvent(&e);
    loop.Frame();
    EXPECT_THAT(pauses, ::testing::ElementsAre(true, false));
    EXPECT_FALSE(loop.quitRequested());

    for (Uint32 type : {Uint32(SDL_QUIT), Uint32(SDL_APP_TERMINATING), Uint32(SDL_WINDOWEVENT)}) {
        SDL_Event q{};
        q.type = type;
        // Only the window event reads this field; for the other two types it lies in bytes they do
        // not use.
        q.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&q);
        Pumped p;
        // Pumped past the loop, so the three requests do not reach it and quits is still 0 before
        // the last part.
        platform->PumpEvents(p.input, p.app);
        EXPECT_TRUE(p.app.quit) << type;
    }
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    loop.Frame();
    EXPECT_TRUE(loop.quitRequested());
    EXPECT_EQ(quits, 1);
}

void PushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

TEST_F(SdlDevice, AWindowOutOfFocusOrMinimisedIsTheAppInTheBackground) {
    struct Case {
        const char* what;
        std::vector<Uint8> events;
        bool pause, resume;
    } cases[] = {
        {"the focus goes", {SDL_WINDOWEVENT_FOCUS_LOST}, true, false},
        {"minimised without the focus", {SDL_WINDOWEVENT_MINIMIZED}, false, false},
        {"restored, still without the focus", {SDL_WINDOWEVENT_RESTORED}, false, false},
        {"the focus comes back", {SDL_WINDOWEVENT_FOCUS_GAINED}, false, true},
        {"minimised", {SDL_WINDOWEVENT_MINIMIZED}, true, false},
        {"restored", {SDL_WINDOWEVENT_RESTORED}, false, true},
        {"the focus flickers within a frame",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
         false,
         false},
    };
    for (const Case& c : cases) {
        for (Uint8 ev : c.events) PushWindowEvent(ev);
        const AppEvents app = Pump().app;
        EXPECT_EQ(app.pause, c.pause) << c.what;
        EXPECT_EQ(app.resume, c.resume) << c.what;
    }
}

TEST_F(SdlDevice, F11SwitchesFullScreenAndTheWindowKeepsItsSizeAndState) {
    WindowControl* window = platform->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Size(), (ScreenInfo{540, 960}));
    ASSERT_TRUE(window->Resize(720, 960));
    Pump();
    EXPECT_EQ(window->Size(), (ScreenInfo{720, 960}));
    EXPECT_EQ(platform->ScreenSize(), (ScreenInfo{720, 960})) << "the picture follows the window";
    PushKey(SDLK_F11);
    Pump();
    auto state = window->State();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->fullscreen);
    EXPECT_EQ(state->width, 720) << "the size kept is the window's out of full screen";
    EXPECT_EQ(state->height, 960);
    PushKey(SDLK_F11, true);  // held: no second switch
    Pump();
    EXPECT_TRUE(window->State()->fullscreen);
    PushKey(SDLK_F11);
    Pump();
    EXPECT_FALSE(window->State()->fullscreen);

    window->Restore({.width = 600, .height = 700, .fullscreen = false});
    Pump();
    EXPECT_EQ(window->Size(), (ScreenInfo{600, 700}));
    window->Restore({.width = 50, .height = 800, .fullscreen = false});
    EXPECT_EQ(window->Size(), (ScreenInfo{600, 700})) << "a size no window can have is left alone";
    SDL_Rect display;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &display), 0);
    window->Restore({.width = 4000, .height = 5000, .fullscreen = false});
    EXPECT_EQ(window->Size(), (ScreenInfo{std::min(4000, display.w), std::min(5000, display.h)}))
        << "a window kept on a bigger display fits this one";

    platform.reset();
    auto given =
        SdlPlatform::Create(SdlOptions{.width = 500, .height = 900, .sizeGiven = true, .sound = false});
    ASSERT_NE(given, nullptr);
    given->window()->Restore({.width = 600, .height = 800, .fullscreen = true});
    EXPECT_EQ(given->window()->Size(), (ScreenInfo{500, 900})) << "a size asked for wins over a kept one";
    EXPECT_FALSE(given->window()->State()->fullscreen);
}

TEST_F(SdlDevice, FramesArePacedToTheTargetRate) {
    platform->SetTargetFrameRate(60);
    // The first call sets the starting point; the second one is measured. At 60 frames a second a
    // frame lasts about 0.0167 s, so 0.015 leaves a little slack.
    platform->FrameDelta();
    EXPECT_GE(platform->FrameDelta(), 0.015) << "a frame never comes sooner than the target allows";
}

TEST_F(SdlDevice, LanguageAndDataFolder) {
    // The hint stands in for the system's list of locales. The first entry wins, and its
    // underscore becomes a hyphen.
    SDL_SetHint(SDL_HINT_PREFERRED_LOCALES, "pt_BR,en");
    EXPECT_EQ(platform->SystemLanguage(), "pt-BR");
    SDL_SetHint(SDL_HINT_PREFERRED_LOCALES, "zh");
    EXPECT_EQ(platform->SystemLanguage(), "zh");

    qd::testing::TempAssets home;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", home.dir().c_str(), 1);
    const auto folder = platform->DefaultDataFolder();
    // Put back before the checks. A variable that was unset is removed again, since an empty one
    // is not the same as none.
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    // The empty last part adds a trailing separator, and normalising both sides keeps the
    // comparison to one spelling.
    EXPECT_EQ(folder.lexically_normal(), (home.dir() / "quadrille" / "").lexically_normal());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(SdlLinks, OnlyWebAndMailLinksAreOpened) {
    // The scheme is matched without regard to case, and http needs both slashes; a bare path or an
    // empty string has no scheme and is refused.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/a?b=c", true},
        {"HTTP://example.org", true},
        {"mailto:help@example.org?subject=quadrille&body=quadrille%3A", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http:/example.org", false},
        {"/usr/bin/xterm", false},
        {"ssh://host", false},
        {"", false},
    };
    for (auto [url, ok] : cases) EXPECT_EQ(SdlPlatform::IsAllowedUrl(url), ok) << url;
}

// The GL drivers that rasterise on the CPU, by the renderer strings they report; real GPUs' are
// never taken for one.
TEST(SdlRendererChoice, SoftwareRasterisersAreKnownByTheirGlRenderer) {
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Apple Software Renderer", true},
        {"Software Rasterizer", true},
        {"GDI Generic", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"", false},
    };
    for (auto [name, software] : cases) EXPECT_EQ(IsSoftwareRasteriser(name), software) << name;
    EXPECT_EQ(ParseRendering("Accelerated"), SdlRendering::Accelerated);
    EXPECT_EQ(ParseRendering("auto"), SdlRendering::Automatic);
    EXPECT_EQ(ParseRendering("gpu"), std::nullopt);
}

// Offscreen there is nothing a GPU could add: the automatic choice draws in software.
TEST(SdlRendererChoice, OffscreenDrawsInSoftware) {
    UseOffscreenDrivers();
    auto automatic = SdlPlatform::Create(SdlOptions{.sound = false});
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->RendererName(), "software");
}

TEST(SdlSound, ClipsPlayOnMixerVoices) {
    UseOffscreenDrivers();
    SdlAudio audio;
    ASSERT_TRUE(audio.Open());
    const int clip = audio.LoadClip(kSounds / "background_map.ogg");
    ASSERT_GT(clip, 0);
    const int a = audio.OpenVoice(), b = audio.OpenVoice();
    EXPECT_NE(a, b);
    audio.Play(a, clip, 0.5f, true);
    EXPECT_TRUE(audio.IsPlaying(a));
    EXPECT_FALSE(audio.IsPlaying(b));
    // The music streams; an effect plays beside it and outlives its stop.
    const int effect = audio.LoadClip(kSounds / "SetBlock.ogg");
    ASSERT_GT(effect, 0);
    audio.Play(b, effect, 1, true);
    EXPECT_TRUE(Mix_PlayingMusic()) << "not decoded whole";
    EXPECT_TRUE(audio.IsPlaying(a));
    EXPECT_TRUE(audio.IsPlaying(b));
    audio.Stop(a);
    EXPECT_FALSE(audio.IsPlaying(a));
    EXPECT_TRUE(audio.IsPlaying(b));
    audio.Play(a, clip, 0.5f, false);
    audio.Play(a, effect, 0.5f, false);
    EXPECT_TRUE(audio.IsPlaying(a)) << "an effect on the music's voice";
    EXPECT_FALSE(Mix_PlayingMusic()) << "the music it replaced";
    audio.CloseVoice(a);
    EXPECT_FALSE(audio.IsPlaying(a));
    EXPECT_EQ(audio.OpenVoice(), a);

    qd::testing::TempAssets dir;
    dir.Write("Broken.ogg", "OggS but not really");
    log::Capture capture;
    EXPECT_EQ(audio.LoadClip(dir.dir() / "Broken.ogg"), 0);
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_NE(capture.Errors()[0].find("Broken.ogg"), std::string::npos);
}

// Clips decoded ahead on the decoding thread load as they would without it: a good one plays, a
// broken one is refused with one error line naming it.
TEST(SdlSound, ClipsDecodedAheadLoadAsTheyWouldWithout) {
    UseOffscreenDrivers();
    qd::testing::TempAssets dir;
    dir.Write("Sounds/Broken.ogg", "OggS but not really");
    dir.CopyShipped("Sounds/SetBlock.ogg", "Sounds/SetBlock.ogg");
    SdlAudio audio;
    ASSERT_TRUE(audio.Open());
    audio.Prefetch({dir.dir() / "Sounds"});
    log::Capture capture;
    const int clip = audio.LoadClip(dir.dir() / "Sounds/SetBlock.ogg");
    ASSERT_GT(clip, 0);
    const int voice = audio.OpenVoice();
    audio.Play(voice, clip, 1, false);
    EXPECT_TRUE(audio.IsPlaying(voice));
    EXPECT_EQ(audio.LoadClip(dir.dir() / "Sounds/Broken.ogg"), 0);
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_NE(capture.Errors()[0].find("Broken.ogg"), std::string::npos) << capture.Errors()[0];
}

TEST(SdlSound, WithoutASoundDeviceTheGameGoesOnSilently) {
    UseOffscreenDrivers();
    // UseOffscreenDrivers has made sure the variable is set; building a string from a null pointer
    // would be undefined.
    const std::string saved = std::getenv("SDL_AUDIODRIVER");
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    log::Capture capture;
    auto platform = SdlPlatform::Create(SdlOptions{});
    // Restored before the first assertion, so a failure here does not leave later tests with a
    // driver that does not exist.
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    ASSERT_NE(platform, nullptr) << "the window opens all the same";
    EXPECT_EQ(platform->audio(), nullptr);
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_NE(capture.Errors()[0].find("no sound device"), std::string::npos);

    GameContext context;
    GameLoop loop(context, *platform);
    // Playing still reports success without a device, so callers need no special case for silence.
    EXPECT_TRUE(SoundManager::Instance().PlaySound2D("SetBlock", 1));
    loop.Frame();
    // Still only the error from opening: neither the sound nor the frame adds another.
    EXPECT_EQ(capture.Errors().size(), 1u);
}

TEST(SdlSound, TheSoundManagerPlaysThroughTheMixer) {
    UseOffscreenDrivers();
    auto platform = SdlPlatform::Create(SdlOptions{});
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(platform->audio(), nullptr);
    GameContext context;
    GameLoop loop(context, *platform);
    auto& sm = SoundManager::Instance();
    EXPECT_TRUE(sm.PlaySound2D("GameOver", 1));
    EXPECT_FALSE(sm.PlaySound2D("GameOver", 1));
    loop.Frame();
    ASSERT_EQ(sm.m_SoundSource->m_AudioSourceUsingList.size(), 1u);
    EXPECT_TRUE(sm.m_SoundSource->m_AudioSourceUsingList[0]->isPlaying());

    // The music switch stops and restarts the streamed music.
    ASSERT_TRUE(sm.PlayBGM("background_map"));
    loop.Frame();
    EXPECT_TRUE(Mix_PlayingMusic());
    sm.DisableBGM();
    EXPECT_FALSE(Mix_PlayingMusic());
    sm.EnableBGM();
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_TRUE(sm.m_SoundSource->m_AudioSourceUsingList[0]->isPlaying()) << "the effect plays on";
}

}  // namespace
}  // namespace qd
