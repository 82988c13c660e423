#include "screens/panel_level_list/level_item.h"

#include <nlohmann/json.hpp>
#include <string>

#include "context/game_flow.h"
#include "engine/log.h"
#include "engine/prefab.h"
#include "framework/ui/ui_manager.h"
#include "framework/ui/window_services.h"
#include "screens/panel_level_list/panel_level_list.h"
#include "services/event_manager.h"

namespace qd {

void LevelItem::Load(const nlohmann::json& f) { prefab::Read(f, "comingSoonFontSize", comingSoonFontSize); }

// Copies only the prefab setting; the copy's Init must find its own parts and bind its own tap.
std::unique_ptr<Component> LevelItem::Clone() const {
    auto c = std::make_unique<LevelItem>();
    c->comingSoonFontSize = comingSoonFontSize;
    return c;
}

void LevelItem::SetText(const std::string& text, bool comingSoon) {
    // May run before Awake. Init also notes the prefab's font size, which brings a number back to
    // full size after the slot has shown the coming-soon text.
    Init();
    if (!LevelText) return;
    LevelText->text = text;
    LevelText->fontSize = comingSoon ? comingSoonFontSize : numberFontSize_;
}

void LevelItem::ShowStars(int stars) {
    Init();
    shownStars = stars;
    Node* row = node()->Find("Stars");
    if (!row) return;
    row->SetActive(stars > 0);
    for (int i = 0; i < 3; ++i)
        if (Node* star = row->Find("Star" + std::to_string(i + 1)))
            if (auto* image = star->GetComponent<Image>())
                image->sprite.Set(i < stars ? "Sprites/UI/IconStar" : "Sprites/UI/IconStarEmpty");
}

void LevelItem::Init() {
    if (inited_) return;
    inited_ = true;
    itemBtn = node()->GetComponent<Button>();
    if (Node* t = node()->Find("LevelText")) LevelText = t->GetComponent<Text>();
    if (LevelText) numberFontSize_ = LevelText->fontSize;
    DisableImg = node()->Find("DisableImg");
    NowFlag = node()->Find("NowFlag");
    if (!itemBtn || !LevelText || !DisableImg || !NowFlag)
        log::Error("LevelItem \"{}\": a button with \"LevelText\", \"DisableImg\" and \"NowFlag\" is needed",
                   node()->Path());
    if (itemBtn) itemBtn->AddListener([this] { OnClick(); });
}

void LevelItem::OnClick() {
    if (!itemBtn || !itemBtn->IsInteractable()) return;
    // Against a second tap while the level starts.
    itemBtn->interactable = false;
    PlayClickSound();
    if (IGameFlow* flow = GameFlow()) flow->StartLevel(levelID);
    if (UIManager* ui = UIManager::InstanceNotAutoCreate()) ui->HideWindow<Panel_LevelList>(true);
    EventManager::GameStart(std::to_string(levelID), "list");
}

void LevelItemList::Load(const nlohmann::json& f) {
    prefab::Read(f, "columns", columns);
    prefab::Read(f, "cellSize", cellSize);
}

std::unique_ptr<Component> LevelItemList::Clone() const {
    auto c = std::make_unique<LevelItemList>();
    c->columns = columns;
    c->cellSize = cellSize;
    return c;
}

// The guard is set before the template is looked up, so a missing template is reported once and
// not retried; a different count later changes nothing.
void LevelItemList::Fill(int count) {
    if (filled_) return;
    filled_ = true;
    LevelItemTemplate = node()->Find("LevelItemTemplate");
    if (!LevelItemTemplate) {
        log::Error("LevelItemList \"{}\": no \"LevelItemTemplate\"", node()->Path());
        return;
    }
    LevelItemTemplate->SetActive(false);
    const int cols = std::max(1, columns);
    // Rounds up: 10 buttons in 3 columns give 4 rows.
    const int rows = (count + cols - 1) / cols;
    for (int i = 0; i < count; ++i) {
        Node* copy = node()->AddChild(LevelItemTemplate->CloneTree());
        copy->SetActive(true);
        auto* item = copy->GetComponent<LevelItem>();
        if (!item) {
            log::Error("没有添加LevelItem脚本");
            continue;
        }
        item->Init();
        if (RectTransform* r = copy->rect()) {
            r->anchorMin = r->anchorMax = {0.5f, 0.5f};
            const int col = i % cols, row = i / cols;
            // With 3 columns of 260 the x offsets are -260, 0 and 260; with 3 rows the first sits
            // at y 260, so rows run downwards.
            r->anchoredPosition = {(static_cast<float>(col) - static_cast<float>(cols - 1) / 2) * cellSize.x,
                                   (static_cast<float>(rows - 1) / 2 - static_cast<float>(row)) * cellSize.y};
        }
        m_levelItems.push_back(item);
    }
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::LevelItem)
QD_REGISTER_COMPONENT(qd::LevelItemList)
