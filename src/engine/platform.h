// What the engine needs of a device. Two backends implement it: SDL (a window, sound, touch) and
// headless (no window, fixed 1/60 s frames, as fast as the CPU allows).
#pragma once

#include <filesystem>
#include <string>

#include "engine/scene.h"

namespace qd {

class Input;

// Lifecycle notifications gathered while pumping events.
struct AppEvents {
    bool pause = false;   // will enter the background
    bool resume = false;  // back in the foreground
    bool quit = false;    // window closed or the system is terminating the app
};

class Platform {
public:
    virtual ~Platform() = default;
    // Moves pending device events into the input queue and reports lifecycle events.
    virtual void PumpEvents(Input& input, AppEvents& app) = 0;
    // Real seconds since the previous frame (headless: exactly 1/60).
    virtual double FrameDelta() = 0;
    virtual ScreenInfo ScreenSize() const = 0;
    // Draws the scene and shows it. Headless: nothing.
    virtual void Render(const Scene& scene) = 0;
    // Writes the last rendered frame as a PNG; false when there is no picture to write.
    virtual bool SaveScreenshot(const std::filesystem::path& file) = 0;
    // The system language as a BCP 47-like tag ("en-US", "zh-Hans-CN"), "" when unknown.
    virtual std::string SystemLanguage() const = 0;
    virtual bool OpenURL(const std::string& url) = 0;
    // The per-user folder for saved data.
    virtual std::filesystem::path DefaultDataFolder() const = 0;
    virtual bool headless() const = 0;
    virtual void SetTargetFrameRate(int fps) { (void)fps; }
};

}  // namespace qd
