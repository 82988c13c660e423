/*
 * Maps a coin need to a fixed label whose number doesn't follow the enum: prop_c (1) gives
 * "prop3", prop_h (2) "prop2".
 */
#include "context/game_flow.h"

namespace qd {

std::string IGameFlow::ParseAdNeedType(AdNeedType type) {
    switch (type) {
        case AdNeedType::prop_c: return "prop3";
        case AdNeedType::prop_h: return "prop2";
        case AdNeedType::resurrection: return "prop4";
        case AdNeedType::resurrection_gold: return "prop5";
        default: return "prop1";
    }
}

}  // namespace qd
