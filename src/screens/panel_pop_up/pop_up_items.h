// The items of the two pop-up windows: each is a component on a child node of its window, answers
// to one pop-up kind (set in the layout as "tipType") and handles the buttons of its window while
// its kind is the current one.
#pragma once

#include <string>
#include <string_view>

#include "context/iskin.h"
#include "context/types.h"
#include "engine/components.h"
#include "engine/node.h"
#include "framework/ui/window_context_data.h"

namespace qd {

class LocalizationText;

// "SuccessTip" for CommonTipType::SuccessTip; "None" for a value outside the enumeration.
std::string_view CommonTipTypeName(CommonTipType t);

class IPopUp {
public:
    virtual ~IPopUp() = default;
    // Fills the item from the bag and shows it.
    virtual void OnBeforShow(const UIWindowContextData* showData) = 0;
    // A button of the window was clicked; told apart by the node's name.
    virtual void OnClickCollider(Node* go) = 0;
    virtual void Show(bool active) = 0;
    virtual CommonTipType GetTipType() = 0;
    // Finds the item's nodes; the window calls it when it collects its items.
    virtual void Setup() {}
    // Once the window sits in its layer and has its size.
    virtual void OnCreate() {}
};

// The items that slide in from above the window: they wait with their lower edge on the
// window's upper edge, drop to the centre with a bounce when shown and go back up when hidden.
class SlideInItem : public Component, public IPopUp {
public:
    void Load(const nlohmann::json& f) override;
    // Takes the half heights of the parent and of the item, then puts the item out of sight.
    void OnCreate() override;
    // Drops in and shows.
    void OnBeforShow(const UIWindowContextData* showData) override;
    // Hiding also puts the item back out of sight.
    void Show(bool active) override;
    CommonTipType GetTipType() override { return type; }
    void ResetPos();
    // The heights again; a hidden item waits out of sight of the new screen.
    void OnScreenResized() override;

    CommonTipType type = CommonTipType::None;
    float m_ParentRectHeight = 0;
    float m_rectHeight = 0;

private:
    void TakeHeights();
};

class JustTipItem : public ComponentOf<JustTipItem>, public IPopUp {
public:
    const char* TypeName() const override { return "JustTipItem"; }
    void Load(const nlohmann::json& f) override;
    void Setup() override;
    void OnBeforShow(const UIWindowContextData* showData) override;
    void OnClickCollider(Node* go) override;
    void Show(bool active) override { node()->SetActive(active); }
    CommonTipType GetTipType() override { return m_commonTipType; }

    CommonTipType m_commonTipType = CommonTipType::JustTip;
    LocalizationText* content = nullptr;
};

class OutOfMoveTipItem : public ComponentOf<OutOfMoveTipItem, SlideInItem> {
public:
    OutOfMoveTipItem() { type = CommonTipType::OutOfMoveTip; }
    const char* TypeName() const override { return "OutOfMoveTipItem"; }
    void Setup() override;
    void OnCreate() override;
    void OnClickCollider(Node* go) override;

    Text* m_coinText = nullptr;
    int m_continueCoin = 0;

private:
    void OnContinueVideo();
    void OnContinueCoin();
};

class SuccessTipItem : public ComponentOf<SuccessTipItem, SlideInItem> {
public:
    SuccessTipItem() { type = CommonTipType::SuccessTip; }
    const char* TypeName() const override { return "SuccessTipItem"; }
    void Load(const nlohmann::json& f) override;
    void Setup() override;
    void OnCreate() override;
    void OnBeforShow(const UIWindowContextData* showData) override;
    void OnClickCollider(Node* go) override;

    Text* m_ConinNumber = nullptr;
    LocalizationText* m_LevelNumber = nullptr;
    Node* rewardCoinPos = nullptr;
    Node* fixedCoinPos = nullptr;
    Button* nextBtn = nullptr;
    int m_rewardCoin = 0;
    // Where fixedCoinPos lies, from the item's window.
    std::string fixedCoinPath = "CoinBtn/Coin";

private:
    void OnNext();
};

class FailTipItem : public ComponentOf<FailTipItem>, public IPopUp, public ISkin {
public:
    const char* TypeName() const override { return "FailTipItem"; }
    void Load(const nlohmann::json& f) override;
    void Setup() override;
    void OnBeforShow(const UIWindowContextData* showData) override;
    void OnClickCollider(Node* go) override;
    void Show(bool active) override { node()->SetActive(active); }
    CommonTipType GetTipType() override { return type; }
    void ChangeSkin(int ID) override;

    CommonTipType type = CommonTipType::FailTip;
    Node* Item1 = nullptr;
    Node* Item2 = nullptr;
    Image* m_ItemTargetSprite = nullptr;
    Image* m_ItemTargetSprite2 = nullptr;
    Text* m_ItemNumber = nullptr;
    Text* m_ItemNumber2 = nullptr;
    LocalizationText* m_LevelNumber = nullptr;
};

}  // namespace qd
