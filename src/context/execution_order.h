// Execution orders of the components whose order within the update step matters; the game loop
// runs Update and LateUpdate by these (lower first, 0 for everything else).
#pragma once

namespace qd::execution_order {

constexpr int kBoardInput = -200;
constexpr int kWindowManager = -100;

}  // namespace qd::execution_order
