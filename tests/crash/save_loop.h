// The records the save-loop child writes: save number n is a whole record that differs from its
// neighbours in size and content (coins, skin, tutorial marks, a board snapshot on odd numbers),
// so a torn or mixed file can never pass for one of them.
#pragma once

#include <string>

#include "data/player.h"

namespace qd::test {

inline Player SaveLoopRecord(Player base, int n) {
    base.coin = n;
    base.skinID = 1 + n % 3;
    base.m_tutorialRecord.clear();
    for (int level = 1; level <= n % 17; ++level)
        base.m_tutorialRecord[std::to_string(level)] = level % 2 == 0;
    base.m_levelFile.reset();
    base.m_shapeFileDict.clear();
    base.m_fixedLevelTarget.clear();
    if (n % 2 == 1) {
        LevelFile cells = BaseMapFile::Create<LevelFile>("3", 9, 9);
        cells.SetMap(n % 9, 0, 1);
        cells.mapAttribute.SetAttribute(4, 4, LevelAttribute{n % 5});
        base.m_levelFile = std::move(cells);
        ShapeFile piece = BaseMapFile::Create<ShapeFile>("7", 1, 1 + n % 4);
        piece.SetMap(0, 0, 1);
        base.m_shapeFileDict["1"] = std::move(piece);
        base.m_fixedLevelTarget["Boom"] = n % 7;
    }
    return base;
}

}  // namespace qd::test
