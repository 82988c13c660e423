// The start-up: one asynchronous sequence that brings every part of the game up in a fixed order,
// shows the start screen, and after its first frame pre-loads the windows it does not show. It runs
// when its node is created (the first scene's "GameStart").
#pragma once

#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/scheduler.h"

namespace qd {

class Board;

class GameStart : public ComponentOf<GameStart> {
public:
    const char* TypeName() const override { return "GameStart"; }
    void Awake() override;

    // The names of the steps that have completed, in order (tests and bug reports read it).
    const std::vector<std::string>& CompletedSteps() const { return steps_; }
    bool Finished() const { return finished_; }
    // The start screen, the board and the saved skin are up: the frame this turns true in is the
    // start screen's first complete frame. The remaining windows are pre-loaded a frame later.
    bool StartScreenShown() const { return startScreenShown_; }
    bool Failed() const { return !failedStep_.empty(); }
    const std::string& FailedStep() const { return failedStep_; }

    static constexpr const char* kBoardPath = "GamePrefabs/Grid_Grid";

private:
    Task Run();
    void Step(const char* name);
    // Developer mode from the settings ("debug", "debugShapeIDs": "12,3,7,..."): every tray is
    // taken three numbers at a time from the list.
    static void ApplyDeveloperSettings(Board& board);
    // Replaces the picture by a plain message in the player's language, when the tables loaded.
    void ShowStartFailure();

    std::vector<std::string> steps_;
    std::string current_;
    std::string failedStep_;
    bool startScreenShown_ = false;
    bool finished_ = false;
};

}  // namespace qd
