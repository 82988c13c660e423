// The notice that the player's progress could not be saved: a band across the top of the screen,
// above every window, naming the data folder. It is no window of the window manager, so it shows
// over whatever is open and never takes a touch.
#pragma once

#include <filesystem>

namespace qd {

struct SaveFailedNotice {
    static constexpr const char* kNodeName = "SaveFailedNotice";
    // The language table's text for the notice; the folder follows it on a line of its own.
    static constexpr const char* kTextKey = "SaveFailed";

    // Shows the notice for `folder` (made on first use, at the scene's top level).
    static void Show(const std::filesystem::path& folder);
    // Hides it; nothing when it was never shown.
    static void Hide();
    static bool IsShown();
};

}  // namespace qd
