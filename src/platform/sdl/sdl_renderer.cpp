// Drawing the scene's draw list with SDL_Renderer.
#include "platform/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>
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

SdlRenderer::~SdlRenderer() { SDL_DestroyTexture(white_); }

SdlRenderer::Call* SdlRenderer::Quad(SDL_Texture* texture, uint64_t textureId, const Affine& m,
                                     const Rect& local, Color color, bool flipX, bool flipY) {
    const Vec3 topLeft = m.Apply({local.x, local.y + local.h, 0});
    const Vec2 ex = m.ApplyVector({local.w, 0});   // where the texture's rows run
    const Vec2 ey = m.ApplyVector({0, -local.h});  // where its columns run, top to bottom
    const float w = Length(ex), h = Length(ey);
    if (w < 0.01f || h < 0.01f || color.a <= 0) return nullptr;
    Call& call = prepared_.calls.emplace_back();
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
    bool clipping = false;
    SDL_Rect clip{};
    for (const DrawItem& item : items_) {
        if (item.clipped) {
            // Edges rounded to the nearest pixel line, as the quads' own edges are.
            const int x0 = static_cast<int>(std::lround(item.clip.x)),
                      y0 = static_cast<int>(std::lround(item.clip.y));
            const SDL_Rect r{x0, y0, static_cast<int>(std::lround(item.clip.x + item.clip.w)) - x0,
                             static_cast<int>(std::lround(item.clip.y + item.clip.h)) - y0};
            if (!clipping || !SDL_RectEquals(&r, &clip)) {
                Call& call = prepared_.calls.emplace_back();
                call.op = Call::Op::Clip;
                call.v[0] = static_cast<float>(r.x);
                call.v[1] = static_cast<float>(r.y);
                call.v[2] = static_cast<float>(r.w);
                call.v[3] = static_cast<float>(r.h);
            }
            clipping = true;
            clip = r;
        } else if (clipping) {
            prepared_.calls.emplace_back().op = Call::Op::Unclip;
            clipping = false;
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
    if (clipping) prepared_.calls.emplace_back().op = Call::Op::Unclip;
}

bool SdlRenderer::Changed() const {
    return !anySubmitted_ || prepared_.background != submitted_.background ||
           prepared_.width != submitted_.width || prepared_.height != submitted_.height ||
           prepared_.calls != submitted_.calls;
}

void SdlRenderer::Submit() {
    const auto& bg = prepared_.background;
    SDL_SetRenderDrawColor(renderer_, bg[0], bg[1], bg[2], 255);
    SDL_RenderClear(renderer_);
    for (const Call& call : prepared_.calls) {
        switch (call.op) {
            case Call::Op::Clip: {
                const SDL_Rect r{static_cast<int>(call.v[0]), static_cast<int>(call.v[1]),
                                 static_cast<int>(call.v[2]), static_cast<int>(call.v[3])};
                SDL_RenderSetClipRect(renderer_, &r);
                break;
            }
            case Call::Op::Unclip: SDL_RenderSetClipRect(renderer_, nullptr); break;
            case Call::Op::Copy: {
                const auto& c = call.color;
                SDL_SetTextureColorMod(call.texture, c[0], c[1], c[2]);
                SDL_SetTextureAlphaMod(call.texture, c[3]);
                // Blending an opaque picture gives the picture itself, at several times the cost
                // in the software renderer.
                SDL_SetTextureBlendMode(call.texture, call.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                const SDL_FRect dst{call.v[0], call.v[1], call.v[2], call.v[3]};
                SDL_RenderCopyExF(renderer_, call.texture, nullptr, &dst, call.v[4], nullptr,
                                  static_cast<SDL_RendererFlip>(call.flip));
                break;
            }
            case Call::Op::Geometry: {
                const SDL_Color c{call.color[0], call.color[1], call.color[2], call.color[3]};
                SDL_Vertex quad[4];
                for (int i = 0; i < 4; ++i)
                    quad[i] = SDL_Vertex{
                        {call.v[4 * i], call.v[4 * i + 1]}, c, {call.v[4 * i + 2], call.v[4 * i + 3]}};
                const int indices[6] = {0, 1, 2, 0, 2, 3};
                SDL_SetTextureColorMod(call.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(call.texture, 255);
                SDL_SetTextureBlendMode(call.texture, SDL_BLENDMODE_BLEND);
                SDL_RenderGeometry(renderer_, call.texture, quad, 4, indices, 6);
                break;
            }
        }
    }
    // Swapping keeps both lists' storage: the next frame prepares into the older one.
    std::swap(prepared_, submitted_);
    anySubmitted_ = true;
}

void SdlRenderer::Draw(const Scene& scene, AssetStore& assets) {
    Prepare(scene, assets);
    Submit();
}

}  // namespace qd
