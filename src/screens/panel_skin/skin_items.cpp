/*
 * Ties prefab nodes to the skin change: Load reads the per-skin lists, Awake finds the target
 * component and announces the item, and ChangeSkin puts the entry for the given skin on the
 * target. SkinBlockItem has no list and asks the board for its sprite. Awake applies the recorded
 * skin itself only in image and text items with callChangeSkinImmediately set.
 */
#include "screens/panel_skin/skin_items.h"

#include <nlohmann/json.hpp>

#include "context/game_response.h"
#include "data/player_data_mgr.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/prefab.h"
#include "gameplay/block.h"
#include "gameplay/board.h"
#include "screens/panel_skin/skin_mgr.h"

namespace qd {

namespace {
void Announce(ISkin* item) { GameResponse::Instance().OnSkinItemInit.Raise(item); }

int RecordSkin() {
    // Does not create the record manager just to answer; without one, skin 0 is taken.
    PlayerDataMgr* p = PlayerDataMgr::InstanceNotAutoCreate();
    return p ? p->UserData().skinID : 0;
}

// Reads a list of texts (or of colours) from a prefab member, one entry per skin.
template <class T>
void ReadList(const nlohmann::json& f, const char* key, std::vector<T>& out) {
    auto it = f.find(key);
    if (it == f.end()) return;
    if (!it->is_array()) {
        log::Error("skin item: \"{}\" must be a list", key);
        return;
    }
    // The list is replaced, not extended. An absent key or a value that is no list has returned
    // above and leaves the old entries.
    out.clear();
    for (const auto& v : *it) {
        T value{};
        // prefab::Read wants an object and a key, so each entry is wrapped in a one-member object
        // to reuse its conversion for T.
        prefab::Read(nlohmann::json{{"v", v}}, "v", value);
        out.push_back(value);
    }
}

bool InList(int ID, size_t count) { return ID >= 0 && static_cast<size_t>(ID) < count; }
}  // namespace

// ---- SkinBlockItem

void SkinBlockItem::Awake() {
    m_target = node()->GetComponent<SpriteRenderer>();
    m_behav = node()->GetComponent<BlockBehav>();
    if (!m_behav) log::Error("m_behav is null!");
    Announce(this);
}

void SkinBlockItem::OnDestroy() {
    if (SkinMgr* skins = SkinMgr::InstanceNotAutoCreate()) skins->OnRemove(this);
}

// The ID goes unused: the sprite comes from the board's current items, so the board must have
// switched before this runs. SkinMgr::ChangeSkin keeps that order.
void SkinBlockItem::ChangeSkin(int) {
    Board* board = Board::instance();
    if (!m_target || !m_behav || !board) return;
    // The visual does not own its block; once the block is gone the picture stays as it is.
    const std::shared_ptr<Block> block = m_behav->m_block.lock();
    if (!block) return;
    if (const SpriteAsset* s = board->Items().GetSprite(block->GetItemType())) m_target->sprite.SetAsset(s);
}

// ---- SkinImgItem

void SkinImgItem::Load(const nlohmann::json& f) {
    ReadList(f, "skins", m_skins);
    prefab::Read(f, "setNativeSize", SetNativeSize);
    prefab::Read(f, "callChangeSkinImmediately", CallChangeSkinImmediately);
}

void SkinImgItem::Awake() {
    m_target = node()->GetComponent<Image>();
    Announce(this);
    // Must be set before the immediate ChangeSkin below, which needs it to resize the image.
    m_rectTrans = node()->rect();
    if (CallChangeSkinImmediately) ChangeSkin(RecordSkin());
}

void SkinImgItem::ChangeSkin(int ID) {
    if (!m_target || !InList(ID, m_skins.size())) return;
    const std::string& path = m_skins[static_cast<size_t>(ID)];
    m_target->sprite.Set(path);
    // White brings back an image that an empty entry made transparent under the previous skin.
    m_target->color = path.empty() ? Color::Clear() : Color::White();
    if (SetNativeSize && m_rectTrans)
        if (const SpriteAsset* s = m_target->sprite.get()) m_rectTrans->sizeDelta = {s->width, s->height};
}

// ---- SkinSpriteItem

void SkinSpriteItem::Load(const nlohmann::json& f) { ReadList(f, "skins", m_skins); }

void SkinSpriteItem::Awake() {
    m_target = node()->GetComponent<SpriteRenderer>();
    Announce(this);
}

void SkinSpriteItem::ChangeSkin(int ID) {
    if (!m_target || !InList(ID, m_skins.size())) return;
    m_target->sprite.Set(m_skins[static_cast<size_t>(ID)]);
}

// ---- SkinTextItem

void SkinTextItem::Load(const nlohmann::json& f) {
    ReadList(f, "skins", m_skins);
    prefab::Read(f, "callChangeSkinImmediately", CallChangeSkinImmediately);
}

void SkinTextItem::Awake() {
    m_target = node()->GetComponent<Text>();
    Announce(this);
    if (CallChangeSkinImmediately) ChangeSkin(RecordSkin());
}

void SkinTextItem::ChangeSkin(int ID) {
    if (!m_target || !InList(ID, m_skins.size())) return;
    m_target->color = m_skins[static_cast<size_t>(ID)];
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::SkinBlockItem)
QD_REGISTER_COMPONENT(qd::SkinImgItem)
QD_REGISTER_COMPONENT(qd::SkinSpriteItem)
QD_REGISTER_COMPONENT(qd::SkinTextItem)
