// The level chooser: pages of twelve level buttons that the player swipes or steps through with
// the arrows, the page dots below with the page number over them ("3 / 11"), and the way back to
// the start screen.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class LevelScrollView;
class DotScrollview;
class Text;

class Panel_LevelList
    : public SimpleWindow<Panel_LevelList, UIWindowType::Normal2, UIWindowBgMaskMode::None> {
public:
    static constexpr const char* kName = "Panel_LevelList";
    static constexpr const char* kResPath = "UIPrefabs/Panel_LevelList/Panel_LevelList";

    void OnInit() override;
    void OnShow(const UIWindowContextData* data) override;
    void OnClickCollider(Node* button) override;
    // The back key leaves as "BackBtn" does.
    void OnAndroidBackDown() override;

    LevelScrollView* m_LevelScrollView = nullptr;
    DotScrollview* m_DotScrollview = nullptr;
    Node* m_LeftBtn = nullptr;
    Node* m_RightBtn = nullptr;
    Text* m_PageText = nullptr;  // "page / pages", counted from 1

private:
    void OnPageChange(int page);
};

}  // namespace qd
