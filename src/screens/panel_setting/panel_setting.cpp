#include "screens/panel_setting/panel_setting.h"

#include <any>

#include "context/game_flow.h"
#include "context/game_tool.h"
#include "data/localization.h"
#include "data/player_data_mgr.h"
#include "engine/log.h"
#include "engine/prefab.h"
#include "services/sdk_third_part.h"

namespace qd {

namespace {
// The order the language row cycles the languages in; the row's label names each in itself (its
// text "Setting.LanguageName" in every column of the language table).
constexpr LanguageName kLanguageCycle[] = {LanguageName::c_english, LanguageName::c_chs,
                                           LanguageName::c_portuguese, LanguageName::c_russian};

size_t LanguageIndex(LanguageName language) {
    for (size_t i = 0; i < std::size(kLanguageCycle); ++i)
        if (kLanguageCycle[i] == language) return i;
    return 0;
}

Node* Required(Node* root, const char* path) {
    Node* n = root ? root->Find(path) : nullptr;
    if (!n) log::Error("Panel_Setting: \"{}\" is missing", path);
    return n;
}

SoundToggle* ToggleAt(Node* root, const char* path) {
    Node* n = Required(root, path);
    return n ? n->GetOrAddComponent<SoundToggle>() : nullptr;
}
}  // namespace

void SoundToggle::Awake() {
    open = node()->Find("open");
    close = node()->Find("close");
}

void Panel_Setting::OnInit() {
    Node* bg = Required(node(), "BG");
    BG = bg ? bg->rect() : nullptr;
    toggle_voice = ToggleAt(bg, "VOICE");
    toggle_music = ToggleAt(bg, "MUSIC");
    toggle_share = ToggleAt(bg, "SHARE");
    listBtn = Required(bg, "ListBtn");
    contactItem = Required(bg, "ListBtn/ContactUs");
    continueItem = Required(bg, "ListBtn/ContinueBtn");
    replayItem = Required(bg, "ListBtn/REPLAYBtn");
    homeItem = Required(bg, "ListBtn/HOMEBtn");
    const Player& record = PlayerDataMgr::Instance().UserData();
    OnToggleShow(toggle_voice, record.voiceOn);
    OnToggleShow(toggle_music, record.musicOn);
    OnToggleShow(toggle_share, ShareUsageData::Get());
}

void Panel_Setting::OnToggleShow(SoundToggle* toggle, bool on) {
    if (!toggle) return;
    // The toggle's Awake finds its children; a toggle made before its node was ever active has
    // not run it yet.
    if (!toggle->open && !toggle->close) toggle->Awake();
    if (toggle->open) toggle->open->SetActive(on);
    if (toggle->close) toggle->close->SetActive(!on);
}

void Panel_Setting::OnBeforeShow(const UIWindowContextData* data) {
    std::string uitype;
    if (data)
        if (auto v = data->GetAs<std::string>("uitype")) uitype = *v;
    ShowGameSetting(uitype != "home");
}

void Panel_Setting::ShowGameSetting(bool inGame) {
    for (Node* n : {continueItem, replayItem, homeItem})
        if (n) n->SetActive(inGame);
    if (contactItem) contactItem->SetActive(!inGame);
    if (BG) BG->sizeDelta.y = inGame ? kGameHeight : kHomeHeight;
    // The square buttons carry their captions below them, so their row stands higher; either row
    // keeps the gap to the switches above it that the switches keep to the ribbon.
    if (RectTransform* row = listBtn ? listBtn->rect() : nullptr) row->anchoredPosition.y = inGame ? 194 : 86;
}

void Panel_Setting::OnClickBgMask() { Hide(); }

void Panel_Setting::OnClickCollider(Node* button) {
    const std::string& name = button->name;
    PlayerDataMgr& progress = PlayerDataMgr::Instance();
    const Player& record = progress.UserData();
    IGameFlow* flow = GameFlow();
    if (name == "ContinueBtn" || name == "CloseBtn") {
        Hide();
    } else if (name == "REPLAYBtn") {
        Hide();
        if (flow) flow->RestartGame();
    } else if (name == "HOMEBtn") {
        Hide();
        if (flow) flow->BackHome();
    } else if (name == "VOICE") {
        progress.SetVoice(!record.voiceOn);
        OnToggleShow(toggle_voice, record.voiceOn);
        if (flow) flow->OpenVoice(record.voiceOn);
    } else if (name == "MUSIC") {
        progress.SetMusic(!record.musicOn);
        OnToggleShow(toggle_music, record.musicOn);
        if (flow) flow->OpenMusic(record.musicOn);
    } else if (name == "SHARE") {
        const bool on = !ShareUsageData::Get();
        ShareUsageData::Set(on);
        OnToggleShow(toggle_share, on);
    } else if (name == "ContactUs") {
        GameTool::OpenEmail();
    } else if (name == "LanguageBtn") {
        LocalizationMgr& loc = LocalizationMgr::Instance();
        const size_t next = (LanguageIndex(loc.CurrentLanguage()) + 1) % std::size(kLanguageCycle);
        loc.SetLanguage(kLanguageCycle[next]);
    }
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::SoundToggle)
