// The browser build has no bot: it plays headless, from a command line that a page does not have,
// and leaving it out leaves its planner out of the download.
#include <ostream>

#include "game/bot.h"

namespace qd {

int RunBot(GameLoop&, const BotOptions&, std::ostream&, std::ostream& err) {
    err << "the bot plays headless only, not in a browser\n";
    return 2;
}

}  // namespace qd
