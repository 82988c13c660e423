#include "engine/tween.h"

#include <algorithm>
#include <limits>

#include "engine/components.h"

namespace qd {

namespace {
// The colour a fade or colour tween drives, in the documented order of preference.
Color* ColorOf(Node* n, bool includeGroup, float** groupAlpha) {
    if (!n) return nullptr;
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

namespace tween {

namespace {
Tween Make(Node* n, double duration, TweenProperty property) {
    Tween t;
    if (n) {
        t.target = NodeRef(n);
        t.hasTarget = true;
    }
    t.duration = duration;
    t.property = property;
    return t;
}

Tween MakeVec(Node* n, double duration, TweenProperty property, Vec3 to) {
    Tween t = Make(n, duration, property);
    t.toVec = to;
    return t;
}
}  // namespace

Tween Move(Node* n, Vec3 to, double duration) { return MakeVec(n, duration, TweenProperty::Position, to); }

Tween LocalMove(Node* n, Vec3 to, double duration) {
    return MakeVec(n, duration, TweenProperty::LocalPosition, to);
}

Tween Scale(Node* n, Vec3 to, double duration) { return MakeVec(n, duration, TweenProperty::Scale, to); }

Tween Fade(Node* n, float to, double duration) {
    Tween t = Make(n, duration, TweenProperty::Alpha);
    t.toAlpha = to;
    return t;
}

Tween ColorTo(Node* n, Color to, double duration) {
    Tween t = Make(n, duration, TweenProperty::Colour);
    t.toColour = to;
    return t;
}

Tween Value(double duration, std::function<void(float)> fn, Node* target) {
    Tween t = Make(target, duration, TweenProperty::Value);
    t.value = std::move(fn);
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

Sequence& Sequence::SetLoops(int n) {
    t_.loops = n;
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

void Tweens::Rewind(Run& r) {
    r.started = r.finished = false;
    r.nextCallback = 0;
    for (Run& k : r.kids) Rewind(k);
}

void Tweens::Begin(Run& r) {
    const Tween& t = *r.t;
    Node* n = t.target.get();
    switch (t.property) {
        case TweenProperty::Position: r.fromVec = n ? n->position() : t.toVec; break;
        case TweenProperty::LocalPosition: r.fromVec = n ? n->localPosition() : t.toVec; break;
        case TweenProperty::Scale: r.fromVec = n ? n->localScale() : t.toVec; break;
        case TweenProperty::Alpha: {
            float* group = nullptr;
            Color* c = ColorOf(n, true, &group);
            r.fromAlpha = group ? *group : (c ? c->a : 0.0f);
            break;
        }
        case TweenProperty::Colour: {
            float* unused = nullptr;
            Color* c = ColorOf(n, false, &unused);
            r.fromColour = c ? *c : t.toColour;
            break;
        }
        case TweenProperty::None:
        case TweenProperty::Value: break;
    }
}

void Tweens::Apply(const Run& r, float k) {
    const Tween& t = *r.t;
    if (t.property == TweenProperty::Value) {
        if (t.value) t.value(k);
        return;
    }
    Node* n = t.target.get();
    if (!n) return;
    switch (t.property) {
        case TweenProperty::Position: n->SetPosition(Lerp(r.fromVec, t.toVec, k)); break;
        case TweenProperty::LocalPosition: n->SetLocalPosition(Lerp(r.fromVec, t.toVec, k)); break;
        case TweenProperty::Scale: n->SetLocalScale(Lerp(r.fromVec, t.toVec, k)); break;
        case TweenProperty::Alpha: {
            float* g = nullptr;
            Color* col = ColorOf(n, true, &g);
            const float v = Lerp(r.fromAlpha, t.toAlpha, k);
            if (g)
                *g = v;
            else if (col)
                col->a = v;
            break;
        }
        case TweenProperty::Colour: {
            float* g = nullptr;
            if (Color* col = ColorOf(n, false, &g)) *col = Lerp(r.fromColour, t.toColour, k);
            break;
        }
        case TweenProperty::None:
        case TweenProperty::Value: break;
    }
}

bool Tweens::Advance(Run& r, double elapsed, bool complete) {
    if (r.finished) return true;
    const Tween& t = *r.t;
    const double local = elapsed - t.delay;
    if (local < 0) return false;
    if (t.hasTarget && !t.target) {
        r.finished = true;  // target destroyed: end without callbacks
        return true;
    }
    if (!r.started) {
        r.started = true;
        Begin(r);
    }
    const double p = t.duration > 0 ? std::min(local / t.duration, 1.0) : 1.0;
    if (t.property != TweenProperty::None) Apply(r, Evaluate(t.ease, static_cast<float>(p)));
    bool kidsDone = true;
    for (size_t i = 0; i < r.kids.size(); ++i)
        if (!Advance(r.kids[i], local - t.childAt[i])) kidsDone = false;
    while (r.nextCallback < t.callbacks.size() && t.callbacks[r.nextCallback].first <= local + 1e-9) {
        t.callbacks[r.nextCallback++].second();
        if (t.hasTarget && !t.target) {
            r.finished = true;
            return true;
        }
        // The callback completed this very run (a kill with completion): it has ended, once.
        if (r.finished) return true;
    }
    if (local + 1e-9 >= t.duration && kidsDone && r.nextCallback == t.callbacks.size()) {
        r.finished = true;
        if (complete && t.onComplete) t.onComplete();
        return true;
    }
    return false;
}

TweenId Tweens::Play(Tween t) {
    if (spare_.empty())
        active_.emplace_back();
    else
        active_.splice(active_.end(), spare_, spare_.begin());
    Running& r = active_.back();
    r.id = next_++;
    r.tween = std::move(t);
    r.elapsed = 0;
    r.loopsDone = 0;
    r.dead = false;
    Bind(r.run, r.tween);
    Rewind(r.run);  // a reused node's run starts afresh
    return r.id;
}

void Tweens::Recycle() {
    // Out of the list first, then emptied: a capture's destructor may kill or play tweens itself.
    std::list<Running> ended;
    for (auto it = active_.begin(); it != active_.end();) {
        auto next = std::next(it);
        if (it->dead) ended.splice(ended.end(), active_, it);
        it = next;
    }
    if (ended.empty()) return;
    const bool outer = updating_;
    updating_ = true;
    for (Running& r : ended) {
        // What the tween holds (callbacks and their captures) goes now; the node and the run's
        // vector stay for the next Play.
        r.tween = Tween{};
        r.run.t = nullptr;
        r.run.kids.clear();
    }
    updating_ = outer;
    spare_.splice(spare_.end(), ended);
    if (!updating_) Recycle();  // what those destructors ended
}

template <class Which>
void Tweens::KillWhere(Which&& which, bool complete) {
    // A completion callback may kill or play tweens itself: nothing is recycled under it.
    const bool outer = updating_;
    updating_ = true;
    // Only the tweens there now: one a completion plays is not part of the kill.
    const size_t count = active_.size();
    auto it = active_.begin();
    for (size_t i = 0; i < count; ++i, ++it)
        if (!it->dead && which(*it)) {
            it->dead = true;
            if (complete) Advance(it->run, std::numeric_limits<double>::infinity());
        }
    updating_ = outer;
    if (!updating_) Recycle();
}

void Tweens::Kill(TweenId id, bool complete) {
    KillWhere([id](const Running& r) { return r.id == id; }, complete);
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
    KillWhere([target](const Running& r) { return Targets(r.tween, target); }, complete);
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
        const bool loopsOn = LoopsOn(*it);
        if (!Advance(it->run, it->elapsed, !loopsOn) || it->dead) continue;
        if (loopsOn) {
            // The next round starts from zero on the next step, as a tween played now would.
            ++it->loopsDone;
            it->elapsed = 0;
            Rewind(it->run);
        } else {
            it->dead = true;
        }
    }
    updating_ = false;
    Recycle();
}

}  // namespace qd
