// What the engine needs of a device. Two backends implement it: SDL (a window, sound, touch) and
// headless (no window, fixed 1/60 s frames, as fast as the CPU allows).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/scene.h"

namespace qd {

class Input;

// Sound output: clips decoded once, and voices (mixer channels) that each play one clip at a time.
// Handles are positive; 0 means none. Clips stay loaded for the life of the output.
class AudioOut {
public:
    virtual ~AudioOut() = default;
    // Decodes the sound file; 0, with one error line naming the file, when it cannot be read.
    virtual int LoadClip(const std::filesystem::path& file) = 0;
    // A new silent voice.
    virtual int OpenVoice() = 0;
    // Stops the voice and frees it; its handle may be handed out again.
    virtual void CloseVoice(int voice) = 0;
    // Plays the clip on the voice from its start, cutting off what the voice played before.
    // volume in [0, 1]; a looping voice plays until stopped. Unknown handles do nothing.
    virtual void Play(int voice, int clip, float volume, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual bool IsPlaying(int voice) const = 0;
    // Holds every voice where it is (the app went to the background), or lets them go on.
    virtual void PauseAll(bool paused) { (void)paused; }
};

// Lifecycle notifications gathered while pumping events. On the desktop a window that lost the
// focus or was minimised is the app in the background.
struct AppEvents {
    bool pause = false;   // will enter the background
    bool resume = false;  // back in the foreground
    bool quit = false;    // window closed or the system is terminating the app
};

// What the window was like when the game ended, for the next start.
struct WindowState {
    int width = 0;  // the size out of full screen, in window coordinates
    int height = 0;
    bool fullscreen = false;
};

// The window a backend draws in; headless, the screen the interface is laid out for.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    // The size in window coordinates, the ones the system's pointer positions count in (the
    // screen of ScreenSize() is in drawn pixels, more of them on a high-density display).
    virtual ScreenInfo Size() const = 0;
    // Asks for a window of this size, out of full screen; the screen follows within a few frames
    // (the system may take its time). False when the backend cannot.
    virtual bool Resize(int width, int height) = 0;
    // The state worth keeping for the next start; none where nothing is kept (headless).
    virtual std::optional<WindowState> State() const = 0;
    // Takes a kept state before the window is first shown; a run given its own size keeps that.
    virtual void Restore(const WindowState& state) = 0;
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
    // Frames per second the backend paces itself to; 0 or less: as fast as the display allows.
    virtual void SetTargetFrameRate(int fps) { (void)fps; }
    // The sound output; null when there is no sound device (the game then runs silent).
    virtual AudioOut* audio() { return nullptr; }
    // The window; null for a backend that has none to change.
    virtual WindowControl* window() { return nullptr; }
};

// A platform that hands every call to another; a wrapper overrides only what it changes.
class ForwardingPlatform : public Platform {
public:
    explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}
    void PumpEvents(Input& input, AppEvents& app) override { inner_.PumpEvents(input, app); }
    double FrameDelta() override { return inner_.FrameDelta(); }
    ScreenInfo ScreenSize() const override { return inner_.ScreenSize(); }
    void Render(const Scene& scene) override { inner_.Render(scene); }
    bool SaveScreenshot(const std::filesystem::path& file) override { return inner_.SaveScreenshot(file); }
    std::string SystemLanguage() const override { return inner_.SystemLanguage(); }
    bool OpenURL(const std::string& url) override { return inner_.OpenURL(url); }
    std::filesystem::path DefaultDataFolder() const override { return inner_.DefaultDataFolder(); }
    bool headless() const override { return inner_.headless(); }
    void SetTargetFrameRate(int fps) override { inner_.SetTargetFrameRate(fps); }
    AudioOut* audio() override { return inner_.audio(); }
    WindowControl* window() override { return inner_.window(); }

protected:
    Platform& inner_;
};

}  // namespace qd
