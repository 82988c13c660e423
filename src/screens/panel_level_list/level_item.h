// One level button of the level list, and one page of them.
#pragma once

#include <string>
#include <vector>

#include "engine/components.h"

namespace qd {

// A level button: its number, a lock overlay over it and the marker of the level being played.
// Finds "LevelText", "DisableImg" and "NowFlag" below its node; a tap starts its level.
class LevelItem : public Component {
public:
    const char* TypeName() const override { return "LevelItem"; }
    void Load(const nlohmann::json& f) override;
    std::unique_ptr<Component> Clone() const override;
    void Awake() override { Init(); }
    // Finds the parts and binds the tap, once; safe before Awake.
    void Init();
    void OnClick();
    // The number of a level, or the two-line "COMING SOON" slot in its smaller size.
    void SetText(const std::string& text, bool comingSoon);
    // The best stars the level was won with, under its number; none shows nothing.
    void ShowStars(int stars);

    Button* itemBtn = nullptr;
    Text* LevelText = nullptr;
    Node* DisableImg = nullptr;
    Node* NowFlag = nullptr;
    int levelID = 0;
    int shownStars = 0;
    float comingSoonFontSize = 34;

private:
    bool inited_ = false;
    float numberFontSize_ = 0;
};

// One page: `OnePageCount` copies of the level button template ("LevelItemTemplate" below the
// page, kept hidden), laid out in a grid of `columns` cells of `cellSize`, centred on the page.
class LevelItemList : public Component {
public:
    const char* TypeName() const override { return "LevelItemList"; }
    void Load(const nlohmann::json& f) override;
    std::unique_ptr<Component> Clone() const override;

    // Makes the buttons the first time; later calls keep them.
    void Fill(int count);

    std::vector<LevelItem*> m_levelItems;
    Node* LevelItemTemplate = nullptr;
    int columns = 3;
    Vec2 cellSize{260, 260};

private:
    bool filled_ = false;
};

}  // namespace qd
