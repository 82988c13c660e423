// The backend a run plays on: SDL's window, or headless; under a script in fixed 1/60 s steps,
// and with --timing wrapped to report when the first pictures were presented.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/options.h"
#include "engine/platform.h"

namespace qd {

class HeadlessPlatform;
class TimedPlatform;

class PlatformStack {
public:
    // The backend the game runs on (the outermost wrapper).
    Platform& platform() { return *top_; }
    // What the headless backend heard; none for a device that plays for real.
    HeadlessPlatform* recorder() const;
    // With --timing: how the start screen is told complete; the start-up sets it once it exists.
    void WatchStartScreen(std::function<bool()> shown);

private:
    friend std::optional<PlatformStack> ChoosePlatform(const ProgramOptions& options);
    std::unique_ptr<Platform> device_, fixedStep_, timed_;
    TimedPlatform* timing_ = nullptr;  // timed_, when there is one
    Platform* top_ = nullptr;
};

// Headless, or an SDL window (keeping each frame for a screenshot or a script); none when no
// window could be opened, which SDL's start-up has already explained: a run the user meant to
// see does not go on unseen.
std::optional<PlatformStack> ChoosePlatform(const ProgramOptions& options);

}  // namespace qd
