/*
 * Describes tweens as data and plays them on the clock that Update is fed. Factories and Sequence
 * fill a Tween whose begin function, called once the delay has passed, reads the start value and
 * returns a setter. Play stores the description in a list entry together with a tree of Run state
 * that mirrors its children. Update adds the frame's delta to each live entry and lets Advance
 * walk that tree, calling setters, children and callbacks. Entries that end or are killed are
 * marked dead first and removed only when no update is walking the list.
 */
#include "engine/tween.h"

#include <algorithm>
#include <limits>

#include "engine/components.h"

namespace qd {

namespace tween {

namespace {
// hasTarget is kept beside the reference because an empty NodeRef alone can't tell "no node was
// given" from "the node was destroyed". Advance ends the tween only in the second case.
Tween Make(Node* n, double duration, std::function<std::function<void(float)>()> begin) {
    Tween t;
    if (n) {
        t.target = NodeRef(n);
        t.hasTarget = true;
    }
    t.duration = duration;
    t.begin = std::move(begin);
    return t;
}
}  // namespace

Tween Move(Node* n, Vec3 to, double duration) {
    NodeRef ref(n);
    // The outer lambda runs once, at the start, and fixes from. The inner one runs on every step
    // and asks ref again, so a node destroyed in between is skipped.
    return Make(n, duration, [ref, to]() -> std::function<void(float)> {
        const Vec3 from = ref->position();
        return [ref, from, to](float k) {
            if (Node* node = ref.get()) node->SetPosition(Lerp(from, to, k));
        };
    });
}

Tween LocalMove(Node* n, Vec3 to, double duration) {
    NodeRef ref(n);
    return Make(n, duration, [ref, to]() -> std::function<void(float)> {
        const Vec3 from = ref->localPosition();
        return [ref, from, to](float k) {
            if (Node* node = ref.get()) node->SetLocalPosition(Lerp(from, to, k));
        };
    });
}

Tween Scale(Node* n, Vec3 to, double duration) {
    NodeRef ref(n);
    return Make(n, duration, [ref, to]() -> std::function<void(float)> {
        const Vec3 from = ref->localScale();
        return [ref, from, to](float k) {
            if (Node* node = ref.get()) node->SetLocalScale(Lerp(from, to, k));
        };
    });
}

namespace {
// The colour a fade or colour tween drives, in the documented order of preference.
Color* ColorOf(Node* n, bool includeGroup, float** groupAlpha) {
    // A CanvasGroup is reported through groupAlpha with a null return, so the caller must set its
    // pointer to null beforehand and test it before the colour.
    if (includeGroup)
        if (auto* g = n->GetComponent<CanvasGroup>()) {
            *groupAlpha = &g->alpha;
            return nullptr;
        }
    if (auto* i = n->GetComponent<Image>()) return &i->color;
    if (auto* s = n->GetComponent<SpriteRenderer>()) return &s->color;
    if (auto* t = n->GetComponent<Text>()) return &t->color;
    return nullptr;
}
}  // namespace

Tween Fade(Node* n, float to, double duration) {
    NodeRef ref(n);
    return Make(n, duration, [ref, to]() -> std::function<void(float)> {
        float* group = nullptr;
        Color* c = ColorOf(ref.get(), true, &group);
        const float from = group ? *group : (c ? c->a : 0.0f);
        return [ref, from, to](float k) {
            Node* node = ref.get();
            if (!node) return;
            float* g = nullptr;
            // The component is looked up again on each step, so no pointer into it is held between
            // frames. With nothing to fade, the step changes nothing.
            Color* col = ColorOf(node, true, &g);
            const float v = Lerp(from, to, k);
            if (g)
                *g = v;
            else if (col)
                col->a = v;
        };
    });
}

Tween ColorTo(Node* n, Color to, double duration) {
    NodeRef ref(n);
    return Make(n, duration, [ref, to]() -> std::function<void(float)> {
        float* unused = nullptr;
        Color* c = ColorOf(ref.get(), false, &unused);
        // Without a coloured component the start equals the goal, and the setter finds nothing to
        // write.
        const Color from = c ? *c : to;
        return [ref, from, to](float k) {
            Node* node = ref.get();
            if (!node) return;
            float* g = nullptr;
            if (Color* col = ColorOf(node, false, &g)) *col = Lerp(from, to, k);
        };
    });
}

Tween Value(double duration, std::function<void(float)> fn, Node* target) {
    // There is no start value to read, so begin just hands out fn. Linear replaces the OutQuad
    // default, which makes fn receive plain progress unless SetEase is called afterwards.
    Tween t = Make(target, duration, [fn]() { return fn; });
    t.ease = Ease::Linear;
    return t;
}

}  // namespace tween

// ---- Sequence

Sequence::Sequence(Node* target) {
    if (target) {
        t_.target = NodeRef(target);
        t_.hasTarget = true;
    }
    t_.ease = Ease::Linear;
}

Sequence& Sequence::Append(Tween t) {
    lastStart_ = end_;
    end_ += t.TotalDuration();
    t_.childAt.push_back(lastStart_);
    t_.children.push_back(std::move(t));
    return *this;
}

// Starts with the latest appended step and lengthens the sequence only if it outlasts it. Append
// 0.5 s, append 1 s, then join 1 s with a 0.25 s delay: the join starts at 0.5 and the end moves
// from 1.5 to 1.75.
Sequence& Sequence::Join(Tween t) {
    end_ = std::max(end_, lastStart_ + t.TotalDuration());
    t_.childAt.push_back(lastStart_);
    t_.children.push_back(std::move(t));
    return *this;
}

// Leaves lastStart_ alone, so a later Join still pairs with the last appended step or interval.
Sequence& Sequence::Insert(double at, Tween t) {
    end_ = std::max(end_, at + t.TotalDuration());
    t_.childAt.push_back(at);
    t_.children.push_back(std::move(t));
    return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
    lastStart_ = end_;
    end_ += seconds;
    return *this;
}

// Takes the end as it stands now; steps appended later don't move the callback.
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    t_.callbacks.emplace_back(end_, std::move(fn));
    return *this;
}

Sequence& Sequence::OnComplete(std::function<void()> fn) {
    t_.onComplete = std::move(fn);
    return *this;
}

Sequence& Sequence::SetDelay(double s) {
    t_.delay = s;
    return *this;
}

Tween Sequence::Build() && {
    t_.duration = end_;
    // Advance walks the callbacks with a single index, so times must ascend. The stable sort keeps
    // callbacks of equal time in the order they were added.
    std::stable_sort(t_.callbacks.begin(), t_.callbacks.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return std::move(t_);
}

// ---- Tweens

void Tweens::Bind(Run& r, const Tween& t) {
    // Runs point into the stored Tween, so it must be in its final place before binding and must
    // not move or change its children afterwards.
    r.t = &t;
    r.kids.resize(t.children.size());
    for (size_t i = 0; i < t.children.size(); ++i) Bind(r.kids[i], t.children[i]);
}

bool Tweens::Advance(Run& r, double elapsed) {
    if (r.finished) return true;
    const Tween& t = *r.t;
    // Delay is taken off first, so children and callbacks of a delayed sequence shift along with
    // it.
    const double local = elapsed - t.delay;
    if (local < 0) return false;
    if (t.hasTarget && !t.target) {
        r.finished = true;  // target destroyed: end without callbacks
        return true;
    }
    if (!r.started) {
        r.started = true;
        if (t.begin) r.set = t.begin();
    }
    const double p = t.duration > 0 ? std::min(local / t.duration, 1.0) : 1.0;
    if (r.set) r.set(Evaluate(t.ease, static_cast<float>(p)));
    bool kidsDone = true;
    // Children get seconds, not eased progress. They advance in the order they were added, so when
    // one long frame spans two appended steps, the first reaches its end before the second reads
    // its start value.
    for (size_t i = 0; i < r.kids.size(); ++i)
        if (!Advance(r.kids[i], local - t.childAt[i])) kidsDone = false;
    // The tolerance absorbs rounding in the summed deltas: ten steps of 0.1 add up to slightly
    // less than 1, yet a callback at 1 s still runs on the tenth.
    while (r.nextCallback < t.callbacks.size() && t.callbacks[r.nextCallback].first <= local + 1e-9) {
        t.callbacks[r.nextCallback++].second();
        // The callback may have destroyed the target, in which case the remaining callbacks and
        // onComplete are dropped.
        if (t.hasTarget && !t.target) {
            r.finished = true;
            return true;
        }
    }
    if (local + 1e-9 >= t.duration && kidsDone && r.nextCallback == t.callbacks.size()) {
        r.finished = true;
        if (t.onComplete) t.onComplete();
        return true;
    }
    return false;
}

TweenId Tweens::Play(Tween t) {
    // A list keeps its entries at fixed addresses, which the pointers set by Bind rely on.
    Running& r = active_.emplace_back();
    r.id = next_++;
    r.tween = std::move(t);
    Bind(r.run, r.tween);
    return r.id;
}

void Tweens::Kill(TweenId id, bool complete) {
    for (auto& r : active_)
        if (r.id == id && !r.dead) {
            // Marked before completing, so a callback that kills the same tween again finds
            // nothing to do. Infinite elapsed time passes every delay and child start, so even
            // unstarted steps begin, reach their end and run their callbacks.
            r.dead = true;
            if (complete) Advance(r.run, std::numeric_limits<double>::infinity());
        }
    if (!updating_) active_.remove_if([](const Running& r) { return r.dead; });
}

// A match in any nested child counts, so killing by node ends a whole sequence even if just one of
// its steps drives that node.
bool Tweens::Targets(const Tween& t, const Node* n) {
    if (t.hasTarget && t.target.get() == n) return true;
    for (auto& c : t.children)
        if (Targets(c, n)) return true;
    return false;
}

void Tweens::Kill(const Node* target, bool complete) {
    for (auto& r : active_)
        if (!r.dead && Targets(r.tween, target)) {
            r.dead = true;
            if (complete) Advance(r.run, std::numeric_limits<double>::infinity());
        }
    if (!updating_) active_.remove_if([](const Running& r) { return r.dead; });
}

bool Tweens::IsPlaying(TweenId id) const {
    return std::any_of(active_.begin(), active_.end(),
                       [&](const Running& r) { return r.id == id && !r.dead; });
}

bool Tweens::IsTweening(const Node* target) const {
    return std::any_of(active_.begin(), active_.end(),
                       [&](const Running& r) { return !r.dead && Targets(r.tween, target); });
}

void Tweens::Update(double dt) {
    updating_ = true;
    // Tweens played from a callback join the list's end and first advance in the next step.
    const size_t count = active_.size();
    auto it = active_.begin();
    for (size_t i = 0; i < count && it != active_.end(); ++i, ++it) {
        if (it->dead) continue;
        it->elapsed += dt;
        if (Advance(it->run, it->elapsed)) it->dead = true;
    }
    // Until here Kill only marks entries, which keeps the iterator and the callback being run
    // alive.
    updating_ = false;
    active_.remove_if([](const Running& r) { return r.dead; });
}

}  // namespace qd
