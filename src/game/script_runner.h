// Scenario scripts: one command a line, run in fixed 1/60 s frames through the same paths as a
// player's touches and the app's lifecycle, with checks against the state dump.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/platform.h"
#include "game/game_loop.h"
#include "game/state_dump.h"
#include "gameplay/pointer_driver.h"

namespace qd {

class BaseWindow;

// Another backend in fixed 1/60 s frames: under a script, game and real time advance together,
// whether the frames are drawn or not. Everything else is the inner backend's.
class FixedStepPlatform : public ForwardingPlatform {
public:
    using ForwardingPlatform::ForwardingPlatform;
    double FrameDelta() override { return 1.0 / 60.0; }
};

// "a.b.0" into the dump; null where the path runs through null, a missing key or a bad index.
DumpJson DumpAt(const DumpJson& dump, std::string_view path);
// Numbers by value (1 equals 1.0), objects as unordered maps, arrays element by element.
bool DumpEqual(const DumpJson& a, const DumpJson& b);

// Where WINDOW/NAME lies on the screen (output pixels): the centre of the element at that path
// under the window, or else of the first active element anywhere under it whose path ends NAME.
// None, with the reason in `why`, when there is no such window or element, or it is hidden or not
// on the interface. What a page's tests read to know where to touch.
std::optional<Vec2> ElementCentre(const std::string& target, std::string* why);

class ScriptRunner {
public:
    // Exit statuses of a run.
    static constexpr int kPassed = 0;
    static constexpr int kExpectFailed = 1;
    static constexpr int kScriptError = 2;

    // Dumps go to `out`; failed checks, errors and warnings to `err`.
    ScriptRunner(GameLoop& loop, Platform& platform, StateDump& dump, std::ostream& out, std::ostream& err);

    // Runs frames until the start screen is shown (at most 10 s of game time); false, with a
    // message, when the start-up failed or never got there.
    bool WaitForStartScreen();

    // Runs the script to its end, its first script error or its `quit`; returns the exit status
    // (kScriptError stops at the line, which the message names).
    int Run(std::istream& script);
    // True once a `quit` ran (the app's quit path has saved).
    bool quitCalled() const { return quit_; }

private:
    struct Line;
    // Runs one command; a script error is thrown as ScriptError.
    void Execute(const Line& line);
    void Step();
    // Frames until the level intro has closed (at most 10 s).
    void WaitIntroClosed();
    // A pop-up command: the shown game-over item's buttons, pressed; with none shown, the flow's
    // own operation (giveup and video then fail).
    void PopUpButton(const std::string& command, PointerDriver& driver);
    Vec2 DesignToScreen(double x, double y) const;
    // Where the finger lets go so that the hammer, drawn above it, lies over board cell (row, col);
    // without a cell, a point whose hammer misses the board.
    Vec2 HammerReleasePoint(std::optional<std::pair<int, int>> cell) const;
    // The centre of a window's button: WINDOW/PATH, or else the first active button anywhere under
    // the window (depth first) that ends PATH.
    Vec2 ButtonCentre(const std::string& windowPath) const;
    // The centre of any shown element, found as ButtonCentre finds a button.
    Vec2 ElementCentre(const std::string& target) const;
    // `window WxH`: resizes and runs frames until the window has the size, then one more.
    void Resize(const std::string& size);
    // The window of WINDOW/NAME (any, shown or not); `name` gets NAME. `form` tells a malformed
    // target the form expected.
    BaseWindow* WindowOf(const std::string& target, std::string* name, const char* form) const;
    // A field of WINDOW/NAME (a path, or else the first node anywhere under the window that ends
    // it, active or not): "text", "active" or "interactable".
    DumpJson UiField(const std::string& target, const std::string& field) const;
    // WINDOW/BUTTON of the video button of the topmost shown window that has one.
    std::string VideoButton() const;
    // Compares an expected value; a mismatch is reported and fails the run.
    void Check(int lineNumber, const std::string& what, const DumpJson& expected, const DumpJson& actual);

    GameLoop& loop_;
    Platform& platform_;
    StateDump& dump_;
    std::ostream& out_;
    std::ostream& err_;
    int status_ = kPassed;
    bool quit_ = false;
};

}  // namespace qd
