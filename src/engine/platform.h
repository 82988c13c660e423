// What the engine needs of a device. Two backends implement it: SDL (a window, sound, touch) and
// headless (no window, fixed 1/60 s frames, as fast as the CPU allows).
#pragma once

#include <filesystem>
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
};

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
    // Frames per second the backend paces itself to; 0 or less: as fast as the display allows.
    virtual void SetTargetFrameRate(int fps) { (void)fps; }
    // The sound output; null when there is no sound device (the game then runs silent).
    virtual AudioOut* audio() { return nullptr; }
};

}  // namespace qd
