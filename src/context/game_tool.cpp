/*
 * Converts between local wall-clock moments and plain second counts, counts calendar days, and
 * builds the mail link that OpenEmail hands to the platform. Nothing is stored here: the current
 * time comes from the local clock, so a fixed moment set there shows here too.
 */
#include "context/game_tool.h"

#include "context/settings.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform.h"

namespace qd {

int64_t GameTool::GetCurrentTimeUnix() { return LocalClockSecondsNow(); }

int64_t GameTool::GetTargetTimeUnix(LocalTime target) { return target.time_since_epoch().count(); }

LocalTime GameTool::GetUnixDateTime(int64_t unix) { return LocalTime(std::chrono::seconds(unix)); }

int GameTool::DateDiff(LocalTime dateStart, LocalTime dateEnd) {
    using namespace std::chrono;
    // Both moments are floored to midnight before subtracting, so 23:59 to 00:01 the next day
    // counts as 1 although two minutes passed.
    return static_cast<int>((floor<days>(dateEnd) - floor<days>(dateStart)).count());
}

std::string GameTool::MyEscapeURL(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '.' || c == '-' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out += "%20";  // form escaping gives "+", which the game then writes as %20
        } else {
            out.push_back('%');
            // c is unsigned, so bytes from 0x80 up still give indexes 0 to 15; ':' (0x3A) becomes
            // "%3A".
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string GameTool::SupportMailLink() {
    return "mailto:" + Settings::Instance().GetString("supportMail") +
           "?subject=" + MyEscapeURL("quadrille") + "&body=" + MyEscapeURL("quadrille:");
}

bool GameTool::OpenEmail() {
    Engine& e = Engine::Current();
    if (!e.platform) return false;
    const bool ok = e.platform->OpenURL(SupportMailLink());
    if (!ok) log::Error("could not open the mail composer");
    return ok;
}

}  // namespace qd
