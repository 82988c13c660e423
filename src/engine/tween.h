// Tweens on game time: node position, local position, scale, alpha and colour, with easing,
// delays, sequences and completion callbacks. A tween reads its start value when it starts (after
// its delay), so chained tweens start from where the previous one ended. Tweens of a destroyed
// node end silently (no completion callback).
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "engine/easing.h"
#include "engine/math.h"
#include "engine/node.h"

namespace qd {

using TweenId = uint64_t;

// A tween description; build one with the factories below, then hand it to Tweens::Play.
class Tween {
public:
    Tween&& SetEase(qd::Ease e) && {
        ease = e;
        return std::move(*this);
    }
    Tween&& SetDelay(double s) && {
        delay = s;
        return std::move(*this);
    }
    Tween&& OnComplete(std::function<void()> fn) && {
        onComplete = std::move(fn);
        return std::move(*this);
    }
    Tween& SetEase(qd::Ease e) & {
        ease = e;
        return *this;
    }
    Tween& SetDelay(double s) & {
        delay = s;
        return *this;
    }
    Tween& OnComplete(std::function<void()> fn) & {
        onComplete = std::move(fn);
        return *this;
    }

    NodeRef target;
    bool hasTarget = false;
    double duration = 0;
    double delay = 0;
    qd::Ease ease = qd::Ease::OutQuad;
    std::function<std::function<void(float)>()> begin;  // captures the start value, returns the setter
    std::function<void()> onComplete;

    // Sequence steps: child tweens with their start times, and callbacks with theirs.
    std::vector<Tween> children;
    std::vector<double> childAt;
    std::vector<std::pair<double, std::function<void()>>> callbacks;

    double TotalDuration() const { return delay + duration; }
};

namespace tween {
Tween Move(Node* n, Vec3 toWorld, double duration);
Tween LocalMove(Node* n, Vec3 toLocal, double duration);
Tween Scale(Node* n, Vec3 to, double duration);
inline Tween Scale(Node* n, float to, double duration) { return Scale(n, Vec3{to, to, to}, duration); }
// Alpha of the node's CanvasGroup, else Image, else SpriteRenderer, else Text.
Tween Fade(Node* n, float toAlpha, double duration);
// Colour of the node's Image, else SpriteRenderer, else Text.
Tween ColorTo(Node* n, Color to, double duration);
// Calls fn with the eased progress from 0 to 1.
Tween Value(double duration, std::function<void(float)> fn, Node* target = nullptr);
}  // namespace tween

// Steps played one after another; Join runs a tween together with the previous step.
class Sequence {
public:
    explicit Sequence(Node* target = nullptr);
    Sequence& Append(Tween t);
    Sequence& Join(Tween t);
    Sequence& Insert(double at, Tween t);
    Sequence& AppendInterval(double seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& OnComplete(std::function<void()> fn);
    Sequence& SetDelay(double s);
    Tween Build() &&;

private:
    Tween t_;
    double end_ = 0, lastStart_ = 0;
};

class Tweens {
public:
    TweenId Play(Tween t);
    TweenId Play(Sequence s) { return Play(std::move(s).Build()); }
    // Stops the tween; with complete, it jumps to its end and runs its completion callbacks.
    void Kill(TweenId id, bool complete = false);
    // Every tween whose target is the node (sequences too).
    void Kill(const Node* target, bool complete = false);
    bool IsPlaying(TweenId id) const;
    bool IsTweening(const Node* target) const;
    size_t Count() const { return active_.size(); }

    // The loop's tween step, with the frame's game delta.
    void Update(double dt);

private:
    struct Run {
        const Tween* t = nullptr;
        std::function<void(float)> set;
        bool started = false, finished = false;
        size_t nextCallback = 0;
        std::vector<Run> kids;
    };
    struct Running {
        TweenId id = 0;
        Tween tween;
        Run run;
        double elapsed = 0;
        bool dead = false;
    };
    static void Bind(Run& r, const Tween& t);
    // Plays r's tween at `elapsed` seconds since it was started; true once it has ended.
    static bool Advance(Run& r, double elapsed);
    static bool Targets(const Tween& t, const Node* n);

    std::list<Running> active_;
    TweenId next_ = 1;
    bool updating_ = false;
};

}  // namespace qd
