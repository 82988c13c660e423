// The settings window: the sound and music switches, the interface language, the "Share usage
// data" switch, and by where it was opened either the support mail (home) or continue, replay and
// home (in a level).
#pragma once

#include "engine/components.h"
#include "screens/simple_window.h"

namespace qd {

// A switch of the settings window: its "open" child shows while it is on, "close" while off.
class SoundToggle : public ComponentOf<SoundToggle> {
public:
    const char* TypeName() const override { return "SoundToggle"; }
    void Awake() override;

    Node* open = nullptr;
    Node* close = nullptr;
};

class Panel_Setting : public SimpleWindow<Panel_Setting, UIWindowType::Normal2, UIWindowBgMaskMode::Black> {
public:
    static constexpr const char* kName = "Panel_Setting";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Setting/Panel_Setting";
    // The plate's height in a level and at home.
    static constexpr float kGameHeight = 890;
    static constexpr float kHomeHeight = 750;

    void OnInit() override;
    void OnBeforeShow(const UIWindowContextData* data) override;
    void OnClickBgMask() override;
    void OnClickCollider(Node* button) override;

    void OnToggleShow(SoundToggle* toggle, bool on);
    void ShowGameSetting(bool inGame);

    RectTransform* BG = nullptr;
    SoundToggle* toggle_voice = nullptr;
    SoundToggle* toggle_music = nullptr;
    SoundToggle* toggle_share = nullptr;
    Node* contactItem = nullptr;
    Node* continueItem = nullptr;
    Node* replayItem = nullptr;
    Node* homeItem = nullptr;
    Node* listBtn = nullptr;
};

}  // namespace qd
