/*
 * Shows a level's collection targets as icons with counts. TargetSlots clones a template into a
 * fixed pool of ItemTarget slots, so Build has to run before OnInitItemTarget can hand them out by
 * item type. RefreshCounts then rewrites the numbers of the slots in use, and SlotOf looks one up
 * by type.
 */
#include "screens/panel_game/item_target.h"

#include "context/game_response.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefab.h"
#include "gameplay/board.h"
#include "gameplay/level_mgr.h"

namespace qd {

void ItemTarget::Awake() {
    if (Node* t = node()->Find("Text")) m_text = t->GetComponent<Text>();
    if (Node* i = node()->Find("Icon")) sp = i->GetComponent<Image>();
    // When there is no "Icon" child with an image, the image on the node itself serves as the
    // picture.
    if (!sp) sp = node()->GetComponent<Image>();
    // Raised last, so listeners receive a component whose text and image are already looked up.
    GameResponse::Instance().OnSkinItemInit.Raise(this);
}

void ItemTarget::SetText(int number) {
    if (!m_text) return;
    // Appending (not "X" + ...) keeps GCC 12's false -Wrestrict alarm at -O3 quiet.
    m_text->text = "X";
    m_text->text += std::to_string(number);
}

void ItemTarget::SwitchSprite(const SpriteAsset* sprite) {
    if (sp) sp->sprite.SetAsset(sprite);
}

void ItemTarget::ChangeSkin(int) {
    Board* board = Board::instance();
    if (!board || !sp || !sp->sprite.get()) return;
    std::string_view path = sp->sprite.get()->path;
    const size_t slash = path.rfind('/');
    // Looks the picture up again by the last part of its path, so "a/b/cup" asks for "cup". When
    // the board has no sprite of that name, the present picture stays.
    if (const SpriteAsset* s =
            board->Items().GetSprite(slash == std::string_view::npos ? path : path.substr(slash + 1)))
        sp->sprite.SetAsset(s);
}

void TargetSlots::Build(Node* parent) {
    itemParent = parent;
    runtimeItemList.clear();
    Node* templ = parent ? parent->Find("Item") : nullptr;
    targetItem = templ ? templ->GetOrAddComponent<ItemTarget>() : nullptr;
    // The pool stays empty here, and OnInitItemTarget then stops at its size check instead of
    // indexing into nothing.
    if (!templ) {
        log::Error("target slots: the template \"Item\" is missing");
        return;
    }
    Engine& e = Engine::Current();
    for (int i = 0; i < maxItemCount; ++i) {
        Node* copy = e.Instantiate(*templ, parent);
        copy->name = "Item" + std::to_string(i);
        copy->SetActive(false);
        runtimeItemList.push_back(copy->GetOrAddComponent<ItemTarget>());
    }
    // The template stays in the tree as the source of the copies, so it is hidden and never used
    // as a slot.
    templ->SetActive(false);
}

void TargetSlots::OnInitItemTarget() {
    // Slots of the previous level are hidden first; a level with fewer targets would otherwise
    // leave old ones on screen.
    for (auto& [type, slot] : m_ItemTargetDict) slot->node()->SetActive(false);
    m_ItemTargetDict.clear();
    Board* board = Board::instance();
    int index = 0;
    for (auto& [type, count] : LevelMgr::Instance().CurrentFixedTarget()) {
        // At most three targets are shown, at indices 0 to 2; a fourth is logged and it and the
        // rest are dropped. The pool size is checked separately below.
        if (index > 2) {
            log::Error("不支持的道具数量");
            break;
        }
        if (static_cast<size_t>(index) >= runtimeItemList.size()) break;
        ItemTarget* slot = runtimeItemList[static_cast<size_t>(index)];
        slot->node()->SetActive(true);
        slot->SetText(count);
        if (board) slot->SwitchSprite(board->Items().GetSprite(type));
        m_ItemTargetDict[type] = slot;
        ++index;
    }
}

void TargetSlots::RefreshCounts() {
    auto& fixed = LevelMgr::Instance().CurrentFixedTarget();
    // A type no longer among the fixed targets keeps its last number.
    for (auto& [type, slot] : m_ItemTargetDict)
        if (const int* count = fixed.Find(type)) slot->SetText(*count);
}

// Gives null for a type without a slot, including targets dropped for lack of room, so callers
// must check.
ItemTarget* TargetSlots::SlotOf(ItemType type) const {
    auto it = m_ItemTargetDict.find(type);
    return it == m_ItemTargetDict.end() ? nullptr : it->second;
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::ItemTarget)
