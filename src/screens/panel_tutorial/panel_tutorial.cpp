#include "screens/panel_tutorial/panel_tutorial.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "context/game_response.h"
#include "data/localization.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/board.h"
#include "gameplay/tutorial_mgr.h"

namespace qd {

namespace {
constexpr Color kMaskColor{0.027f, 0.047f, 0.122f, 0.72f};
constexpr float kDarkPastSides = 20000;  // canvas units, more than any screen

Node* MakeMaskPiece(Node* parent, const std::string& name, const char* sprite) {
    Node* n = parent->AddChild(name);
    auto* r = n->AddComponent<RectTransform>();
    r->anchorMin = r->anchorMax = r->pivot = {0.5f, 0.5f};
    auto* img = n->AddComponent<Image>();
    img->raycastTarget = false;
    if (sprite) {
        img->sprite.Set(sprite);
        // White leaves the sprite's own colour untouched; only the alpha is shared with the plain
        // pieces.
        img->color = Color{1, 1, 1, kMaskColor.a};
    } else {
        img->color = kMaskColor;
    }
    return n;
}

void Place(Node* n, const Rect& r) {
    RectTransform* t = n->rect();
    // MakeMaskPiece centres the anchors and the pivot, so the rectangle's centre and size can be
    // assigned directly.
    t->anchoredPosition = r.Center();
    t->sizeDelta = {r.w, r.h};
    n->SetActive(true);
}
}  // namespace

void Panel_Tutorial::OnInit() {
    m_diban = node()->Find("DIBAN");
    if (Node* t = node()->Find("DIBAN/Text")) m_tutorialText = t->GetComponent<LocalizationText>();
    m_hand = node()->Find("Hand");
    m_handImg = m_hand ? m_hand->GetComponent<Image>() : nullptr;
    m_mask = node()->Find("Mask");
    if (!m_diban || !m_tutorialText || !m_handImg || !m_mask)
        log::Error("Panel_Tutorial: a part of the layout is missing");
    if (m_mask) ring_ = MakeMaskPiece(m_mask, "Ring", "Sprites/UI/TutorialRing");
    NodeRef self(node());
    GameResponse::Instance().OnTutorialHandMove.Add(
        [self, this](Vec3 start, Vec3 end, bool showDiBan, float y) {
            if (self) OnHandMove(start, end, showDiBan, y);
        });
    Reset();
}

void Panel_Tutorial::Reset() {
    Tweens& tweens = Engine::Current().tweens;
    if (handMoveSequence) tweens.Kill(handMoveSequence);
    handMoveSequence = 0;
    if (m_hand) {
        tweens.Kill(m_hand);
        m_hand->SetActive(false);
    }
    if (m_diban) m_diban->SetActive(false);
    if (m_handImg) m_handImg->color.a = 0;
    handResting_ = false;
}

Vec3 Panel_Tutorial::WorldToLocal(Vec3 world) const {
    Scene& scene = Engine::Current().scene;
    const Camera* main = scene.MainCamera();
    const Camera* ui = scene.InterfaceCamera();
    if (!main || !ui) return world;
    // The world and the interface have separate cameras, so the point goes to the screen through
    // one and back through the other.
    const Vec3 local = node()->InverseTransformPoint(ui->ScreenToWorld(main->WorldToScreen(world)));
    return {local.x, local.y, 0};
}

Vec2 Panel_Tutorial::UiRootToLocal(float x, float y) const {
    UIManager* ui = UIManager::InstanceNotAutoCreate();
    Node* root = ui ? ui->uiRootTrans() : nullptr;
    if (!root) return {x, y};
    const Vec3 local = node()->InverseTransformPoint(root->TransformPoint(Vec3{x, y, 0}));
    return {local.x, local.y};
}

void Panel_Tutorial::OnHandMove(Vec3 start, Vec3 end, bool showDiBan, float dibanY) {
    Reset();
    if (!m_hand || !m_handImg) return;
    handStart_ = WorldToLocal(start);
    handEnd_ = WorldToLocal(end);
    m_hand->SetActive(true);
    if (m_diban) m_diban->SetActive(true);
    m_hand->SetLocalPosition(handStart_);
    log::Debug("tutorial hand from ({}, {})", handStart_.x, handStart_.y);
    PlayHandLoop();
    if (m_diban) {
        if (showDiBan) {
            // Above the target cell until the clear rectangle is known (PlaceCaption).
            m_diban->SetLocalPosition(handEnd_ + Vec3{0, 100 + dibanY, 0});
        } else {
            m_diban->SetActive(false);
        }
    }
    if (m_tutorialText) {
        PlayerDataMgr* p = PlayerDataMgr::InstanceNotAutoCreate();
        m_tutorialText->keyString(p && p->UserData().levelID == 5 ? kMagnetCaption : kColorCaption);
        m_tutorialText->OnLocalLize();
    }
}

void Panel_Tutorial::PlayHandLoop() {
    // Each round starts again from the slot: the hand appears, slides to the cell and fades. One
    // looping sequence, so the rounds cost no new tweens.
    m_hand->SetLocalPosition(handStart_);
    m_handImg->color.a = 0;
    Sequence s(m_hand);
    s.Append(tween::Fade(m_hand, 1, 0.5));
    s.Append(tween::LocalMove(m_hand, handEnd_, 1.0));
    s.Append(tween::Fade(m_hand, 0, 1.0));
    s.AppendCallback([this] {
        if (!m_hand->activeSelf()) {
            Engine::Current().tweens.Kill(handMoveSequence);
            return;
        }
        m_hand->SetLocalPosition(handStart_);
        m_handImg->color.a = 0;
    });
    s.SetLoops(-1);
    handMoveSequence = Engine::Current().tweens.Play(std::move(s));
}

Vec2 Panel_Tutorial::ScreenToLocal(Vec2 screen) const {
    const Camera* ui = Engine::Current().scene.InterfaceCamera();
    if (!ui) return screen;
    const Vec3 local = node()->InverseTransformPoint(ui->ScreenToWorld(screen));
    return {local.x, local.y};
}

Rect Panel_Tutorial::SnapToPixels(Rect r, float nudgeLow, float nudgeHigh) const {
    const Camera* ui = Engine::Current().scene.InterfaceCamera();
    if (!ui) return r;
    const Vec2 a = ui->WorldToScreen(node()->TransformPoint({r.x, r.y, 0}));
    const Vec2 b = ui->WorldToScreen(node()->TransformPoint({r.x + r.w, r.y + r.h, 0}));
    auto edge = [](float lo, float hi, float nudgeLo, float nudgeHi) {
        // Ordered by screen position, because an axis may run the other way there and swap the two
        // edges.
        return std::pair{std::round(std::min(lo, hi)) + nudgeLo, std::round(std::max(lo, hi)) + nudgeHi};
    };
    const auto [left, right] = edge(a.x, b.x, nudgeLow, nudgeHigh);
    const auto [top, bottom] = edge(a.y, b.y, nudgeLow, nudgeHigh);
    const Vec2 p = ScreenToLocal({left, top});
    const Vec2 q = ScreenToLocal({right, bottom});
    // The way back may flip an axis again; min and abs keep the corner lowest and the sizes
    // positive.
    return {std::min(p.x, q.x), std::min(p.y, q.y), std::abs(q.x - p.x), std::abs(q.y - p.y)};
}

void Panel_Tutorial::Mask(MaskLayout& out) const {
    out.darks.clear();
    out.ring.reset();
    TutorialMgr* t = TutorialMgr::InstanceNotAutoCreate();
    // Only a guide whose hand moves has set its clip areas for this showing.
    if (!t || !m_hand || !m_hand->activeSelf() || !node()->rect()) return;
    // The dark reaches past the window's sides, which a landscape window shows.
    Rect around = node()->rect()->LocalRect();
    around.x -= kDarkPastSides;
    around.w += 2 * kDarkPastSides;
    const Rect whole = SnapToPixels(around);
    const Vec2 c = UiRootToLocal(t->clipParams[0], t->clipParams[1]);
    const float radius = t->clipParams[2];
    const Vec2 q = UiRootToLocal(t->clipParams2[0], t->clipParams2[1]);
    // Every edge lies on a whole screen pixel, so pieces that meet leave neither a seam nor an
    // overlap between them.
    const Rect circle = SnapToPixels({c.x - radius, c.y - radius, 2 * radius, 2 * radius});
    // The rectangle's two sizes are half extents, as the circle's radius is: the guides' 478.5 x
    // 57.5 is then a whole board row of nine cells and 172.5 the centre 3x3 square.
    const float halfW = t->clipParams2[2], halfH = t->clipParams2[3];
    const Rect box = SnapToPixels({q.x - halfW, q.y - halfH, 2 * halfW, 2 * halfH});
    // Cut the window along every edge of the two areas; each cell outside both is dark.
    // (fixed arrays: the mask is laid every frame and allocates nothing)
    std::array<float, 6> xs{whole.x, whole.x + whole.w, circle.x, circle.x + circle.w, box.x, box.x + box.w};
    std::array<float, 6> ys{whole.y, whole.y + whole.h, circle.y, circle.y + circle.h, box.y, box.y + box.h};
    auto edges = [](std::array<float, 6>& v, float lo, float hi) {
        for (float& f : v) f = std::clamp(f, lo, hi);
        std::sort(v.begin(), v.end());
        return static_cast<size_t>(std::unique(v.begin(), v.end()) - v.begin());
    };
    const size_t nx = edges(xs, whole.x, whole.x + whole.w), ny = edges(ys, whole.y, whole.y + whole.h);
    for (size_t i = 0; i + 1 < nx; ++i)
        for (size_t j = 0; j + 1 < ny; ++j) {
            const Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            const Vec2 mid = cell.Center();
            if (circle.Contains(mid) || box.Contains(mid)) continue;
            out.darks.push_back(cell);
        }
    if (radius > 0) out.ring = circle;
}

void Panel_Tutorial::LayMask() {
    if (!m_mask) return;
    MaskLayout& mask = mask_;
    Mask(mask);
    const std::vector<Rect>& pieces = mask.darks;
    // A renderer that truncates a rectangle's corner and size, and one that samples pixel
    // centres, both fill exactly the pixels between two whole-pixel edges moved on by a hair:
    // neighbouring pieces then neither part nor overlap.
    auto drawn = [this](const Rect& r) { return SnapToPixels(r, 0.01f, 0.02f); };
    if (ring_) {
        if (mask.ring)
            Place(ring_, drawn(*mask.ring));
        else
            ring_->SetActive(false);
    }
    while (darks_.size() < pieces.size())
        darks_.push_back(MakeMaskPiece(m_mask, "Dark" + std::to_string(darks_.size()), nullptr));
    for (size_t i = 0; i < darks_.size(); ++i)
        if (i < pieces.size())
            Place(darks_[i], drawn(pieces[i]));
        else
            darks_[i]->SetActive(false);
}

void Panel_Tutorial::PlaceCaption() {
    TutorialMgr* t = TutorialMgr::InstanceNotAutoCreate();
    if (!t || !m_diban || !m_diban->activeSelf() || !node()->rect()) return;
    // Centred on the screen, its foot just over the clear rectangle: the row or square it speaks
    // of stays in view, and so do the items two rows above it.
    const Rect whole = node()->rect()->LocalRect();
    const Vec2 box = UiRootToLocal(t->clipParams2[0], t->clipParams2[1]);
    const Vec3 at{whole.Center().x, box.y + t->clipParams2[3] + kCaptionGap, m_diban->localPosition().z};
    const Vec3 now = m_diban->localPosition();
    if (std::abs(now.x - at.x) > 0.01f || std::abs(now.y - at.y) > 0.01f) m_diban->SetLocalPosition(at);
}

void Panel_Tutorial::RestHandWhileDragging() {
    if (!m_hand || !m_hand->activeSelf()) return;
    const Board* board = Board::instance();
    const bool held = board && board->IsDragging();
    if (held && !handResting_) {
        // The player is making the move: the hand stops showing it.
        Engine::Current().tweens.Kill(handMoveSequence);
        handMoveSequence = 0;
        if (m_handImg) m_handImg->color.a = 0;
        handResting_ = true;
    } else if (!held && handResting_) {
        handResting_ = false;
        const TutorialMgr* t = TutorialMgr::InstanceNotAutoCreate();
        if (t && t->IsTutorialRunning()) PlayHandLoop();  // let go without the move: show it again
    }
}

void Panel_Tutorial::OnWindowLateUpdate() {
    RestHandWhileDragging();
    LayMask();
    PlaceCaption();
}

}  // namespace qd
