#include "platform/headless/headless_platform.h"

#include <cstdlib>

namespace qd {

void HeadlessPlatform::PumpEvents(Input&, AppEvents& app) {
    sound.Advance(FrameDelta());
    app = pending_;
    // Cleared so that a queued event is delivered once.
    pending_ = {};
}

bool HeadlessPlatform::Window::Resize(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    owner_.screen = {width, height};
    return true;
}

std::filesystem::path HeadlessPlatform::DefaultDataFolder() const {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "quadrille";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "quadrille";
    return std::filesystem::temp_directory_path() / "quadrille";
}

}  // namespace qd
