// The frame path allocates nothing of its own once warm, on both SDL renderers: a drag over a busy
// board (the preview changing every frame) and a guide's looping hand. This binary replaces the
// global operator new; while a census runs, each allocation on the game's thread is put down to
// the first module on its stack that is not the C or C++ runtime: this program (our code) or a
// library (SDL, its image and font libraries, the GL driver). SDL's own mallocs are counted apart
// through its memory hooks; both are reported beside the result. Ours made while a tween or
// sequence starts are told apart in the report (the guide's hand loops one sequence, so it starts
// none after the first) and count like any other.
#include <SDL.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "context/context.h"
#include "engine/log.h"
#include "framework/ui/ui_manager.h"
#include "game/game_loop.h"
#include "game/game_manager.h"
#include "game/game_start.h"
#include "game/script_runner.h"
#include "gameplay/board.h"
#include "gameplay/pointer_driver.h"
#include "gameplay/tutorial_mgr.h"
#include "integration/still_layer_case.h"
#include "platform/sdl/sdl_platform.h"
#include "screens/panel_game_start/panel_game_start.h"

namespace {

constexpr int kDepth = 32;
constexpr int kSamples = 6;

struct Census {
    std::atomic<bool> on{false};
    pthread_t thread{};
    uint64_t ours = 0;
    uint64_t tweenStarts = 0;                              // ours, made while a tween or sequence starts
    std::map<std::string, uint64_t>* libraries = nullptr;  // made before the census starts
    std::atomic<uint64_t> otherThreads{0};
    std::atomic<uint64_t> sdl{0};
    void* samples[kSamples][kDepth] = {};
    int depths[kSamples] = {};
    int sampled = 0;
};
Census g_census;
thread_local bool t_inside = false;

bool IsRuntime(const char* file) {
    for (const char* name : {"libstdc++", "libc.so", "libm.so", "libgcc", "libasan", "libubsan", "ld-linux"})
        if (std::strstr(file, name)) return true;
    return false;
}

const char* ThisProgram() {
    static const char* self = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<void*>(&IsRuntime), &info);
        return info.dli_fname;
    }();
    return self;
}

void Record() {
    if (!g_census.on.load(std::memory_order_relaxed) || t_inside) return;
    if (!pthread_equal(pthread_self(), g_census.thread)) {
        g_census.otherThreads.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    t_inside = true;
    void* frames[kDepth];
    const int n = backtrace(frames, kDepth);
    const char* owner = nullptr;
    for (int i = 2; i < n && !owner; ++i) {  // past Record and operator new
        Dl_info info{};
        if (dladdr(frames[i], &info) && info.dli_fname && !IsRuntime(info.dli_fname)) owner = info.dli_fname;
    }
    if (owner && std::strcmp(owner, ThisProgram()) == 0) {
        // Made while a tween or sequence starts: told apart in the report (the symbol names come
        // from this program's exported symbols).
        bool tweenStart = false;
        for (int i = 2; i < n && !tweenStart; ++i) {
            Dl_info info{};
            tweenStart =
                dladdr(frames[i], &info) && info.dli_sname &&
                (std::strstr(info.dli_sname, "2qd6Tweens4Play") ||
                 std::strstr(info.dli_sname, "2qd6Tweens7Advance") ||
                 std::strstr(info.dli_sname, "2qd8Sequence") || std::strstr(info.dli_sname, "2qd5tween"));
        }
        if (g_census.sampled < kSamples) {
            std::memcpy(g_census.samples[g_census.sampled], frames, sizeof frames);
            g_census.depths[g_census.sampled++] = n;
        }
        ++(tweenStart ? g_census.tweenStarts : g_census.ours);
    } else {
        // The map's own nodes are made outside the census: a library seen for the first time
        // while counting is filed under a name made beforehand.
        auto& libs = *g_census.libraries;
        auto it = libs.find(owner ? owner : "?");
        (it != libs.end() ? it->second : libs["(first seen while counting)"])++;
    }
    t_inside = false;
}

void* Allocate(std::size_t size) {
    Record();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

SDL_malloc_func g_malloc;
SDL_calloc_func g_calloc;
SDL_realloc_func g_realloc;
SDL_free_func g_free;
void CountSdl() {
    if (g_census.on.load(std::memory_order_relaxed)) g_census.sdl.fetch_add(1, std::memory_order_relaxed);
}
void* SDLCALL SdlMalloc(size_t n) {
    CountSdl();
    return g_malloc(n);
}
void* SDLCALL SdlCalloc(size_t n, size_t size) {
    CountSdl();
    return g_calloc(n, size);
}
void* SDLCALL SdlRealloc(void* p, size_t n) {
    CountSdl();
    return g_realloc(p, n);
}
void SDLCALL SdlFree(void* p) { g_free(p); }

}  // namespace

// Mesa's EGL driver, which the OpenGL cases load on the offscreen video driver, leaves strings it
// duplicated behind when it is unloaded; the leak check of this binary would only report those.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Record();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace qd {
namespace {

struct Counts {
    uint64_t ours = 0, tweenStarts = 0, sdl = 0, otherThreads = 0;
    std::map<std::string, uint64_t> libraries;
    std::string samples;  // where our allocations came from
};

// Runs `frames` under a census; what was seen, with the stacks of the first few of ours.
template <class F>
Counts Count(int frames, F&& frame) {
    std::map<std::string, uint64_t> libraries;
    for (const char* name : {"?", "(first seen while counting)"}) libraries[name] = 0;
    // Every shared object loaded now gets its row before counting starts.
    for (int i = 0; i < 2; ++i) frame();
    g_census.libraries = &libraries;
    g_census.thread = pthread_self();
    g_census.ours = 0;
    g_census.tweenStarts = 0;
    g_census.sampled = 0;
    g_census.otherThreads = 0;
    g_census.sdl = 0;
    g_census.on = true;
    for (int i = 0; i < frames; ++i) frame();
    g_census.on = false;
    Counts c;
    c.ours = g_census.ours;
    c.tweenStarts = g_census.tweenStarts;
    c.sdl = g_census.sdl;
    c.otherThreads = g_census.otherThreads;
    for (auto& [name, n] : libraries)
        if (n) c.libraries[name] = n;
    for (int s = 0; s < g_census.sampled; ++s) {
        char** names = backtrace_symbols(g_census.samples[s], g_census.depths[s]);
        c.samples += "--- allocation " + std::to_string(s + 1) + "\n";
        for (int i = 2; names && i < g_census.depths[s]; ++i)
            c.samples += std::string("  ") + names[i] + "\n";
        std::free(names);
    }
    return c;
}

void PushMouse(Uint32 type, Vec2 p) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = static_cast<Sint32>(std::lround(p.x));
        e.motion.y = static_cast<Sint32>(std::lround(p.y));
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<Sint32>(std::lround(p.x));
        e.button.y = static_cast<Sint32>(std::lround(p.y));
    }
    SDL_PushEvent(&e);
}

enum class Motion { Drag, GuideHand };

struct Case {
    const char* name;
    SdlRendering rendering;
    Motion motion;
};

class FrameAllocations : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        static const bool hooked = [] {
            SDL_GetOriginalMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
            return SDL_SetMemoryFunctions(SdlMalloc, SdlCalloc, SdlRealloc, SdlFree) == 0;
        }();
        ASSERT_TRUE(hooked);
        log::SetLevel(spdlog::level::warn);
        device_ = SdlPlatform::Create(SdlOptions{.sound = false, .rendering = GetParam().rendering});
        ASSERT_NE(device_, nullptr);
        if (GetParam().rendering == SdlRendering::Accelerated && device_->RendererName() == "software")
            GTEST_SKIP() << "no accelerated renderer here";
        platform_.emplace(*device_);
        context_.emplace();  // the shipped assets; a new player, nothing saved
        loop_.emplace(*context_, *platform_);
        Node* scene = context_->engine().Instantiate("Scenes/Main");
        ASSERT_NE(scene, nullptr);
        auto* start = scene->Find("GameStart")->GetComponent<GameStart>();
        for (int i = 0; i < 600 && !start->Finished() && !start->Failed(); ++i) loop_->Frame();
        ASSERT_TRUE(start->Finished());
    }
    void StartLevel(int level) {
        GameManager::Instance().StartLevel(level);
        for (int i = 0; i < 600 && UIManager::Instance().IsWindowShown<Panel_GameStart>(); ++i)
            loop_->Frame();
    }

    std::unique_ptr<SdlPlatform> device_;
    std::optional<FixedStepPlatform> platform_;
    std::optional<GameContext> context_;
    std::optional<GameLoop> loop_;
};

TEST_P(FrameAllocations, NoneOfOursOnceWarm) {
    const Case& c = GetParam();
    int frames = 0;
    std::function<void()> frame;
    std::vector<Vec2> ring;
    size_t step = 0;
    if (c.motion == Motion::Drag) {
        // Level 3 has no guide; half of its board filled, the 3 x 3 square held over it and moved
        // to the next of a ring of cells every frame.
        Board* board = Board::instance();
        ASSERT_NE(board, nullptr);
        board->SetDebugTrays(true, {11, 8, 9});
        StartLevel(3);
        Random scatter(42);
        int filled = 0;
        for (int r = 0; r < board->Rows(); ++r)
            for (int col = 0; col < board->Cols(); ++col) filled += board->Cell(r, col)->isFill ? 1 : 0;
        while (filled < board->Rows() * board->Cols() / 2) {
            const int r = scatter.Range(0, board->Rows()), col = scatter.Range(0, board->Cols());
            if (board->Cell(r, col)->isFill) continue;
            BlockPtr b = board->CreateBlock(r, col, board->node(), board->CellPreview(),
                                            GameLayer::lockShapeLayer, static_cast<int>(ItemType::Normal));
            b->SetMapPos(r, col);
            board->PutBlock(b, false);
            ++filled;
        }
        for (int i = 0; i < 60; ++i) loop_->Frame();
        Vec2 press;
        Shape* square = PointerDriver::TrayShape(0);
        ASSERT_TRUE(square && PointerDriver::PiecePressPoint(0, &press))
            << "tray: " << PointerDriver::TrayShape(0) << " " << PointerDriver::TrayShape(1) << " "
            << PointerDriver::TrayShape(2) << ", level " << board->CurrentLevelID();
        for (int k = 0; k < 12; ++k) {
            const int row = k < 6 ? k : 11 - k, col = k < 6 ? 5 - k : k - 6;
            ring.push_back(PointerDriver::DropPoint(*square, row, col));
        }
        PushMouse(SDL_MOUSEBUTTONDOWN, press);
        loop_->Frame();
        frame = [&] {
            PushMouse(SDL_MOUSEMOTION, ring[step++ % ring.size()]);
            loop_->Frame();
        };
        for (size_t i = 0; i < 3 * ring.size(); ++i) frame();
        frames = static_cast<int>(2 * ring.size());
    } else {
        // Level 1's guide: the hand slides from the slot to the cell and fades, again and again
        // (2.5 s a round). One round to warm, then two counted.
        StartLevel(1);
        ASSERT_TRUE(TutorialMgr::InstanceNotAutoCreate() &&
                    TutorialMgr::InstanceNotAutoCreate()->IsTutorialShown());
        frame = [&] { loop_->Frame(); };
        for (int i = 0; i < 160; ++i) frame();
        frames = 300;
    }
    const uint64_t presentedBefore = device_->FramesPresented();
    const Counts counts = Count(frames, frame);
    const uint64_t presented = device_->FramesPresented() - presentedBefore;
    std::ostringstream libs;
    for (auto& [name, n] : counts.libraries) libs << " " << name << "=" << n;
    std::cout << c.name << " (" << device_->RendererName() << "): " << frames << " frames, " << presented
              << " presented; ours " << counts.ours << " (and " << counts.tweenStarts
              << " in tween starts), SDL's mallocs " << counts.sdl << ", operator new in libraries"
              << (libs.str().empty() ? " 0" : libs.str()) << ", on other threads " << counts.otherThreads
              << "\n";
    EXPECT_GT(presented, static_cast<uint64_t>(frames) / 2)
        << "the motion must be drawn for the count to mean anything";
    EXPECT_EQ(counts.ours + counts.tweenStarts, 0u) << counts.samples;
    if (c.motion == Motion::Drag) PushMouse(SDL_MOUSEBUTTONUP, ring[step % ring.size()]);
    loop_->Frame();
}

INSTANTIATE_TEST_SUITE_P(
    Renderers, FrameAllocations,
    ::testing::Values(Case{"SoftwareDrag", SdlRendering::Software, Motion::Drag},
                      Case{"SoftwareGuideHand", SdlRendering::Software, Motion::GuideHand},
                      Case{"OpenGLDrag", SdlRendering::Accelerated, Motion::Drag},
                      Case{"OpenGLGuideHand", SdlRendering::Accelerated, Motion::GuideHand}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// The still layer through GL changes no pixel either (the case lives with the integration tests).
INSTANTIATE_TEST_SUITE_P(Accelerated, StillLayer, ::testing::Values(SdlRendering::Accelerated));

}  // namespace qd
