#include "game/web/browser_page.h"

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "game/script_runner.h"
#include "gameplay/pointer_driver.h"

// web/library_quadrille.js: the data folder's flush to IndexedDB.
extern "C" void quadrille_flush_data(int leaving);
extern "C" void quadrille_data_loaded();

namespace qd {

namespace {
GameLoop* g_loop = nullptr;
StateDump* g_dump = nullptr;
std::string g_answer;  // the last text handed to the page, alive until the next call

void OneFrame() {
    g_loop->Frame();
    // Whatever the frame saved goes to IndexedDB now.
    quadrille_flush_data(0);
    if (g_loop->quitRequested()) emscripten_cancel_main_loop();
}
}  // namespace

void RunInBrowser(GameLoop& loop, StateDump& dump) {
    g_loop = &loop;
    g_dump = &dump;
    quadrille_data_loaded();
    EM_ASM(Module['quadrilleReady'] && Module['quadrilleReady']());
    emscripten_set_main_loop(OneFrame, 0, true);
}

}  // namespace qd

extern "C" {

// What the page tells the game: 0 hidden or being left (the app's pause: it saves at once), 1
// shown again (resume), 2 the browser's back button (the back key).
EMSCRIPTEN_KEEPALIVE void quadrille_page_event(int what) {
    if (!qd::g_loop) return;
    switch (what) {
        case 0:
            qd::g_loop->Pause();
            quadrille_flush_data(1);
            break;
        case 1: qd::g_loop->Resume(); break;
        case 2: qd::Engine::Current().input.PushBack(); break;
        default: break;
    }
}

// window.quadrille.dumpState(): the same JSON text as --dump-state.
EMSCRIPTEN_KEEPALIVE const char* quadrille_dump_state() {
    qd::g_answer = qd::g_dump ? qd::g_dump->Take().dump() : "null";
    return qd::g_answer.c_str();
}

// window.quadrille.where("WINDOW/NAME"): {"x", "y"} in the game's output pixels, or {"error"}.
EMSCRIPTEN_KEEPALIVE const char* quadrille_where(const char* target) {
    std::string why;
    nlohmann::json out;
    if (const auto at = qd::ElementCentre(target ? target : "", &why)) {
        out["x"] = at->x;
        out["y"] = at->y;
    } else {
        out["error"] = why;
    }
    qd::g_answer = out.dump();
    return qd::g_answer.c_str();
}

// window.quadrille.placement(slot, row, col): where a finger picks up the piece of tray slot 0-2
// ("from") and where it lets go to lay the piece's bottom-left map cell on board cell (row, col)
// ("to"), in output pixels; {"error"} without a piece in the slot.
EMSCRIPTEN_KEEPALIVE const char* quadrille_placement(int slot, int row, int col) {
    nlohmann::json out;
    qd::Vec2 from;
    const qd::Shape* shape = qd::PointerDriver::TrayShape(slot);
    if (shape && qd::PointerDriver::PiecePressPoint(slot, &from)) {
        const qd::Vec2 to = qd::PointerDriver::DropPoint(*shape, row, col);
        out = {{"from", {{"x", from.x}, {"y", from.y}}}, {"to", {{"x", to.x}, {"y", to.y}}}};
    } else {
        out["error"] = "tray slot " + std::to_string(slot) + " holds no piece";
    }
    qd::g_answer = out.dump();
    return qd::g_answer.c_str();
}
}
