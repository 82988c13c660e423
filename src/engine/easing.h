// Easing curves: pure functions of t in [0, 1] (clamped), 0 at t = 0 and 1 at t = 1. The Back and
// Elastic curves overshoot in between. The curves are tweeny's.
#pragma once

#include <string_view>

namespace qd {

// clang-format off
enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};
// clang-format on

float Evaluate(Ease ease, float t);
// "OutBack" -> Ease::OutBack; false for an unknown name.
bool ParseEase(std::string_view name, Ease* out);

}  // namespace qd
