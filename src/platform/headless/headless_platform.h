// The headless backend: no window and no sound device, fixed 1/60 s frames, as fast as the CPU
// allows. Tests queue input straight into the engine's Input; lifecycle events can be queued here;
// `sound` records what would have played; the window is the screen the interface is laid out for.
#pragma once

#include <string>
#include <vector>

#include "engine/platform.h"
#include "platform/headless/headless_audio.h"

namespace qd {

class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform() : window_(*this) {}
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    void PumpEvents(Input& input, AppEvents& app) override;
    double FrameDelta() override { return 1.0 / 60.0; }
    ScreenInfo ScreenSize() const override { return screen; }
    void Render(const Scene&) override {}
    bool SaveScreenshot(const std::filesystem::path&) override { return false; }
    std::string SystemLanguage() const override { return language; }
    bool OpenURL(const std::string& url) override {
        openedUrls.push_back(url);
        return true;
    }
    std::filesystem::path DefaultDataFolder() const override;
    bool headless() const override { return true; }
    AudioOut* audio() override { return &sound; }
    WindowControl* window() override { return &window_; }

    // Raised at the next PumpEvents.
    void QueuePause() { pending_.pause = true; }
    void QueueResume() { pending_.resume = true; }
    void QueueQuit() { pending_.quit = true; }

    ScreenInfo screen{1080, 1920};
    std::string language = "en-US";
    std::vector<std::string> openedUrls;
    HeadlessAudio sound;  // advanced by one frame's time at each PumpEvents

private:
    // A resize sets the screen at once; nothing is kept for the next run.
    class Window : public WindowControl {
    public:
        explicit Window(HeadlessPlatform& owner) : owner_(owner) {}
        ScreenInfo Size() const override { return owner_.screen; }
        bool Resize(int width, int height) override;
        std::optional<WindowState> State() const override { return std::nullopt; }
        void Restore(const WindowState&) override {}

    private:
        HeadlessPlatform& owner_;
    };
    AppEvents pending_;
    Window window_;
};

}  // namespace qd
