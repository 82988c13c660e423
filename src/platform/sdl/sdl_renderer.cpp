// Drawing the scene's draw list with SDL_Renderer.
#include "platform/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace qd {

namespace {
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
constexpr int kMaxTextPx = 512;
constexpr uint64_t kWhiteId = 0;  // the pictures' ids start at 1
}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, size_t spriteBudgetBytes)
    : renderer_(renderer), sprites_(renderer, spriteBudgetBytes), texts_(renderer) {
    white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    const Uint32 pixel = 0xFFFFFFFF;
    SDL_UpdateTexture(white_, nullptr, &pixel, 4);
    SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
}

SdlRenderer::~SdlRenderer() {
    SDL_DestroyTexture(white_);
    if (layer_.texture) SDL_DestroyTexture(layer_.texture);
}

SdlRenderer::Call* SdlRenderer::Quad(SDL_Texture* texture, uint64_t textureId, const Affine& m,
                                     const Rect& local, Color color, bool flipX, bool flipY) {
    const Vec3 topLeft = m.Apply({local.x, local.y + local.h, 0});
    const Vec2 ex = m.ApplyVector({local.w, 0});   // where the texture's rows run
    const Vec2 ey = m.ApplyVector({0, -local.h});  // where its columns run, top to bottom
    const float w = Length(ex), h = Length(ey);
    if (w < 0.01f || h < 0.01f || color.a <= 0) return nullptr;
    Call& call = prepared_.calls.emplace_back();
    call.clipped = itemClipped_;
    call.clip = itemClip_;
    call.texture = texture;
    call.textureId = textureId;
    call.color = {Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
    const float dot = ex.x * ey.x + ex.y * ey.y;
    if (std::fabs(dot) <= 1e-3f * w * h) {
        // A rectangle, perhaps rotated or mirrored.
        const bool mirrored = ex.x * ey.y - ex.y * ey.x < 0;
        call.op = Call::Op::Copy;
        call.flip = static_cast<uint8_t>((flipX ? SDL_FLIP_HORIZONTAL : 0) |
                                         ((flipY != mirrored) ? SDL_FLIP_VERTICAL : 0));
        const float angle = std::atan2(ex.y, ex.x) * 180.0f / std::numbers::pi_v<float>;
        const float cx = topLeft.x + (ex.x + ey.x) / 2, cy = topLeft.y + (ex.y + ey.y) / 2;
        call.v[0] = cx - w / 2;
        call.v[1] = cy - h / 2;
        call.v[2] = w;
        call.v[3] = h;
        call.v[4] = angle;
        return &call;
    }
    // Sheared (a non-uniform scale above a rotation): two textured triangles.
    call.op = Call::Op::Geometry;
    const float u0 = flipX ? 1.0f : 0.0f, v0 = flipY ? 1.0f : 0.0f;
    const float u1 = 1 - u0, v1 = 1 - v0;
    call.v = {topLeft.x,
              topLeft.y,
              u0,
              v0,
              topLeft.x + ex.x,
              topLeft.y + ex.y,
              u1,
              v0,
              topLeft.x + ex.x + ey.x,
              topLeft.y + ex.y + ey.y,
              u1,
              v1,
              topLeft.x + ey.x,
              topLeft.y + ey.y,
              u0,
              v1};
    return &call;
}

void SdlRenderer::Text(const DrawItem& item, AssetStore& assets) {
    const qd::Text& t = *item.text;
    const float pxPerLocal = Length(item.toScreen.ApplyVector({0, 1}));
    const float emLocal = t.fontSize * item.textScale;
    const int px = static_cast<int>(std::lround(emLocal * pxPerLocal));
    if (px < 1 || px > kMaxTextPx) return;
    const float unit = emLocal / static_cast<float>(px);  // local units per picture pixel
    const int wrap = item.local.w > 0 ? static_cast<int>(item.local.w / unit) : 0;
    const int outline = static_cast<int>(std::lround(t.outlineWidth * item.textScale * pxPerLocal));

    const auto fill = texts_.Get(assets, t, px, wrap, 0);
    if (!fill.texture) return;
    const float w = fill.width * unit, h = fill.height * unit;
    const Rect& r = item.local;
    const float x = t.align == TextAlign::Left    ? r.x
                    : t.align == TextAlign::Right ? r.x + r.w - w
                                                  : r.x + (r.w - w) / 2;
    const float y = t.valign == TextVAlign::Bottom ? r.y
                    : t.valign == TextVAlign::Top  ? r.y + r.h - h
                                                   : r.y + (r.h - h) / 2;
    if (outline > 0 && t.outlineColor.a > 0) {
        if (const auto edge = texts_.Get(assets, t, px, wrap, outline); edge.texture) {
            // The outline picture is wider by the outline on each side; centre it on the glyphs.
            const float ow = edge.width * unit, oh = edge.height * unit;
            Color c = t.outlineColor;
            c.a *= t.color.a > 0 ? item.color.a / t.color.a : 1;  // the canvas-group fade
            Quad(edge.texture, edge.id, item.toScreen, {x - (ow - w) / 2, y - (oh - h) / 2, ow, oh}, c);
        }
    }
    Quad(fill.texture, fill.id, item.toScreen, {x, y, w, h}, item.color);
}

void SdlRenderer::Prepare(const Scene& scene, AssetStore& assets) {
    Color background = Color::Black();
    if (const Camera* main = scene.MainCamera(); main && main->clear) background = main->background;
    prepared_.background = {Channel(background.r), Channel(background.g), Channel(background.b)};
    SDL_GetRendererOutputSize(renderer_, &prepared_.width, &prepared_.height);
    scene.CollectDrawList(items_);
    // A frame that needs new SVG sizes gathers them all first and has them rasterised together.
    sprites_.SetDeferring(true);
    PrepareCalls(assets);
    sprites_.SetDeferring(false);
    if (sprites_.AnyDeferred()) {
        sprites_.LoadDeferred();
        PrepareCalls(assets);
    }
    sprites_.EndFrame();
    texts_.EndFrame();
}

void SdlRenderer::PrepareCalls(AssetStore& assets) {
    prepared_.calls.clear();
    for (const DrawItem& item : items_) {
        itemClipped_ = item.clipped;
        if (item.clipped) {
            // Edges rounded to the nearest pixel line, as the quads' own edges are.
            const int x0 = static_cast<int>(std::lround(item.clip.x)),
                      y0 = static_cast<int>(std::lround(item.clip.y));
            itemClip_ = {x0, y0, static_cast<int>(std::lround(item.clip.x + item.clip.w)) - x0,
                         static_cast<int>(std::lround(item.clip.y + item.clip.h)) - y0};
        } else {
            itemClip_ = {};
        }
        switch (item.kind) {
            case DrawItem::Kind::Sprite: {
                const Vec2 ex = item.toScreen.ApplyVector({item.local.w, 0});
                const Vec2 ey = item.toScreen.ApplyVector({0, item.local.h});
                if (const auto t = sprites_.Get(*item.sprite, Length(ex), Length(ey)); t.texture)
                    if (Call* call = Quad(t.texture, t.id, item.toScreen, item.local, item.color, item.flipX,
                                          item.flipY))
                        call->opaque = t.opaque && call->color[3] == 255;
                break;
            }
            case DrawItem::Kind::Rect:
                if (Call* call = Quad(white_, kWhiteId, item.toScreen, item.local, item.color))
                    call->opaque = call->color[3] == 255;
                break;
            case DrawItem::Kind::Text: Text(item, assets); break;
        }
    }
    itemClipped_ = false;
    itemClip_ = {};
}

bool SdlRenderer::Changed() const {
    return !anySubmitted_ || prepared_.background != submitted_.background ||
           prepared_.width != submitted_.width || prepared_.height != submitted_.height ||
           prepared_.calls != submitted_.calls;
}

namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

template <class T>
uint64_t Bits(T v) {
    uint64_t out = 0;
    static_assert(sizeof(T) <= sizeof out);
    std::memcpy(&out, &v, sizeof v);
    return out;
}

}  // namespace

void SdlRenderer::ResetClip() {
    SDL_RenderSetClipRect(renderer_, nullptr);
    clipping_ = false;
}

void SdlRenderer::Make(const Call& call) {
    if (call.clipped != clipping_ || (call.clipped && call.clip != clip_)) {
        if (call.clipped) {
            const SDL_Rect r{call.clip[0], call.clip[1], call.clip[2], call.clip[3]};
            SDL_RenderSetClipRect(renderer_, &r);
        } else {
            SDL_RenderSetClipRect(renderer_, nullptr);
        }
        clipping_ = call.clipped;
        clip_ = call.clip;
    }
    if (call.op == Call::Op::Copy) {
        const auto& c = call.color;
        SDL_SetTextureColorMod(call.texture, c[0], c[1], c[2]);
        SDL_SetTextureAlphaMod(call.texture, c[3]);
        // Blending an opaque picture gives the picture itself, at several times the cost in the
        // software renderer.
        SDL_SetTextureBlendMode(call.texture, call.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        const SDL_FRect dst{call.v[0], call.v[1], call.v[2], call.v[3]};
        SDL_RenderCopyExF(renderer_, call.texture, nullptr, &dst, call.v[4], nullptr,
                          static_cast<SDL_RendererFlip>(call.flip));
        return;
    }
    const SDL_Color c{call.color[0], call.color[1], call.color[2], call.color[3]};
    SDL_Vertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = SDL_Vertex{{call.v[4 * i], call.v[4 * i + 1]}, c, {call.v[4 * i + 2], call.v[4 * i + 3]}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetTextureColorMod(call.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(call.texture, 255);
    SDL_SetTextureBlendMode(call.texture, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, call.texture, quad, 4, indices, 6);
}

// Where a call may draw: its rectangle, turned or sheared, a pixel or two wider for the
// filtering at its edges, within its clip.
SdlRenderer::Box SdlRenderer::BoxOf(const Call& c) {
    Box b{};
    if (c.op == Call::Op::Copy) {
        const float cx = c.v[0] + c.v[2] / 2, cy = c.v[1] + c.v[3] / 2;
        const float a = c.v[4] * std::numbers::pi_v<float> / 180.0f;
        const float hw = (std::fabs(c.v[2] * std::cos(a)) + std::fabs(c.v[3] * std::sin(a))) / 2;
        const float hh = (std::fabs(c.v[2] * std::sin(a)) + std::fabs(c.v[3] * std::cos(a))) / 2;
        b = {cx - hw, cy - hh, cx + hw, cy + hh};
    } else {
        b = {c.v[0], c.v[1], c.v[0], c.v[1]};
        for (int i = 1; i < 4; ++i) {
            b.x0 = std::min(b.x0, c.v[4 * i]);
            b.y0 = std::min(b.y0, c.v[4 * i + 1]);
            b.x1 = std::max(b.x1, c.v[4 * i]);
            b.y1 = std::max(b.y1, c.v[4 * i + 1]);
        }
    }
    constexpr float kBleed = 2;
    b = {b.x0 - kBleed, b.y0 - kBleed, b.x1 + kBleed, b.y1 + kBleed};
    if (c.clipped)
        b = {std::max(b.x0, static_cast<float>(c.clip[0])), std::max(b.y0, static_cast<float>(c.clip[1])),
             std::min(b.x1, static_cast<float>(c.clip[0] + c.clip[2])),
             std::min(b.y1, static_cast<float>(c.clip[1] + c.clip[3]))};
    return b;
}

bool SdlRenderer::Overlaps(const Box& b) const {
    for (const Box& m : movingBoxes_)
        if (b.x0 < m.x1 && m.x0 < b.x1 && b.y0 < m.y1 && m.y0 < b.y1) return true;
    return false;
}

void SdlRenderer::Part() {
    still_.clear();
    moving_.clear();
    movingBoxes_.clear();
    const bool sameScreen = anySubmitted_ && submitted_.width == prepared_.width &&
                            submitted_.height == prepared_.height &&
                            submitted_.background == prepared_.background;
    auto hash = [](const Call& c) {
        uint64_t h = Mix(static_cast<uint64_t>(c.op), c.textureId);
        h = Mix(h, Bits(c.color) ^ (uint64_t{c.flip} << 32) ^ (uint64_t{c.opaque} << 40) ^
                       (uint64_t{c.clipped} << 48));
        for (int v : c.clip) h = Mix(h, static_cast<uint32_t>(v));
        for (float v : c.v) h = Mix(h, Bits(v));
        return h;
    };
    submittedByHash_.clear();
    if (sameScreen) {
        for (size_t i = 0; i < submitted_.calls.size(); ++i)
            submittedByHash_.emplace_back(hash(submitted_.calls[i]), static_cast<uint32_t>(i));
        std::sort(submittedByHash_.begin(), submittedByHash_.end());
    }
    auto wasThere = [&](const Call& c) {
        const uint64_t h = hash(c);
        for (auto it = std::lower_bound(submittedByHash_.begin(), submittedByHash_.end(),
                                        std::pair{h, uint32_t{0}});
             it != submittedByHash_.end() && it->first == h; ++it)
            if (submitted_.calls[it->second] == c) return true;
        return false;
    };
    for (const Call& c : prepared_.calls) {
        const Box b = BoxOf(c);
        if (!wasThere(c) || Overlaps(b)) {
            moving_.push_back(c);
            movingBoxes_.push_back(b);
        } else {
            still_.push_back(c);
        }
    }
}

bool SdlRenderer::DrawLayer() {
    const int w = prepared_.width, h = prepared_.height;
    if (w <= 0 || h <= 0) return false;
    if (layer_.texture && (layer_.width != w || layer_.height != h)) {
        SDL_DestroyTexture(layer_.texture);
        layer_.texture = nullptr;
    }
    if (!layer_.texture) {
        // The software renderer draws into the window's surface: a layer of that format blends
        // exactly as the screen does, and its copy is a plain copy of rows.
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        if (info.flags & SDL_RENDERER_SOFTWARE) {
            if (SDL_Window* window = SDL_RenderGetWindow(renderer_))
                if (SDL_Surface* screen = SDL_GetWindowSurface(window)) format = screen->format->format;
        } else if (info.num_texture_formats > 0) {
            format = info.texture_formats[0];
        }
        layer_.texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!layer_.texture) return false;
        SDL_SetTextureBlendMode(layer_.texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(layer_.texture, SDL_ScaleModeNearest);
        layer_.width = w;
        layer_.height = h;
    }
    if (SDL_SetRenderTarget(renderer_, layer_.texture) != 0) return false;
    ResetClip();
    const auto& bg = prepared_.background;
    SDL_SetRenderDrawColor(renderer_, bg[0], bg[1], bg[2], 255);
    SDL_RenderClear(renderer_);
    for (const Call& call : still_) Make(call);
    SDL_SetRenderTarget(renderer_, nullptr);
    ResetClip();
    layer_.background = bg;
    layer_.calls = still_;
    layer_.valid = true;
    ++layersDrawn_;
    return true;
}

bool SdlRenderer::LayerHolds() {
    over_.clear();
    movingBoxes_.clear();
    if (!layer_.valid || layer_.width != prepared_.width || layer_.height != prepared_.height ||
        layer_.background != prepared_.background)
        return false;
    size_t next = 0;  // the layer's next call to find
    for (const Call& c : prepared_.calls) {
        if (next < layer_.calls.size() && c == layer_.calls[next]) {
            if (Overlaps(BoxOf(c))) return false;  // it would have to lie over a call drawn after the layer
            ++next;
        } else {
            over_.push_back(c);
            movingBoxes_.push_back(BoxOf(c));
        }
    }
    return next == layer_.calls.size();
}

void SdlRenderer::Submit() {
    Part();
    stillFrames_ = !still_.empty() && still_ == lastStill_ ? stillFrames_ + 1 : 0;
    lastStill_ = still_;
    // The layer serves while its calls are all there, in their order, under none of the others.
    // One that no longer holds is made anew at once (what it held moves on). With none, one is
    // made once the same calls have stayed still a frame: a frame that changes most of the picture
    // (a new screen) is drawn straight, as a layer would only add a copy to it.
    const bool hadLayer = layer_.valid;
    bool layered = useLayer_ && LayerHolds();
    const bool worthIt = hadLayer || stillFrames_ >= 1;
    // A layer made in passing (say as the screen was still coming in) may hold much less than it
    // could: a better one is made once the calls it leaves on top are many and the still ones
    // have stayed the same two frames, or once those have settled for good.
    const size_t leftOnTop = layered && over_.size() > moving_.size() ? over_.size() - moving_.size() : 0;
    const bool better = layered && still_ != layer_.calls &&
                        ((leftOnTop >= kMinLayerGain && stillFrames_ >= 2) || stillFrames_ >= kSettledFrames);
    if (useLayer_ && ((!layered && worthIt) || better)) {
        layer_.valid = false;
        if (still_.size() >= kMinLayerCalls && DrawLayer()) {
            over_ = moving_;
            layered = true;
        } else {
            layered = false;
        }
    }
    ResetClip();
    if (layered) {
        SDL_RenderCopy(renderer_, layer_.texture, nullptr, nullptr);
        for (const Call& call : over_) Make(call);
    } else {
        const auto& bg = prepared_.background;
        SDL_SetRenderDrawColor(renderer_, bg[0], bg[1], bg[2], 255);
        SDL_RenderClear(renderer_);
        for (const Call& call : prepared_.calls) Make(call);
    }
    ResetClip();
    // Swapping keeps both lists' storage: the next frame prepares into the older one.
    std::swap(prepared_, submitted_);
    anySubmitted_ = true;
}

void SdlRenderer::Draw(const Scene& scene, AssetStore& assets) {
    Prepare(scene, assets);
    Submit();
}

}  // namespace qd
