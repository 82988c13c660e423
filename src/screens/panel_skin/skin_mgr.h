// The skin registry: every skin-aware component announces itself, and a skin change re-skins the
// board and the background, then every component still alive, last registered first.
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
    // Lists the component unless it is listed already.
    void OnSkinItemInit(ISkin* item);
    // Takes the component off the list (a block's visual going away).
    void OnRemove(ISkin* item);
    void ChangeSkin(int ID);

    // The skin applied last; -1 before the first change.
    int AppliedSkin() const { return applied_; }
    size_t Count() const { return m_runSkinItems.size(); }

private:
    struct Entry {
        ISkin* item;
        NodeRef node;  // the component's node: an entry whose node is gone is empty
    };
    std::vector<Entry> m_runSkinItems;
    int applied_ = -1;
};

}  // namespace qd
