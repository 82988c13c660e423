// The game in a browser page: the loop runs on the browser's animation frames, the page's
// lifecycle reaches the app's pause path at once (no frame comes while a page is hidden or being
// left), the browser's back button is the back key, and window.quadrille lets the page and its
// tests read the game (web/pre.js).
#pragma once

#include "game/game_loop.h"
#include "game/state_dump.h"

namespace qd {

// Hands the loop to the browser and unwinds the stack to main: the loop, its context and the dump
// must not live on the stack above main's frame (the page runs on with them); the frames stop if
// the game quits.
void RunInBrowser(GameLoop& loop, StateDump& dump);

}  // namespace qd
