#include "screens/panel_pop_up/pop_up_items.h"

#include <nlohmann/json.hpp>

#include "context/game_flow.h"
#include "context/game_response.h"
#include "data/excel_config.h"
#include "data/localization.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefab.h"
#include "framework/ui/base_window.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/board.h"
#include "gameplay/level_mgr.h"
#include "screens/coin_flight.h"
#include "screens/panel_coin/coin_window_tip.h"
#include "screens/panel_game/panel_game.h"
#include "screens/panel_pop_up/tip_mgr.h"
#include "screens/panel_start/panel_start.h"
#include "services/ad_mgr.h"
#include "services/event_manager.h"

namespace qd {

namespace {

constexpr CommonTipType kTipTypes[] = {CommonTipType::None, CommonTipType::JustTip,
                                       CommonTipType::OutOfMoveTip, CommonTipType::FailTip,
                                       CommonTipType::SuccessTip};

// The kind field of a layout: a kind's name or its number.
void ReadTipType(const nlohmann::json& f, CommonTipType& out) {
    // `out` changes only when a valid kind is read. Without the field the item keeps the kind it
    // was constructed with, silently; a number out of range, an unknown name or another JSON type
    // keeps it too, but is logged.
    auto it = f.find("tipType");
    if (it == f.end()) return;
    if (it->is_number_integer()) {
        const int v = it->get<int>();
        if (v >= 0 && v <= static_cast<int>(CommonTipType::SuccessTip)) {
            out = static_cast<CommonTipType>(v);
            return;
        }
    } else if (it->is_string()) {
        for (CommonTipType t : kTipTypes)
            if (*it == CommonTipTypeName(t)) {
                out = t;
                return;
            }
    }
    log::Error("pop-up item: \"tipType\" is no pop-up kind: {}", it->dump());
}

template <class T>
T* Child(Node* self, std::string_view path, const char* item) {
    // One message covers both a missing node and a node without the component. The result is null
    // in either case, so users of the pointer test it.
    Node* n = self->Find(path);
    T* c = n ? n->GetComponent<T>() : nullptr;
    if (!c) log::Error("{}: \"{}\" is missing", item, path);
    return c;
}

Node* ChildNode(Node* self, std::string_view path, const char* item) {
    Node* n = self->Find(path);
    if (!n) log::Error("{}: \"{}\" is missing", item, path);
    return n;
}

// Null without a config table; the callers then keep the amounts they hold, which start at 0.
const GoldDataDefine* GoldData() {
    const Table* t = ExcelConfig::Instance().Config();
    return t ? &t->GetGoldData() : nullptr;
}

std::string LevelText() { return std::to_string(PlayerDataMgr::Instance().UserData().levelID); }

// " 12", the level label's tail; appended, not concatenated, to keep GCC 12's false -Wrestrict
// alarm at -O3 quiet.
std::string LevelSuffix() {
    std::string s = " ";
    s += LevelText();
    return s;
}

float FillRate() {
    const Board* b = Board::instance();
    return b ? b->CheckFillRate() : 0.0f;
}

// CountText(50) gives "X50".
std::string CountText(int count) {
    std::string s = "X";
    s += std::to_string(count);
    return s;
}

}  // namespace

std::string_view CommonTipTypeName(CommonTipType t) {
    switch (t) {
        case CommonTipType::JustTip: return "JustTip";
        case CommonTipType::OutOfMoveTip: return "OutOfMoveTip";
        case CommonTipType::FailTip: return "FailTip";
        case CommonTipType::SuccessTip: return "SuccessTip";
        case CommonTipType::None: break;
    }
    return "None";
}

// ---- sliding in

void SlideInItem::Load(const nlohmann::json& f) { ReadTipType(f, type); }

void SlideInItem::OnCreate() {
    TakeHeights();
    ResetPos();
}

void SlideInItem::TakeHeights() {
    const Node* parent = node()->parent();
    m_ParentRectHeight = parent && parent->rect() ? parent->rect()->Size().y * 0.5f : 0;
    m_rectHeight = node()->rect() ? node()->rect()->Size().y * 0.5f : 0;
}

void SlideInItem::OnScreenResized() {
    TakeHeights();
    if (!node()->activeSelf()) ResetPos();
}

void SlideInItem::ResetPos() {
    // A slide still running would go on moving the node after it was put back.
    Engine::Current().tweens.Kill(node());
    Vec3 p = node()->localPosition();
    // Half the parent plus half the item: for a parent 1000 high and an item 400 high, y is 500 +
    // 200 = 700, which puts the item's lower edge on the parent's upper edge.
    p.y = m_ParentRectHeight + m_rectHeight;
    node()->SetLocalPosition(p);
}

void SlideInItem::OnBeforShow(const UIWindowContextData*) {
    Engine& e = Engine::Current();
    // Replaces a slide already under way. The new one starts from wherever the item is now, so an
    // item shown twice in a row does not jump back up first.
    e.tweens.Kill(node());
    Vec3 to = node()->localPosition();
    to.y = 0;
    e.tweens.Play(tween::LocalMove(node(), to, 1.0).SetEase(Ease::OutBack));
    Show(true);
}

void SlideInItem::Show(bool active) {
    node()->SetActive(active);
    if (!active) ResetPos();
}

// ---- the plain tip

void JustTipItem::Load(const nlohmann::json& f) { ReadTipType(f, m_commonTipType); }

void JustTipItem::Setup() { content = Child<LocalizationText>(node(), "Plate/Content", "JustTipItem"); }

void JustTipItem::OnBeforShow(const UIWindowContextData* showData) {
    // Without "content" in the bag the text of the earlier showing stays.
    if (showData && content)
        if (auto text = showData->GetAs<std::string>("content")) content->UpdateKeyAndAppend("", *text);
    Show(true);
}

void JustTipItem::OnClickCollider(Node* go) {
    if (go->name == "OK" || go->name == "CloseBtn") TipMgr::Hide();
}

// ---- out of moves

void OutOfMoveTipItem::Setup() {
    m_coinText = Child<Text>(node(), "Plate/ContinueBtnCoin/Text", "OutOfMoveTipItem");
}

void OutOfMoveTipItem::OnCreate() {
    // The label and the later charge both use m_continueCoin, so the price shown is the price
    // taken.
    if (const GoldDataDefine* gold = GoldData()) m_continueCoin = gold->Price_Revival;
    if (m_coinText) m_coinText->text = std::to_string(m_continueCoin);
    SlideInItem::OnCreate();
}

// Closing the offer does not close the window: it declines the revival and switches to the failure
// item.
void OutOfMoveTipItem::OnClickCollider(Node* go) {
    if (go->name == "ContinueBtnVideo")
        OnContinueVideo();
    else if (go->name == "ContinueBtnCoin")
        OnContinueCoin();
    else if (go->name == "CloseBtn_Continue")
        GameOverTipMgr::ShowTip(CommonTipType::FailTip);
}

void OutOfMoveTipItem::OnContinueVideo() {
    const std::string position = "resurrection";  // the name of AdNeedType::resurrection
    // The click is reported before the video is looked for, so clicks without a ready video are
    // counted too.
    EventManager::VideoClick(position);
    if (!AdMgr::IsCanPlayVideo()) {
        EventManager::VideoNotReady(position);
        // The offer stays open under the tip, so the player can still pay with coins or try again.
        TipMgr::ShowTip(CommonTipType::JustTip);
        return;
    }
    // The callback copies `position` and does not use `this`, so it needs nothing from this call
    // or this item when it runs. An unrewarded video changes nothing and leaves the offer open.
    AdMgr::ShowRewardVideo({}, [position](bool rewarded) {
        if (!rewarded) return;
        if (IGameFlow* flow = GameFlow()) flow->ContinueLevel();
        GameOverTipMgr::Hide();
        EventManager::Resurrection("ad", FillRate(), LevelText());
        EventManager::VideoReward(position);
    });
}

void OutOfMoveTipItem::OnContinueCoin() {
    IGameFlow* flow = GameFlow();
    if (!flow) return;
    if (flow->IsNeedMoreCoin(m_continueCoin)) {
        CoinWindowTip::ShowTip(UiPosition::game, AdNeedType::resurrection_gold);
        return;
    }
    // A revival is not a prop: it stays out of the level's spent coins.
    if (!PlayerDataMgr::Instance().SpendCoins(m_continueCoin)) return;
    GameResponse::Instance().OnCoinUpdate.Raise();
    flow->ContinueLevel();
    GameOverTipMgr::Hide();
    EventManager::Resurrection("gold", FillRate(), LevelText());
}

// ---- success

void SuccessTipItem::Load(const nlohmann::json& f) {
    // The base reads the kind; the path read next must be in place before Setup looks the node up.
    SlideInItem::Load(f);
    prefab::Read(f, "fixedCoinPos", fixedCoinPath);
}

void SuccessTipItem::Setup() {
    const char* me = "SuccessTipItem";
    m_ConinNumber = Child<Text>(node(), "Plate/Reward/Text", me);
    m_LevelNumber = Child<LocalizationText>(node(), "Plate/LevelText", me);
    rewardCoinPos = ChildNode(node(), "Plate/Reward/Icon", me);
    nextBtn = Child<Button>(node(), "Plate/NextBtn", me);
    // The coin display belongs to the window, not to this item, so its path is resolved from the
    // window's node.
    BaseWindow* window = node()->GetComponentInParent<BaseWindow>();
    fixedCoinPos = window ? ChildNode(window->node(), fixedCoinPath, me) : nullptr;
}

void SuccessTipItem::OnCreate() {
    if (const GoldDataDefine* gold = GoldData()) m_rewardCoin = gold->Gold_Level;
    if (m_ConinNumber) m_ConinNumber->text = CountText(m_rewardCoin);
    SlideInItem::OnCreate();
}

void SuccessTipItem::OnBeforShow(const UIWindowContextData* showData) {
    if (m_LevelNumber) m_LevelNumber->UpdateAppend(LevelSuffix());
    // The stars this win earned, from the left; the others shown empty.
    const IGameFlow* flow = GameFlow();
    const int stars = flow ? flow->LastStars() : 3;
    for (int i = 0; i < 3; ++i)
        if (Node* star = node()->Find("Plate/Star" + std::to_string(i + 1)))
            if (auto* image = star->GetComponent<Image>())
                image->sprite.Set(i < stars ? "Sprites/UI/IconStar" : "Sprites/UI/IconStarEmpty");
    SlideInItem::OnBeforShow(showData);
    if (nextBtn) nextBtn->interactable = true;
}

void SuccessTipItem::OnClickCollider(Node* go) {
    if (go->name == "NextBtn") OnNext();
}

void SuccessTipItem::OnNext() {
    if (nextBtn && !nextBtn->interactable) return;
    // The reward is booked at once; the display catches up as the coins land.
    PlayerDataMgr::Instance().EarnCoins(m_rewardCoin);
    if (nextBtn) nextBtn->interactable = false;
    auto next = [] {
        if (IGameFlow* flow = GameFlow()) flow->NextLevel();
        GameOverTipMgr::Hide();
    };
    // A flight of no coins never completes: without a reward the next level starts at once.
    FlyRewardCoins(rewardCoinPos, fixedCoinPos, m_rewardCoin, m_rewardCoin, next);
}

// ---- failure

void FailTipItem::Load(const nlohmann::json& f) { ReadTipType(f, type); }

void FailTipItem::Setup() {
    const char* me = "FailTipItem";
    m_LevelNumber = Child<LocalizationText>(node(), "Plate/LevelText", me);
    Item1 = ChildNode(node(), "Plate/Targets/Item1", me);
    Item2 = ChildNode(node(), "Plate/Targets/Item2", me);
    m_ItemTargetSprite = Child<Image>(node(), "Plate/Targets/Item1/Icon", me);
    m_ItemTargetSprite2 = Child<Image>(node(), "Plate/Targets/Item2/Icon", me);
    m_ItemNumber = Child<Text>(node(), "Plate/Targets/Item1/Text", me);
    m_ItemNumber2 = Child<Text>(node(), "Plate/Targets/Item2/Text", me);
}

void FailTipItem::OnBeforShow(const UIWindowContextData*) {
    if (m_LevelNumber) m_LevelNumber->UpdateAppend(LevelSuffix());
    // Both slots are hidden first, or a level with one target would still show the second slot of
    // an earlier failure.
    if (Item1) Item1->SetActive(false);
    if (Item2) Item2->SetActive(false);
    const Board* board = Board::instance();
    int index = 0;
    // Index 0 fills Item1 and index 1 fills Item2; further targets are dropped. Without a board
    // the counts are still written, but the pictures stay as they were.
    for (auto& [itemType, count] : LevelMgr::Instance().CurrentFixedTarget()) {
        Node* slot = index == 0 ? Item1 : Item2;
        Image* sprite = index == 0 ? m_ItemTargetSprite : m_ItemTargetSprite2;
        Text* number = index == 0 ? m_ItemNumber : m_ItemNumber2;
        if (sprite && board) sprite->sprite.SetAsset(board->Items().GetSprite(itemType));
        if (number) number->text = CountText(count);
        if (slot) slot->SetActive(true);
        if (++index == 2) break;
    }
    Show(true);
}

void FailTipItem::OnClickCollider(Node* go) {
    if (go->name == "RetryBtn") {
        if (IGameFlow* flow = GameFlow()) flow->RestartGame();
        GameOverTipMgr::Hide();
    } else if (go->name == "CloseBtn_Fail") {
        GameOverTipMgr::Hide();
        UIManager& ui = UIManager::Instance();
        ui.ShowWindow<Panel_Start>();
        ui.HideWindow<Panel_Game>();
    } else if (go->name == "CloseBtn_Continue") {
        GameOverTipMgr::ShowTip(CommonTipType::FailTip);
    }
}

// Ignores the skin number and asks the board for the same item's picture again, by the name after
// the last slash: "Sprites/Blue/Cat" is looked up as "Cat", and a path without a slash is used
// whole. A slot with no picture yet is skipped, and a name the board does not know keeps its old
// picture.
void FailTipItem::ChangeSkin(int) {
    const Board* board = Board::instance();
    if (!board) return;
    for (Image* img : {m_ItemTargetSprite, m_ItemTargetSprite2}) {
        if (!img || !img->sprite.get()) continue;
        std::string_view path = img->sprite.get()->path;
        const size_t slash = path.rfind('/');
        if (const SpriteAsset* s =
                board->Items().GetSprite(slash == std::string_view::npos ? path : path.substr(slash + 1)))
            img->sprite.SetAsset(s);
    }
}

}  // namespace qd

// SlideInItem is not registered: it leaves OnClickCollider pure, so no object of it can exist. A
// new item kind needs its own line here.
QD_REGISTER_COMPONENT(qd::JustTipItem)
QD_REGISTER_COMPONENT(qd::OutOfMoveTipItem)
QD_REGISTER_COMPONENT(qd::SuccessTipItem)
QD_REGISTER_COMPONENT(qd::FailTipItem)
