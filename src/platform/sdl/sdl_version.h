// Versions of the SDL libraries the game runs with, for --version and bug reports.
#pragma once

#include <string>

namespace qd {
std::string SdlVersionText();
}
