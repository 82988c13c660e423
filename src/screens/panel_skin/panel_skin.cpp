#include "screens/panel_skin/panel_skin.h"

#include "data/player_data_mgr.h"
#include "engine/log.h"
#include "screens/panel_skin/skin_mgr.h"

namespace qd {

void Panel_Skin::OnInit() {
    SelectedImg1 = node()->Find("SkinMenu/SkinBG/SkinBtn1/SelectedImg");
    SelectedImg2 = node()->Find("SkinMenu/SkinBG/SkinBtn2/SelectedImg");
    if (!SelectedImg1 || !SelectedImg2) log::Error("Panel_Skin: a selection mark is missing");
    currentSkinID = PlayerDataMgr::Instance().UserData().skinID;
    ShowMarks();
}

void Panel_Skin::ShowMarks() {
    if (SelectedImg1) SelectedImg1->SetActive(currentSkinID == 0);
    if (SelectedImg2) SelectedImg2->SetActive(currentSkinID == 1);
}

void Panel_Skin::OnClickBgMask() { Hide(); }

void Panel_Skin::OnClickCollider(Node* button) {
    const std::string& name = button->name;
    PlayerDataMgr& progress = PlayerDataMgr::Instance();
    if (name == "SkinBtn1") {
        progress.SetSkin(0);
        TryChangeSkin();
    } else if (name == "SkinBtn2") {
        progress.SetSkin(1);
        TryChangeSkin();
    } else if (name == "CloseBtn") {
        Hide();
    }
}

void Panel_Skin::TryChangeSkin() {
    const int wanted = PlayerDataMgr::Instance().UserData().skinID;
    // With currentSkinID 0, a click on SkinBtn2 makes wanted 1 and goes on; a second click finds 1
    // on both sides and stops, so nothing is re-skinned twice.
    if (currentSkinID == wanted) return;
    currentSkinID = wanted;
    SkinMgr::Instance().ChangeSkin(currentSkinID);
    ShowMarks();
}

}  // namespace qd
