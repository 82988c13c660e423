// Running the game as the command line asks: the bot, a script, or frames until the app quits.
#pragma once

#include <fstream>

#include "app/options.h"
#include "app/platform_choice.h"

namespace qd {

// Opens --script's file, when there is one; false, having said why, when it cannot be read.
bool OpenScript(const ProgramOptions& options, std::ifstream& file);

// Plays the run on the chosen backend, then writes --screenshot; returns the exit status. A
// script that ends without `quit` ends the process here, as if the app were killed.
int RunGame(const ProgramOptions& options, PlatformStack& backend, std::istream& script);

}  // namespace qd
