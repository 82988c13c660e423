// The skin-aware components: each announces itself to the skin registry when it is created and
// takes the look of the skin it is given. The lists hold one entry per skin (0 and 1); a skin
// beyond a list leaves the look as it is, and so does a missing target.
#pragma once

#include <string>
#include <vector>

#include "context/iskin.h"
#include "engine/components.h"

namespace qd {

class BlockBehav;

// A block's picture: the board's item sprite of the current skin for the block's type.
class SkinBlockItem : public ComponentOf<SkinBlockItem>, public ISkin {
public:
    const char* TypeName() const override { return "SkinBlockItem"; }
    void Awake() override;
    void OnDestroy() override;
    void ChangeSkin(int ID) override;

    SpriteRenderer* m_target = nullptr;
    BlockBehav* m_behav = nullptr;
};

// An interface image per skin; an empty entry hides the image (fully transparent).
class SkinImgItem : public ComponentOf<SkinImgItem>, public ISkin {
public:
    const char* TypeName() const override { return "SkinImgItem"; }
    void Load(const nlohmann::json& f) override;  // "skins", "setNativeSize", "callChangeSkinImmediately"
    void Awake() override;
    void ChangeSkin(int ID) override;

    std::vector<std::string> m_skins;
    Image* m_target = nullptr;
    RectTransform* m_rectTrans = nullptr;
    bool SetNativeSize = false;
    bool CallChangeSkinImmediately = false;
};

// A world sprite per skin.
class SkinSpriteItem : public ComponentOf<SkinSpriteItem>, public ISkin {
public:
    const char* TypeName() const override { return "SkinSpriteItem"; }
    void Load(const nlohmann::json& f) override;  // "skins"
    void Awake() override;
    void ChangeSkin(int ID) override;

    std::vector<std::string> m_skins;
    SpriteRenderer* m_target = nullptr;
};

// A text colour per skin.
class SkinTextItem : public ComponentOf<SkinTextItem>, public ISkin {
public:
    const char* TypeName() const override { return "SkinTextItem"; }
    void Load(const nlohmann::json& f) override;  // "skins" (colours), "callChangeSkinImmediately"
    void Awake() override;
    void ChangeSkin(int ID) override;

    std::vector<Color> m_skins;
    Text* m_target = nullptr;
    bool CallChangeSkinImmediately = false;
};

}  // namespace qd
