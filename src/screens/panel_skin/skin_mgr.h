// The skin registry: every skin-aware component announces itself, and a skin change re-skins them
// all and the board.
#pragma once

#include <vector>

#include "context/context.h"
#include "context/iskin.h"
#include "engine/node.h"

namespace qd {

class SkinMgr : public Singleton<SkinMgr> {
public:
    // Subscribes to the skin-aware components' announcements.
    void OnInit() override;
    // Applies the skin to every registered component that still exists, then to the board and
    // the background.
    void ChangeSkin(int skinID);

private:
    std::vector<ISkin*> items_;
    std::vector<NodeRef> nodes_;
};

}  // namespace qd
