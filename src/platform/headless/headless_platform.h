// The headless backend: no window and no sound device, fixed 1/60 s frames, as fast as the CPU
// allows. Tests queue input straight into the engine's Input; lifecycle events can be queued here;
// `sound` records what would have played.
#pragma once

#include <string>
#include <vector>

#include "engine/platform.h"
#include "platform/headless/headless_audio.h"

namespace qd {

class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform() = default;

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

    // Raised at the next PumpEvents.
    void QueuePause() { pending_.pause = true; }
    void QueueResume() { pending_.resume = true; }
    void QueueQuit() { pending_.quit = true; }

    ScreenInfo screen{1080, 1920};
    std::string language = "en-US";
    std::vector<std::string> openedUrls;
    HeadlessAudio sound;  // advanced by one frame's time at each PumpEvents

private:
    AppEvents pending_;
};

}  // namespace qd
