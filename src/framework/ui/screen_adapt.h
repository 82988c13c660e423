// Small screen-adaptation pieces: the canvas match switch for wide screens and the design-size
// position scaling used by a few interface nodes.
#pragma once

#include "engine/components.h"
#include "engine/node.h"

namespace qd {

// Lengths from a landscape design size (1920 x 1080) to the current screen.
struct ScreenAdaptUtil {
    static constexpr float width_designed = 1920;
    static constexpr float height_designed = 1080;
    // r = screen w / h, d = 1920 / 1080: length * d / r when r < d, else length.
    static float LengthFromHeight(float length);
    static int LengthFromHeight(int length);
    // r = screen h / w, d = 1080 / 1920: length * d / r when r < d, else length.
    static float LengthFromWidth(float length);
    static int LengthFromWidth(int length);
};

// On a canvas: on a screen at least 0.7 as wide as it is tall, the canvas scaler matches height
// (1); otherwise the match set in the layout stays. Decided when created and again whenever the
// screen changes size.
class CanvasAdpater : public ComponentOf<CanvasAdpater> {
public:
    const char* TypeName() const override { return "CanvasAdpater"; }
    void Awake() override;
    void OnScreenResized() override { Adapt(); }

private:
    void Adapt();
    float layoutMatch_ = 0;  // the scaler's match as the layout set it
};

// On an interface node: its design position is rescaled to the screen, when created and whenever
// the screen changes size.
class UIAdaptPosFromDesign : public ComponentOf<UIAdaptPosFromDesign> {
public:
    const char* TypeName() const override { return "UIAdaptPosFromDesign"; }
    void Load(const nlohmann::json& f) override;
    void Awake() override;
    void OnScreenResized() override { Adapt(); }

    bool adaptX = true;
    bool adaptY = true;
    Vec2 designPos;

private:
    void Adapt();
};

}  // namespace qd
