#include "app/platform_choice.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>

#include "engine/log.h"
#include "framework/resources/sound_manager.h"
#include "game/script_runner.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_raster_cache.h"

namespace qd {

// --timing: prints the monotonic clock (the clock Python's time.monotonic reads) when the first
// frame and the first complete start screen have been presented, one line each on standard output,
// then ("timing: frame T") whenever a later picture is presented.
// The start screen is complete in the frame the start-up shows it with the board and the saved skin:
// windows show without animation, and that frame draws every text and button of the screen.
class TimedPlatform : public ForwardingPlatform {
public:
    using ForwardingPlatform::ForwardingPlatform;
    void Watch(std::function<bool()> startScreenDone) { startScreenDone_ = std::move(startScreenDone); }

    void Render(const Scene& scene) override {
        inner_.Render(scene);
        if (!firstFrame_) firstFrame_ = Report("first frame");
        if (!startScreen_ && startScreenDone_ && startScreenDone_()) {
            startScreen_ = Report("start screen");
        } else if (startScreen_ && presented_) {
            // Then every picture presented, for the intervals between them.
            if (const uint64_t n = presented_(); n != lastPresented_) {
                lastPresented_ = n;
                Report("frame");
            }
        }
    }
    void CountPresented(std::function<uint64_t()> presented) { presented_ = std::move(presented); }

private:
    static bool Report(const char* what) {
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        std::printf("timing: %s %.6f\n", what, now);
        std::fflush(stdout);
        return true;
    }
    std::function<bool()> startScreenDone_;
    std::function<uint64_t()> presented_;
    uint64_t lastPresented_ = 0;
    bool firstFrame_ = false, startScreen_ = false;
};

namespace {
// --renderer, else QUADRILLE_RENDERER, else automatic.
SdlRendering ChosenRendering(const ProgramOptions& options) {
    if (!options.renderer.empty()) return ParseRendering(options.renderer).value_or(SdlRendering::Automatic);
    const char* variable = std::getenv(kRendererVariable);
    if (!variable || !*variable) return SdlRendering::Automatic;
    if (auto rendering = ParseRendering(variable)) return *rendering;
    log::Warn("{}=\"{}\" is not auto, software or accelerated; choosing automatically", kRendererVariable,
              variable);
    return SdlRendering::Automatic;
}
}  // namespace

HeadlessPlatform* PlatformStack::recorder() const { return dynamic_cast<HeadlessPlatform*>(device_.get()); }

void PlatformStack::WatchStartScreen(std::function<bool()> shown) {
    if (timing_) timing_->Watch(std::move(shown));
}

std::optional<PlatformStack> ChoosePlatform(const ProgramOptions& options) {
    PlatformStack stack;
    if (!options.headless) {
        SdlOptions sdl{.keepLastFrame = !options.screenshot.empty() || !options.script.empty()};
        sdl.rendering = ChosenRendering(options);
        sdl.pictureCache = RasterCache::DefaultFolder();
        for (const char* folder : SoundDefine::kSoundFolders)
            sdl.soundFolders.push_back(AssetFolder(options) / folder);
        if (options.window) {
            std::tie(sdl.width, sdl.height) = *options.window;
            sdl.sizeGiven = true;
        }
        stack.device_ = SdlPlatform::Create(sdl);
        if (!stack.device_) return std::nullopt;
    } else {
        auto headless = std::make_unique<HeadlessPlatform>();
        // A headless run lays the interface out for that screen too, though nothing is drawn.
        if (options.window) headless->screen = {options.window->first, options.window->second};
        stack.device_ = std::move(headless);
    }
    stack.top_ = stack.device_.get();
    // A script's frames are fixed 1/60 s steps on any backend.
    if (!options.script.empty()) {
        stack.fixedStep_ = std::make_unique<FixedStepPlatform>(*stack.top_);
        stack.top_ = stack.fixedStep_.get();
    }
    if (options.timing) {
        auto timed = std::make_unique<TimedPlatform>(*stack.top_);
        if (auto* sdl = dynamic_cast<SdlPlatform*>(stack.device_.get()))
            timed->CountPresented([sdl] { return sdl->FramesPresented(); });
        stack.timing_ = timed.get();
        stack.timed_ = std::move(timed);
        stack.top_ = stack.timed_.get();
    }
    return stack;
}

}  // namespace qd
