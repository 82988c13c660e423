// The back key (Escape on a desktop) does what a tap on the top window's way out would: its close
// button ("CloseBtn", or "CloseBtn_..." of a game-over item) or, in a level, its pause button
// ("PauseBtn"). A window that offers neither, the start screen or a game-over item without a
// close button, ignores it.
#pragma once

namespace qd {

class BaseWindow;
class Node;

// The first active, interactable way-out button under the window, depth first; null when none.
Node* FindBackKeyButton(const BaseWindow& window);
// Clicks it as a tap would (the window's click handler and its sound); false when there is none.
bool PressBackKeyButton(const BaseWindow& window);
// The same for the way out under one part of a window (the pop-up item shown).
bool PressBackKeyButton(Node& under);

}  // namespace qd
