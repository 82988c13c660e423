#include "framework/ui/screen_adapt.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/prefab.h"

namespace qd {

namespace {
ScreenInfo CurrentScreen() { return Engine::Current().scene.screen; }
}  // namespace

// On 1440 x 1080, r is 1.333 and d is 1.778, so 300 becomes 400; on 1920 x 1080 it stays 300.
float ScreenAdaptUtil::LengthFromHeight(float length) {
    const ScreenInfo s = CurrentScreen();
    const float r = static_cast<float>(s.width) / static_cast<float>(s.height);
    const float d = width_designed / height_designed;
    return r < d ? length * d / r : length;
}

int ScreenAdaptUtil::LengthFromHeight(int length) {
    return static_cast<int>(LengthFromHeight(static_cast<float>(length)));
}

float ScreenAdaptUtil::LengthFromWidth(float length) {
    const ScreenInfo s = CurrentScreen();
    const float r = static_cast<float>(s.height) / static_cast<float>(s.width);
    const float d = height_designed / width_designed;
    return r < d ? length * d / r : length;
}

int ScreenAdaptUtil::LengthFromWidth(int length) {
    return static_cast<int>(LengthFromWidth(static_cast<float>(length)));
}

void CanvasAdpater::Awake() {
    if (const auto* scaler = node()->GetComponent<CanvasScaler>()) layoutMatch_ = scaler->matchWidthOrHeight;
    Adapt();
}

void CanvasAdpater::Adapt() {
    auto* scaler = node()->GetComponent<CanvasScaler>();
    if (!scaler) return;
    const ScreenInfo s = CurrentScreen();
    const bool wide = static_cast<float>(s.width) / static_cast<float>(s.height) >= 0.7f;
    scaler->matchWidthOrHeight = wide ? 1 : layoutMatch_;
}

void UIAdaptPosFromDesign::Load(const nlohmann::json& f) {
    prefab::Read(f, "adaptX", adaptX);
    prefab::Read(f, "adaptY", adaptY);
}

void UIAdaptPosFromDesign::Awake() {
    designPos = node()->localPosition().xy();
    Adapt();
}

void UIAdaptPosFromDesign::Adapt() {
    if (!enabled()) return;
    const Vec3 p = node()->localPosition();
    node()->SetLocalPosition({adaptX ? ScreenAdaptUtil::LengthFromWidth(designPos.x) : p.x,
                              adaptY ? ScreenAdaptUtil::LengthFromHeight(designPos.y) : p.y, p.z});
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::CanvasAdpater)
QD_REGISTER_COMPONENT(qd::UIAdaptPosFromDesign)
