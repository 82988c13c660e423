// The script language: parsing a line, running its command, and the checks against the dump.
#include "game/script_runner.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

#include "context/game_response.h"
#include "data/map_file_mgr.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "framework/ui/ui_manager.h"
#include "game/game_manager.h"
#include "game/game_start.h"
#include "gameplay/board.h"
#include "gameplay/pointer_driver.h"
#include "screens/panel_coin/panel_coin.h"
#include "screens/panel_game/panel_game.h"
#include "screens/panel_game_start/panel_game_start.h"
#include "screens/panel_level_list/panel_level_list.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "screens/panel_start/panel_start.h"
#include "services/event_manager.h"

namespace qd {

namespace {

constexpr int kMaxWaitFrames = 600;
constexpr float kDesignWidth = 1080, kDesignHeight = 1920;
// Bounds of the values a script may give, so every count and conversion stays far inside its type.
constexpr int kMaxSeconds = 86400;       // one day of frames
constexpr int kMaxCellsOff = 100;        // board rows and columns
constexpr int kMaxDesignUnits = 100000;  // tap and drag points, either side of the design screen
constexpr int kMaxValueNesting = 64;     // arrays and objects in an expected value
constexpr int kHammerDragFrames = 10;    // press on the hammer button to release
constexpr int kMinWindowSide = 100, kMaxWindowSide = 8192;

// A mistake in the script or a command that cannot be carried out. Run catches this type alone and
// turns it into a message with the line number; other exceptions pass through Run to its caller.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Returns a view into the same characters, so the text behind s must outlive the result. The casts
// are needed because isspace is undefined for negative char values, which bytes of non-ASCII text
// can be.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The line without its comment: a '#' outside a JSON string.
std::string_view StripComment(std::string_view s) {
    // escaped is true for just the one character after a backslash, so the quote in \" does not
    // end the string. In `expect name "a#1" # note` the first '#' is kept and the second cuts the
    // line.
    bool quoted = false, escaped = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '#') {
            return s.substr(0, i);
        }
    }
    return s;
}

// The first word of s; s keeps the rest.
std::string NextWord(std::string_view& s) {
    // Trimming before and after means that rest is empty once the last word is taken, which ends
    // the caller's loop over the arguments. A blank s gives an empty word.
    s = Trim(s);
    size_t end = 0;
    while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
    // Copied out, so the word stays valid whatever happens to the text behind s.
    std::string word(s.substr(0, end));
    s.remove_prefix(end);
    s = Trim(s);
    return word;
}

std::string OutOfBounds(const char* what, long long lo, long long hi, const std::string& text) {
    return std::string(what) + " must be between " + std::to_string(lo) + " and " + std::to_string(hi) +
           ", not " + text;
}

// Reads the whole text as a decimal number and holds it to [lo, hi]. "12x" fails because digits
// must reach the end, and "+5" fails because from_chars takes no plus sign.
int ParseInt(const std::string& text, const char* what, int lo = std::numeric_limits<int>::min(),
             int hi = std::numeric_limits<int>::max()) {
    // Parsed wider than int, so 3000000000 is reported as out of bounds and not as something that
    // is no number. A value too large even for this type comes back as result_out_of_range and
    // gets the same message.
    long long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || (ec != std::errc() && ec != std::errc::result_out_of_range) ||
        p != text.data() + text.size())
        throw ScriptError(std::string(what) + " must be a whole number, not \"" + text + "\"");
    if (ec == std::errc::result_out_of_range || v < lo || v > hi)
        throw ScriptError(OutOfBounds(what, lo, hi, text));
    // Nothing is lost here, as v has just been checked against two int bounds.
    return static_cast<int>(v);
}

double ParseNumber(const std::string& text, const char* what) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The end test refuses trailing text such as "1.5s", and isfinite refuses "inf", "nan" and
    // numbers too large for a double, all of which strtod accepts.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v))
        throw ScriptError(std::string(what) + " must be a number, not \"" + text + "\"");
    return v;
}

// A number within [-limit, limit].
double ParseBounded(const std::string& text, const char* what, int limit) {
    const double v = ParseNumber(text, what);
    if (std::abs(v) > limit) throw ScriptError(OutOfBounds(what, -limit, limit, text));
    return v;
}

// Seconds of a wait or a drag: 0 to one day.
double ParseSeconds(const std::string& text) {
    const double v = ParseNumber(text, "SECONDS");
    if (v < 0) throw ScriptError("SECONDS may not be negative");
    if (v > kMaxSeconds)
        throw ScriptError("SECONDS may be at most " + std::to_string(kMaxSeconds) + ", not " + text);
    return v;
}

// The deepest nesting of arrays and objects in a JSON text, counted without parsing it (brackets
// inside strings do not count), so a hostile value is refused before anything recurses into it.
int JsonNesting(std::string_view text) {
    // Each opening bracket raises depth and deepest keeps the peak: `[{"a":[1]},2]` gives 3.
    // Unbalanced closers only push depth below zero, and the parser rejects such text later.
    int depth = 0, deepest = 0;
    bool quoted = false, escaped = false;
    for (const char c : text) {
        if (quoted) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// The expected VALUE of an expect: JSON to the end of the line.
DumpJson ParseExpected(std::string_view text) {
    // Must come before the parse, since its purpose is to keep deep text away from the code that
    // recurses.
    if (JsonNesting(text) > kMaxValueNesting)
        throw ScriptError("VALUE is nested deeper than " + std::to_string(kMaxValueNesting) +
                          " arrays or objects");
    try {
        // The parser throws out_of_range for a number too large for a double, such as 1e999. That
        // type derives from json::exception, so its handler has to stand first or the general one
        // would take it.
        return DumpJson::parse(text);
    } catch (const nlohmann::json::out_of_range&) {
        throw ScriptError("VALUE holds a number out of range: " + std::string(text));
    } catch (const nlohmann::json::exception&) {
        throw ScriptError("VALUE is no JSON value: " + std::string(text));
    }
}

// Whether n ends the path: its name is the last part and its ancestors, up to (not past) `top`,
// carry the parts before it.
bool EndsPath(const Node& n, const std::vector<std::string_view>& parts, const Node* top) {
    // Compares from the last part backwards while climbing. For "Row/Btn", n must be called "Btn"
    // and its parent "Row"; what lies above "Row" does not matter. Once `top` has been compared,
    // at becomes null, so a longer path fails there.
    const Node* at = &n;
    for (size_t i = parts.size(); i-- > 0;) {
        if (!at || at->name != parts[i]) return false;
        if (i > 0) at = at == top ? nullptr : at->parent();
    }
    return true;
}

// Splits at each slash and keeps empty parts, so "A/" gives "A" and "". The views point into path,
// which must outlive them.
std::vector<std::string_view> PathParts(std::string_view path) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        parts.push_back(
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

// The first node under `top` (depth first) that ends the path and passes `accept`.
template <class Accept>
Node* FindEndingPath(Node* n, const Node* top, const std::vector<std::string_view>& parts,
                     const Accept& accept) {
    // A node is tested before its children, so an outer match wins over one inside it; `top`
    // itself is not returned.
    if (n != top && EndsPath(*n, parts, top) && accept(*n)) return n;
    for (const auto& child : n->children())
        if (Node* found = FindEndingPath(child.get(), top, parts, accept)) return found;
    return nullptr;
}

// Searches a window for a path that may leave out its leading nodes. The window is both the start
// and the limit of the climb, so names above it cannot complete a match.
template <class Accept>
Node* FindAnywhere(Node* window, const std::string& path, const Accept& accept) {
    return FindEndingPath(window, window, PathParts(path), accept);
}

// The text drawn by a node: its own text, else the first under it.
const Text* DrawnText(const Node& n) {
    // The node's own text wins; otherwise the children are searched depth first, hidden ones
    // included. Null means there is no text at all.
    if (const Text* t = n.GetComponent<Text>()) return t;
    for (const auto& child : n.children())
        if (const Text* t = DrawnText(*child)) return t;
    return nullptr;
}

// A button counts as usable only if it is enabled itself and no CanvasGroup on it or above it is
// switched off, up to the root of the tree.
bool LooksInteractable(const Button& b) {
    if (!b.interactable) return false;
    for (const Node* n = b.node(); n; n = n->parent())
        if (const auto* g = n->GetComponent<CanvasGroup>(); g && !g->interactable) return false;
    return true;
}

// The video buttons a script's `video` taps: the one of the topmost shown window of these.
struct VideoButtonOf {
    const char* window;
    const char* button;
};
constexpr VideoButtonOf kVideoButtons[] = {
    {"Panel_Coin", "CoinFreeBtn"},
};

// The window of that class, shown or not; null when there is none.
BaseWindow* WindowNamed(const std::string& name) {
    BaseWindow* window = nullptr;
    if (Node* root = UIManager::Instance().uiRootTrans()) {
        std::vector<BaseWindow*> all;
        root->GetComponentsInChildren<BaseWindow>(all, true);
        for (BaseWindow* w : all)
            if (name == w->TypeName()) window = w;
    }
    return window;
}

// Rounds up to whole frames at 60 a second: 0.21 s is 12.6 and gives 13. The small amount taken
// off keeps rounding noise just above a whole number from adding a frame. Zero seconds gives zero
// frames.
int FramesFor(double seconds) { return static_cast<int>(std::ceil(seconds * 60 - 1e-9)); }

}  // namespace

// ---- dump paths and comparison

DumpJson DumpAt(const DumpJson& dump, std::string_view path) {
    // Goes down one level for each dot-separated part, taking it as a key in an object and as an
    // index in an array: "items.2.id" reads key, third element, key. An empty path gives the whole
    // dump. A path that leads nowhere gives JSON null, so expecting null also holds for a missing
    // entry.
    const DumpJson* at = &dump;
    while (!path.empty()) {
        const size_t dot = path.find('.');
        const std::string key(path.substr(0, dot));
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
        if (at->is_object()) {
            auto it = at->find(key);
            if (it == at->end()) return nullptr;
            at = &*it;
        } else if (at->is_array()) {
            size_t i = 0;
            // An unsigned target makes from_chars refuse "-1", and the end test refuses "2x"; both
            // then give null.
            auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), i);
            if (key.empty() || ec != std::errc() || p != key.data() + key.size() || i >= at->size())
                return nullptr;
            at = &(*at)[i];
        } else {
            return nullptr;
        }
    }
    return *at;
}

bool DumpEqual(const DumpJson& a, const DumpJson& b) {
    // Numbers are compared as doubles at every depth, so a script may write 3 where the dump holds
    // 3.0.
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    if (a.is_object() && b.is_object()) {
        // With equal sizes, finding each key of a in b is enough; b can then have no key that a
        // lacks. The order of the keys plays no part.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !DumpEqual(it.value(), *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        // Unlike object keys, array elements must match position by position.
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!DumpEqual(a[i], b[i])) return false;
        return true;
    }
    // Reached by strings, booleans, null and values of different kinds, such as "3" against 3,
    // which are not equal.
    return a == b;
}

// ---- the runner

struct ScriptRunner::Line {
    // One script line, split up for Execute. The same text is held twice: args cut at white space
    // for simple commands, rest uncut for JSON values.
    int number = 0;
    std::string command;
    std::vector<std::string> args;
    std::string rest;  // everything after the command, for values that may hold spaces
};

ScriptRunner::ScriptRunner(GameLoop& loop, Platform& platform, StateDump& dump, std::ostream& out,
                           std::ostream& err)
    : loop_(loop), platform_(platform), dump_(dump), out_(out), err_(err) {}

// Advances the game by one frame. The waits here and the pointer driver's gestures both run
// through it.
void ScriptRunner::Step() { loop_.Frame(); }

bool ScriptRunner::WaitForStartScreen() {
    // The start screen goes out before the start-up pre-loads the other windows; a script may
    // check any window, so it waits for the whole start-up.
    const GameStart* start = nullptr;
    Engine::Current().scene.root().Visit([&](Node& n) {
        if (!start) start = n.GetComponent<GameStart>();
    });
    for (int i = 0; i < kMaxWaitFrames && !loop_.quitRequested() && !(start && start->Failed()); ++i) {
        if (UIManager* ui = UIManager::InstanceNotAutoCreate();
            ui && ui->IsWindowShown<Panel_Start>() && (!start || start->Finished())) {
            // The start-up's events (the advert units it asks for) are not the script's.
            dump_.ForgetEvents();
            return true;
        }
        Step();
    }
    err_ << "script: the game never showed its start screen; the script did not run\n";
    return false;
}

int ScriptRunner::Run(std::istream& script) {
    std::string text;
    int number = 0;
    while (!quit_ && std::getline(script, text)) {
        ++number;
        if (number == 1 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);  // a UTF-8 byte order mark
        std::string_view rest = Trim(StripComment(text));
        if (rest.empty()) continue;
        Line line;
        line.number = number;
        line.command = NextWord(rest);
        line.rest = std::string(rest);
        while (!rest.empty()) line.args.push_back(NextWord(rest));
        try {
            Execute(line);
        } catch (const ScriptError& e) {
            err_ << "line " << number << ": " << e.what() << "\n";
            return kScriptError;
        }
        // The window closed or the system ended the app: the quit path has run.
        if (loop_.quitRequested()) quit_ = true;
    }
    return status_;
}

void ScriptRunner::Execute(const Line& line) {
    const std::string& cmd = line.command;
    const auto& a = line.args;
    auto need = [&](size_t min, size_t max, const char* usage) {
        if (a.size() < min || a.size() > max) throw ScriptError(std::string("usage: ") + usage);
    };
    // The screen point of design coordinates a[i], a[i + 1], read in that order.
    auto point = [&](size_t i, const char* xName, const char* yName) {
        const double x = ParseBounded(a[i], xName, kMaxDesignUnits);
        const double y = ParseBounded(a[i + 1], yName, kMaxDesignUnits);
        return DesignToScreen(x, y);
    };
    PointerDriver driver([this] { Step(); });

    if (cmd == "start") {
        need(1, 1, "start LEVEL");
        const int level = ParseInt(a[0], "LEVEL");
        if (!MapFileMgr<LevelFile>::Instance().GetFile(std::to_string(level)))
            throw ScriptError("there is no level " + a[0]);
        GameManager::Instance().StartLevel(level);
        EventManager::GameStart(std::to_string(level), "list");
        UIManager& ui = UIManager::Instance();
        ui.HideWindow<Panel_LevelList>();
        ui.HideWindow<Panel_Start>();
        WaitIntroClosed();
    } else if (cmd == "next" || cmd == "restart" || cmd == "continue" || cmd == "home" || cmd == "giveup") {
        need(0, 0, cmd.c_str());
        PopUpButton(cmd, driver);
        WaitIntroClosed();
    } else if (cmd == "place") {
        need(3, 3, "place SLOT ROW COL");
        const int slot = ParseInt(a[0], "SLOT");
        if (slot < 0 || slot > 2) throw ScriptError("SLOT must be 0, 1 or 2, not " + a[0]);
        const int row = ParseInt(a[1], "ROW", -kMaxCellsOff, kMaxCellsOff);
        const int col = ParseInt(a[2], "COL", -kMaxCellsOff, kMaxCellsOff);
        if (!driver.Place(slot, row, col)) throw ScriptError("slot " + a[0] + " holds no piece");
    } else if (cmd == "tap") {
        need(1, 2, "tap X Y | tap WINDOW/PATH");
        if (a.size() == 1)
            driver.Tap(ButtonCentre(a[0]));
        else
            driver.Tap(point(0, "X", "Y"));
    } else if (cmd == "drag") {
        need(4, 5, "drag X1 Y1 X2 Y2 [SECONDS]");
        const Vec2 from = point(0, "X1", "Y1"), to = point(2, "X2", "Y2");
        const double seconds = a.size() == 5 ? ParseSeconds(a[4]) : 0.2;
        if (seconds <= 0) throw ScriptError("SECONDS must be more than 0");
        driver.Drag(from, to, seconds);
    } else if (cmd == "hammer") {
        need(1, 2, "hammer ROW COL | hammer off");
        Vec2 release;
        if (a.size() == 1) {
            if (a[0] != "off") throw ScriptError("usage: hammer ROW COL | hammer off");
            release = HammerReleasePoint(std::nullopt);
        } else {
            const int row = ParseInt(a[0], "ROW", -kMaxCellsOff, kMaxCellsOff);
            const int col = ParseInt(a[1], "COL", -kMaxCellsOff, kMaxCellsOff);
            release = HammerReleasePoint(std::pair{row, col});
        }
        driver.Drag(ButtonCentre("Panel_Game/ChuiziBtn"), release, kHammerDragFrames / 60.0);
    } else if (cmd == "wait") {
        need(1, 1, "wait SECONDS");
        const double seconds = ParseSeconds(a[0]);
        for (int i = FramesFor(seconds); i > 0 && !loop_.quitRequested(); --i) Step();
    } else if (cmd == "pause") {
        need(0, 0, "pause");
        loop_.Pause();
        loop_.Resume();
    } else if (cmd == "quit") {
        need(0, 0, "quit");
        loop_.Quit();
        quit_ = true;
    } else if (cmd == "setcoins") {
        need(1, 1, "setcoins N");
        PlayerDataMgr::Instance().SetCoins(ParseInt(a[0], "N"));
        GameResponse::Instance().OnCoinUpdate.Raise();
    } else if (cmd == "expect") {
        if (a.size() < 2) throw ScriptError("usage: expect PATH VALUE");
        std::string_view rest = line.rest;
        const std::string path = NextWord(rest);
        Check(line.number, path, ParseExpected(rest), DumpAt(dump_.Take(), path));
    } else if (cmd == "expect-ui") {
        if (a.size() < 3) throw ScriptError("usage: expect-ui WINDOW/NAME text|active|interactable VALUE");
        std::string_view rest = line.rest;
        const std::string target = NextWord(rest), field = NextWord(rest);
        if (field != "text" && field != "active" && field != "interactable")
            throw ScriptError("FIELD must be text, active or interactable, not \"" + field + "\"");
        const DumpJson expected = ParseExpected(rest);
        Check(line.number, target + " " + field, expected, UiField(target, field));
    } else if (cmd == "video") {
        need(0, 0, "video");
        // The coin window opens over the game-over pop-up, so its button goes first.
        if (UIManager::Instance().IsWindowShown<Panel_Coin>()) {
            driver.Tap(ButtonCentre(VideoButton()));
        } else {
            PopUpButton(cmd, driver);
            WaitIntroClosed();
        }
    } else if (cmd == "back") {
        need(0, 0, "back");
        Engine::Current().input.PushBack();
        Step();
    } else if (cmd == "window") {
        need(1, 1, "window WxH");
        Resize(a[0]);
    } else if (cmd == "where") {
        need(1, 1, "where WINDOW/NAME");
        DumpJson at = WindowPoint(ElementCentre(a[0]));
        DumpJson line = DumpJson::object();
        line["where"] = a[0];
        line["x"] = at[0];
        line["y"] = at[1];
        out_ << line.dump() << "\n";
        out_.flush();
    } else if (cmd == "dump") {
        need(0, 0, "dump");
        out_ << dump_.Take().dump() << "\n";
        out_.flush();
        dump_.Reset();
    } else if (cmd == "screenshot") {
        need(1, 1, "screenshot FILE");
        if (platform_.headless())
            err_ << "line " << line.number
                 << ": warning: a headless run draws nothing; no screenshot written\n";
        else if (!platform_.SaveScreenshot(a[0]))
            throw ScriptError("the screenshot could not be written to " + a[0]);
    } else {
        throw ScriptError("unknown command \"" + cmd + "\"");
    }
}

void ScriptRunner::Resize(const std::string& size) {
    const size_t x = size.find_first_of("xX");
    if (x == std::string::npos) throw ScriptError("a window size is WxH, not \"" + size + "\"");
    const int width = ParseInt(size.substr(0, x), "W", kMinWindowSide, kMaxWindowSide);
    const int height = ParseInt(size.substr(x + 1), "H", kMinWindowSide, kMaxWindowSide);
    WindowControl* window = platform_.window();
    if (!window || !window->Resize(width, height)) throw ScriptError("this backend cannot resize its window");
    // A system's window manager answers in its own time; the layout follows in the frame after.
    const ScreenInfo wanted{width, height};
    for (int i = 0; i < kMaxWaitFrames && !(window->Size() == wanted); ++i) Step();
    if (!(window->Size() == wanted))
        throw ScriptError("the window did not take the size " + size + " (it is " +
                          std::to_string(window->Size().width) + "x" + std::to_string(window->Size().height) +
                          ")");
    Step();
}

Vec2 ScriptRunner::ElementCentre(const std::string& target) const {
    std::string name;
    BaseWindow* window = WindowOf(target, &name, "an element is named WINDOW/NAME");
    Node* node = window->node()->Find(name);
    // A shown one first; a hidden one only to say it is hidden.
    if (!node) node = FindAnywhere(window->node(), name, [](const Node& n) { return n.ActiveInHierarchy(); });
    if (!node) node = FindAnywhere(window->node(), name, [](const Node&) { return true; });
    if (!node) throw ScriptError("there is no element " + target);
    if (!window->IsShown() || !node->ActiveInHierarchy())
        throw ScriptError("the element " + target + " is hidden");
    const Camera* cam = Engine::Current().scene.InterfaceCamera();
    if (!cam || !node->rect()) throw ScriptError("the element " + target + " is not on the interface");
    return cam->WorldToScreen(node->TransformPoint(Vec3(node->rect()->LocalRect().Center(), 0)));
}

// Steps until the level intro is gone. It returns at once when no intro is shown, so commands that
// may or may not start a level can call it alike.
void ScriptRunner::WaitIntroClosed() {
    UIManager& ui = UIManager::Instance();
    for (int i = 0; i < kMaxWaitFrames && ui.IsWindowShown<Panel_GameStart>(); ++i) Step();
    if (ui.IsWindowShown<Panel_GameStart>()) throw ScriptError("the level intro did not close");
}

namespace {

// The buttons a pop-up command presses, in order, on the game-over item shown.
struct PopUpPress {
    // Command and tip together pick the entry, as the same word can need different buttons. "home"
    // closes the fail item with one press, but on the out-of-moves item it must first decline to
    // continue and then close.
    std::string_view command;
    CommonTipType tip;
    std::vector<std::string_view> buttons;
};

const std::vector<PopUpPress>& PopUpPresses() {
    static const std::vector<PopUpPress> presses = {
        {"next", CommonTipType::SuccessTip, {"NextBtn"}},
        {"continue", CommonTipType::OutOfMoveTip, {"ContinueBtnCoin"}},
        {"video", CommonTipType::OutOfMoveTip, {"ContinueBtnVideo"}},
        {"giveup", CommonTipType::OutOfMoveTip, {"CloseBtn_Continue"}},
        {"restart", CommonTipType::FailTip, {"RetryBtn"}},
        {"home", CommonTipType::FailTip, {"CloseBtn_Fail"}},
        {"home", CommonTipType::OutOfMoveTip, {"CloseBtn_Continue", "CloseBtn_Fail"}},
    };
    return presses;
}

}  // namespace

void ScriptRunner::PopUpButton(const std::string& command, PointerDriver& driver) {
    UIManager& ui = UIManager::Instance();
    GameManager& game = GameManager::Instance();
    if (ui.IsWindowShown<Panel_GameOverPopUp>()) {
        const CommonTipType tip = ui.GetWindow<Panel_GameOverPopUp>()->currentTipType;
        const PopUpPress* press = nullptr;
        for (const PopUpPress& p : PopUpPresses())
            if (p.command == command && p.tip == tip) press = &p;
        if (!press)
            throw ScriptError("the " + std::string(CommonTipTypeName(tip)) + " pop-up has no button for \"" +
                              command + "\"");
        // A player taps once the item has slid in.
        auto* item = dynamic_cast<Component*>(ui.GetWindow<Panel_GameOverPopUp>()->Current());
        Tweens& tweens = Engine::Current().tweens;
        for (int i = 0; i < kMaxWaitFrames && item && tweens.IsTweening(item->node()); ++i) Step();
        for (std::string_view button : press->buttons)
            driver.Tap(ButtonCentre(std::string(Panel_GameOverPopUp::kName) + "/" + std::string(button)));
        // The next level starts when the reward coins have landed.
        if (tip == CommonTipType::SuccessTip) {
            for (int i = 0; i < kMaxWaitFrames && ui.IsWindowShown<Panel_GameOverPopUp>(); ++i) Step();
            if (ui.IsWindowShown<Panel_GameOverPopUp>())
                throw ScriptError("the success pop-up did not close");
        }
        return;
    }
    // With no game-over pop-up, the flow's own operation, which only a started level offers (no
    // window of the start screen restarts, continues or leaves a level).
    const bool flowOperation =
        command == "home" || command == "next" || command == "restart" || command == "continue";
    if (flowOperation && game.level.state() == LevelSession::State::Idle)
        throw ScriptError("\"" + command +
                          "\" needs a started level or a game-over pop-up, and there is neither");
    if (command == "home")
        game.BackHome();
    else if (command == "next")
        game.NextLevel();
    else if (command == "restart")
        game.RestartGame();
    else if (command == "continue")
        game.ContinueLevel();
    else
        throw ScriptError("\"" + command +
                          "\" needs the out-of-moves pop-up, and no game-over pop-up is shown");
}

// The screen point at which to let go of the hammer so that it strikes the given cell; with no
// cell, a point off the board for cancelling. It throws when there is no board or no main camera.
Vec2 ScriptRunner::HammerReleasePoint(std::optional<std::pair<int, int>> cell) const {
    const Board* b = Board::instance();
    const Camera* cam = Engine::Current().scene.MainCamera();
    if (!b || !cam) throw ScriptError("there is no board to use the hammer on");
    // Away from the board: three rows above its top row, where nothing can be hit.
    const auto [row, col] = cell ? *cell : std::pair{b->Rows() + 3, b->Cols() / 2};
    // Cells lie one pitch apart in the board's own space. With 8 rows and 8 columns, "off" becomes
    // row 11, column 4, so the local point is (4 * pitch, 11 * pitch).
    const Vec3 at = b->node()->TransformPoint(
        {static_cast<float>(col) * b->Pitch(), static_cast<float>(row) * b->Pitch(), 0});
    // The hammer hangs above the finger, so the finger has to be that much lower than the target.
    // The distance is in world units and must be taken off before the conversion to the screen.
    return cam->WorldToScreen({at.x, at.y - Panel_Game::kHammerAboveFinger, 0});
}

Vec2 ScriptRunner::DesignToScreen(double x, double y) const {
    // Read at every call, so a changed screen size is followed. On a screen 720 wide, x = 540
    // becomes 360. Width and height scale separately, and points outside the design area are not
    // clamped.
    const ScreenInfo s = Engine::Current().scene.screen;
    return {static_cast<float>(x) * static_cast<float>(s.width) / kDesignWidth,
            static_cast<float>(y) * static_cast<float>(s.height) / kDesignHeight};
}

// Compares and, on a difference, reports both values and marks the run as failed without throwing.
// A later match does not clear that mark.
void ScriptRunner::Check(int lineNumber, const std::string& what, const DumpJson& expected,
                         const DumpJson& actual) {
    if (DumpEqual(expected, actual)) return;
    err_ << "line " << lineNumber << ": expect failed: " << what << " expected " << expected.dump() << " got "
         << actual.dump() << "\n";
    status_ = kExpectFailed;
}

BaseWindow* ScriptRunner::WindowOf(const std::string& target, std::string* name, const char* form) const {
    const size_t slash = target.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == target.size())
        throw ScriptError(std::string(form) + ", not \"" + target + "\"");
    const std::string windowName = target.substr(0, slash);
    *name = target.substr(slash + 1);
    BaseWindow* window = WindowNamed(windowName);
    if (!window) throw ScriptError("there is no window " + windowName);
    return window;
}

DumpJson ScriptRunner::UiField(const std::string& target, const std::string& field) const {
    std::string name;
    BaseWindow* window = WindowOf(target, &name, "an element is named WINDOW/NAME");
    // The exact path from the window is tried first; only when it fails is a node sought whose
    // path merely ends this way. Hidden nodes are accepted, as "active" must be able to answer
    // false.
    Node* node = window->node()->Find(name);
    if (!node) node = FindAnywhere(window->node(), name, [](const Node&) { return true; });
    if (!node) throw ScriptError("there is no element " + target);
    if (field == "active") return node->ActiveInHierarchy();
    if (field == "text") {
        const Text* t = DrawnText(*node);
        if (!t) throw ScriptError("the element " + target + " draws no text");
        return t->text;
    }
    // Only "interactable" is left at this point, and it makes sense for buttons alone.
    const Button* b = node->GetComponent<Button>();
    if (!b) throw ScriptError("the element " + target + " is no button");
    return LooksInteractable(*b);
}

// Names the button to tap as WINDOW/PATH, the form that ButtonCentre takes. Among the shown
// windows listed in kVideoButtons, the one with the greatest panel depth wins, and on equal depth
// the one found first stays.
std::string ScriptRunner::VideoButton() const {
    std::vector<BaseWindow*> all;
    if (Node* root = UIManager::Instance().uiRootTrans())
        root->GetComponentsInChildren<BaseWindow>(all, true);
    const VideoButtonOf* top = nullptr;
    // Has no meaning until top is set, which is why the test above asks for !top first.
    int topDepth = 0;
    for (const VideoButtonOf& v : kVideoButtons)
        for (const BaseWindow* w : all)
            if (std::string_view(v.window) == w->TypeName() && w->IsShown() &&
                (!top || w->MinPanelDepth() > topDepth)) {
                top = &v;
                topDepth = w->MinPanelDepth();
            }
    if (!top) throw ScriptError("no window with a video button is shown");
    return std::string(top->window) + "/" + top->button;
}

std::optional<Vec2> ElementCentre(const std::string& target, std::string* why) {
    const size_t slash = target.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == target.size()) {
        *why = "an element is named WINDOW/NAME, not \"" + target + "\"";
        return std::nullopt;
    }
    const std::string windowName = target.substr(0, slash), path = target.substr(slash + 1);
    BaseWindow* window = WindowNamed(windowName);
    if (!window) {
        *why = "there is no window " + windowName;
        return std::nullopt;
    }
    Node* node = window->node()->Find(path);
    if (!node) node = FindAnywhere(window->node(), path, [](const Node& n) { return n.ActiveInHierarchy(); });
    if (!node)
        node = FindAnywhere(window->node(), path, [](const Node&) { return true; });  // to say it is hidden
    const Camera* cam = Engine::Current().scene.InterfaceCamera();
    if (!node)
        *why = "there is no element " + target;
    else if (!window->IsShown() || !node->ActiveInHierarchy())
        *why = "the element " + target + " is hidden";
    else if (!cam || !node->rect())
        *why = "the element " + target + " is not on the interface";
    else
        return cam->WorldToScreen(node->TransformPoint(Vec3(node->rect()->LocalRect().Center(), 0)));
    return std::nullopt;
}

// Finds a button and returns its centre in screen pixels, ready for the pointer driver without
// DesignToScreen. It throws for a button that is missing, hidden or off the interface, so a script
// cannot press what a player could not see.
Vec2 ScriptRunner::ButtonCentre(const std::string& windowPath) const {
    std::string path;
    BaseWindow* window = WindowOf(windowPath, &path, "a button is named WINDOW/PATH");
    Node* node = window->node()->Find(path);
    // An exact path that leads to something other than a button is an error at once; the wider
    // search is only for paths that lead nowhere. That search takes active buttons only, so a
    // hidden twin with the same name is passed over.
    if (node && !node->GetComponent<Button>()) throw ScriptError("there is no button " + windowPath);
    if (!node)
        node = FindAnywhere(window->node(), path,
                            [](const Node& n) { return n.GetComponent<Button>() && n.ActiveInHierarchy(); });
    if (!node) throw ScriptError("there is no button " + windowPath);
    // Still needed after the search, because a node found by its exact path may be hidden, and so
    // may the window itself.
    if (!window->IsShown() || !node->ActiveInHierarchy())
        throw ScriptError("the button " + windowPath + " is hidden");
    const Camera* cam = Engine::Current().scene.InterfaceCamera();
    if (!cam || !node->rect()) throw ScriptError("the button " + windowPath + " is not on the interface");
    // The centre is taken from the rectangle and not from the node's origin, as the two differ
    // when the pivot is not in the middle.
    return cam->WorldToScreen(node->TransformPoint(Vec3(node->rect()->LocalRect().Center(), 0)));
}

}  // namespace qd
