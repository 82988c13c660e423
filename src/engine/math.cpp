/*
 * Converts colours to and from hex text and builds, joins, inverts and takes apart 2D affine maps.
 * In a map, (a, b) is where the x axis goes and (c, d) where the y axis goes; z has its own scale
 * and offset. Angles go in and out in degrees.
 */
#include "engine/math.h"

#include <cstdio>
#include <numbers>

namespace qd {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool Color::Parse(std::string_view text, Color* out) {
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return false;
    // Collected here first so *out is written only once every digit has passed. Alpha stays 1 for
    // the short form.
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        int hi = HexDigit(text[1 + i * 2]), lo = HexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    *out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

std::string Color::ToHex() const {
    // Clamps first, so out-of-range channels still give two digits; 0.5 becomes 127.5, rounds to
    // 128 and prints as 80.
    auto byte = [](float v) {
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        return static_cast<unsigned>(std::lround(v * 255.0f));
    };
    char buf[10];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(r), byte(g), byte(b), byte(a));
    return buf;
}

Affine Affine::Trs(Vec3 t, float rotationDeg, Vec3 s) {
    Affine m;
    if (rotationDeg == 0.0f) {
        m.a = s.x;
        m.d = s.y;
    } else {
        const float rad = rotationDeg * std::numbers::pi_v<float> / 180.0f;
        const float cs = std::cos(rad), sn = std::sin(rad);
        m.a = cs * s.x;
        m.b = sn * s.x;
        m.c = -sn * s.y;
        m.d = cs * s.y;
    }
    m.tx = t.x;
    m.ty = t.y;
    m.sz = s.z;
    m.tz = t.z;
    return m;
}

Affine Affine::operator*(const Affine& o) const {
    Affine m;
    m.a = a * o.a + c * o.b;
    m.b = b * o.a + d * o.b;
    m.c = a * o.c + c * o.d;
    m.d = b * o.c + d * o.d;
    m.tx = a * o.tx + c * o.ty + tx;
    m.ty = b * o.tx + d * o.ty + ty;
    m.sz = sz * o.sz;
    m.tz = sz * o.tz + tz;
    return m;
}

Affine Affine::Inverse() const {
    const float det = a * d - b * c;
    if (det == 0.0f || sz == 0.0f) return Affine{};
    Affine m;
    m.a = d / det;
    m.b = -b / det;
    m.c = -c / det;
    m.d = a / det;
    // Uses the inverted a to d, so it must follow them. Scale 2 with offset 6 inverts to 0.5 and
    // -3, taking 10 back to 2.
    m.tx = -(m.a * tx + m.c * ty);
    m.ty = -(m.b * tx + m.d * ty);
    m.sz = 1.0f / sz;
    m.tz = -tz / sz;
    return m;
}

Vec3 Affine::LossyScale() const {
    const float sx = std::sqrt(a * a + b * b);
    float sy = std::sqrt(c * c + d * d);
    // A negative determinant means a mirrored map. The flip is always put on y, so scale (-1, 1)
    // reads back as (1, -1) with a rotation of 180 degrees.
    if (a * d - b * c < 0) sy = -sy;
    return {sx, sy, sz};
}

float Affine::RotationDeg() const { return std::atan2(b, a) * 180.0f / std::numbers::pi_v<float>; }

}  // namespace qd
