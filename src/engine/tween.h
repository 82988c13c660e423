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

// What a tween drives. The built-in properties need no callback, so starting one (and looping
// one) puts nothing on the heap.
enum class TweenProperty : uint8_t { None, Position, LocalPosition, Scale, Alpha, Colour, Value };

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
    // Plays this many times, each from the start (its delay and start values again); -1 until
    // killed. The completion callback runs after the last. Only a played tween or sequence loops,
    // not a step inside a sequence.
    Tween&& SetLoops(int n) && {
        loops = n;
        return std::move(*this);
    }

    NodeRef target;
    bool hasTarget = false;
    double duration = 0;
    double delay = 0;
    qd::Ease ease = qd::Ease::OutQuad;
    int loops = 1;
    TweenProperty property = TweenProperty::None;
    Vec3 toVec{};                      // Position, LocalPosition, Scale
    Color toColour{};                  // Colour
    float toAlpha = 0;                 // Alpha
    std::function<void(float)> value;  // Value: called with the eased progress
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
    Sequence& SetLoops(int n);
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
        bool started = false, finished = false;
        size_t nextCallback = 0;
        Vec3 fromVec{};  // the start values, read when the tween starts
        Color fromColour{};
        float fromAlpha = 0;
        std::vector<Run> kids;
    };
    struct Running {
        TweenId id = 0;
        Tween tween;
        Run run;
        double elapsed = 0;
        int loopsDone = 0;
        bool dead = false;
    };
    static void Bind(Run& r, const Tween& t);
    // Back to before the start, for the next loop.
    static void Rewind(Run& r);
    // Plays r's tween at `elapsed` seconds since it was started; true once it has ended. The
    // completion callback runs only when `complete` (not at the end of a loop that goes on).
    static bool Advance(Run& r, double elapsed, bool complete = true);
    static void Begin(Run& r);
    static void Apply(const Run& r, float k);
    static bool Targets(const Tween& t, const Node* n);
    bool LoopsOn(const Running& r) const { return r.tween.loops < 0 || r.loopsDone + 1 < r.tween.loops; }
    // Ended runs go back to a spare list, so that playing a tween reuses their nodes.
    void Recycle();
    // Ends every live tween `which` picks (with completion when asked), those there at the call only.
    template <class Which>
    void KillWhere(Which&& which, bool complete);

    std::list<Running> active_;
    std::list<Running> spare_;
    TweenId next_ = 1;
    bool updating_ = false;
};

}  // namespace qd
