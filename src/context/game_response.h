// The event hub through which the board, the level manager and the screens talk without knowing
// each other. Subscribers add themselves once, when their window or manager initialises, and
// stay subscribed. A raise with no subscriber does nothing; a subscriber added during a raise is
// first called by the next raise (see Event).
#pragma once

#include "context/context.h"
#include "context/event.h"
#include "context/types.h"
#include "engine/math.h"

namespace qd {

class Node;
class ISkin;

class GameResponse : public Singleton<GameResponse> {
public:
    Event<> OnLoadLevel;
    Event<> OnInitItem;
    Event<> OnRefreshItem;
    // An item left the board for a target (the target, the item's node, which the board destroys
    // right after: a listener flies its own copy).
    Event<ItemType, const Node&> OnMoveItemToTargetPos;
    // Coins a clearing paid into the record (coins, world position they fly from).
    Event<int, Vec3> OnMoveCoinToTargetPos;
    Event<> OnItemTargetScaleAction;
    Event<> OnGameStartActionFinished;
    Event<> OnCoinUpdate;
    // A level started, ended, came back after a revival or was left.
    Event<> OnLevelStateChanged;
    Event<int> OnLevelListPageChange;                   // page index
    Event<Vec3, Vec3, bool, float> OnTutorialHandMove;  // from, to, flag, dibanY
    Event<> OnTutorialHandEnd;
    Event<ISkin*> OnSkinItemInit;
};

}  // namespace qd
