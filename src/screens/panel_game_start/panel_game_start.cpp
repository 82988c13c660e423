#include "screens/panel_game_start/panel_game_start.h"

#include "context/game_response.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefab.h"
#include "framework/ui/ui_manager.h"

namespace qd {

void Panel_GameStart::OnInit() {
    goalsRoot = node()->Find("Goals");
    slots.Build(goalsRoot ? goalsRoot->Find("Target/Sort") : nullptr);
    m_canvasGroup = node()->GetOrAddComponent<CanvasGroup>();
    NodeRef self(node());
    GameResponse::Instance().OnInitItem.Add([self, this] {
        if (self) OnInitItemTarget();
    });
}

void Panel_GameStart::OnInitEnd() {
    rectHeight = node()->rect() ? node()->rect()->Size().y * 0.5f : 0;
    goalsHeight = goalsRoot && goalsRoot->rect() ? goalsRoot->rect()->Size().y * 0.5f : 0;
    ResetGoalsPos();
}

void Panel_GameStart::OnScreenResized() {
    if (!goalsRoot) return;
    rectHeight = node()->rect() ? node()->rect()->Size().y * 0.5f : 0;
    goalsHeight = goalsRoot->rect() ? goalsRoot->rect()->Size().y * 0.5f : 0;
    if (!IsShown()) ResetGoalsPos();
}

void Panel_GameStart::OnAddBgMask(Node* mask) {
    if (auto* img = mask->GetComponent<Image>()) img->color.a = 0;
}

void Panel_GameStart::ResetGoalsPos() {
    if (!goalsRoot) return;
    Vec3 p = goalsRoot->localPosition();
    // For a window 1000 high and a panel 300 high this is 500 + 150 = 650, which puts a centred
    // panel's lower edge on the window's top edge.
    p.y = rectHeight + goalsHeight;
    goalsRoot->SetLocalPosition(p);
}

void Panel_GameStart::OnAfterShow(const UIWindowContextData*) {
    Engine& e = Engine::Current();
    NodeRef self(node());
    // After the drop: a second's pause, the slots pulse, the window fades out and closes.
    auto afterDrop = [self, this] {
        if (!self) return;
        Engine::Current().scheduler.After(1.0, [self, this] {
            if (!self) return;
            GameResponse::Instance().OnItemTargetScaleAction.Raise();
            Engine::Current().tweens.Play(
                tween::Fade(node(), 0.0f, 0.2).SetEase(Ease::Linear).OnComplete([self, this] {
                    if (!self) return;
                    Hide();
                    // These steps undo the run, so the next showing again starts with the panel
                    // above, the window opaque and the mask clear; the event comes last.
                    ResetGoalsPos();
                    m_canvasGroup->alpha = 1;
                    if (Image* mask = BgAlphaObj()) mask->color.a = 0;
                    GameResponse::Instance().OnGameStartActionFinished.Raise();
                }));
        });
    };
    if (goalsRoot) {
        e.tweens.Kill(goalsRoot);
        Vec3 to = goalsRoot->localPosition();
        to.y = 30;
        e.tweens.Play(tween::LocalMove(goalsRoot, to, 0.5).SetEase(Ease::OutBack).OnComplete(afterDrop));
    } else {
        log::Error("Panel_GameStart: the goals panel \"Goals\" is missing");
        // Waits as long as the drop would, so the intro still ends and raises its final event.
        e.scheduler.After(0.5, afterDrop);
    }
    if (Node* mask = BgMaskObj())
        e.tweens.Play(tween::Fade(mask, WindowProperty().bgMaskAlpha, 0.2).SetEase(Ease::Linear));
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::Panel_GameStart)
