// Scene nodes: transforms, paths, lifecycle, copies and deferred destruction.
#include "engine/node.h"

#include <gtest/gtest.h>

#include "engine/components.h"
#include "support/harness.h"

namespace qd {
namespace {

// The tolerance is absolute and applies to each axis on its own; it absorbs the rounding that
// rotation and scaling leave behind.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(NodeTransform, WorldPositionComposesParentsAndInverseUndoesIt) {
    test::Harness h;
    Node* a = h.scene().CreateNode("A");
    a->SetLocalPosition({2, 1, 0});
    a->SetLocalRotation(90);
    a->SetLocalScale({2, 2, 1});
    Node* b = a->AddChild("B");
    b->SetLocalPosition({1, 0, 0});
    // (1, 0) scaled by 2 -> (2, 0), turned 90 degrees -> (0, 2), moved -> (2, 3).
    ExpectNear(b->position(), {2, 3, 0});
    ExpectNear(a->InverseTransformPoint(b->position()), {1, 0, 0});
    b->SetPosition({0, 0, 0});
    ExpectNear(b->position(), {0, 0, 0});
    // Undoing A's transform on the origin: minus (2, 1) gives (-2, -1), turned back 90 degrees
    // gives (-1, 2), halved gives (-0.5, 1).
    ExpectNear(b->localPosition(), {-0.5f, 1, 0});
}

TEST(NodeTransform, SetParentKeepsWorldPlacementOrLocalValues) {
    test::Harness h;
    Node* p = h.scene().CreateNode("P");
    p->SetLocalPosition({5, 5, 0});
    p->SetLocalScale({0.5f, 0.5f, 1});
    Node* c = h.scene().CreateNode("C");
    c->SetLocalPosition({1, 2, 0});
    // With true, the local values are recomputed so the node stays put in the world: local
    // position becomes (1 - 5) / 0.5 = -8 and (2 - 5) / 0.5 = -6, and local scale becomes 2.
    c->SetParent(p, true);
    ExpectNear(c->position(), {1, 2, 0});
    ExpectNear(c->LossyScale(), {1, 1, 1});
    Node* d = h.scene().CreateNode("D");
    d->SetLocalPosition({1, 2, 0});
    d->SetParent(p, false);
    ExpectNear(d->localPosition(), {1, 2, 0});
    // With false, the local values are kept and the parent now applies to them: 5 + 1 * 0.5 and 5
    // + 2 * 0.5.
    ExpectNear(d->position(), {5.5f, 6, 0});
}

TEST(NodeFind, FindsByPathIncludingInactiveAndMissesCleanly) {
    test::Harness h;
    Node* root = h.scene().CreateNode("Panel");
    Node* coin = root->AddChild("CoinBtn");
    Node* text = coin->AddChild("Text");
    coin->SetActive(false);
    EXPECT_EQ(root->Find("CoinBtn/Text"), text);
    EXPECT_EQ(root->Find("CoinBtn"), coin);
    EXPECT_EQ(root->Find("CoinBtn/Nope"), nullptr);
    // Each path segment names a direct child, so a grandchild is not found by its bare name.
    EXPECT_EQ(root->Find("Text"), nullptr);
    EXPECT_EQ(root->Find(""), nullptr);
    // A scene path starts with the root's own name, while a path given to a node starts below that
    // node.
    EXPECT_EQ(h.scene().Find("Panel/CoinBtn/Text"), text);
    EXPECT_EQ(text->Path(), "Panel/CoinBtn/Text");
}

// Records each lifecycle call as "node:hook" in a log owned by the test. The hooks don't check the
// pointer, so log must be set before the first of them can run.
struct Probe : ComponentOf<Probe> {
    const char* TypeName() const override { return "Probe"; }
    std::vector<std::string>* log = nullptr;
    void Awake() override { log->push_back(node()->name + ":Awake"); }
    void OnEnable() override { log->push_back(node()->name + ":OnEnable"); }
    void Start() override { log->push_back(node()->name + ":Start"); }
    void Update() override { log->push_back(node()->name + ":Update"); }
    void OnDisable() override { log->push_back(node()->name + ":OnDisable"); }
    void OnDestroy() override { log->push_back(node()->name + ":OnDestroy"); }
};

TEST(NodeLifecycle, AwakeWaitsForActivationAndDestroyIsDeferred) {
    test::Harness h;
    std::vector<std::string> log;
    // Built outside the scene and inactive, so the log pointer is in place before activation
    // triggers Awake.
    auto tree = std::make_unique<Node>("N");
    tree->SetActive(false);
    tree->AddComponent<Probe>()->log = &log;
    Node* n = h.scene().Adopt(std::move(tree));
    EXPECT_TRUE(log.empty()) << "an inactive node is not awoken";
    n->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"N:Awake", "N:OnEnable"}));
    h.Step();
    // Switching off and on again runs OnDisable and OnEnable once more, but not Awake or Start,
    // which happen once in a component's life. The second step therefore adds just an Update.
    n->SetActive(false);
    n->SetActive(true);
    h.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"N:Awake", "N:OnEnable", "N:Start", "N:Update", "N:OnDisable",
                                             "N:OnEnable", "N:Update"}));
    log.clear();
    NodeRef ref = n->Ref();
    n->Destroy();
    EXPECT_TRUE(ref) << "destruction waits for the end of the frame";
    // This step carries out the destruction, so n dangles from here on and only the reference may
    // be asked about the node.
    h.Step();
    EXPECT_FALSE(ref);
    // A node marked for destruction gets no more updates.
    EXPECT_EQ(log, (std::vector<std::string>{"N:OnDisable", "N:OnDestroy"}));
}

// Logs its updates as "<node>.<label>"; `late` only, or Start only, like most real components.
struct Ticker : ComponentOf<Ticker> {
    enum class Does { Update, LateOnly, StartOnly };
    const char* TypeName() const override { return "Ticker"; }
    std::vector<std::string>* log = nullptr;
    Does does = Does::Update;
    int order = 0;
    int ExecutionOrder() const override { return order; }
    void Start() override { log->push_back(node()->name + ".Start"); }
    void Update() override {
        if (does != Does::Update) return Component::Update();
        log->push_back(node()->name + ".Update");
    }
    void LateUpdate() override {
        if (does != Does::LateOnly) return Component::LateUpdate();
        log->push_back(node()->name + ".Late");
    }
};

// The update phases run in execution order, then in the order a walk of the tree meets the
// components, as the tree changes between frames; components that do nothing per frame get their
// Start and are then left alone, and come back to nothing when enabled again.
TEST(NodeUpdates, FollowTheHierarchyAsItChanges) {
    test::Harness h;
    std::vector<std::string> log;
    auto add = [&](Node* n, Ticker::Does does = Ticker::Does::Update, int order = 0) {
        auto* t = n->AddComponent<Ticker>();
        t->log = &log;
        t->does = does;
        t->order = order;
        return t;
    };
    auto frame = [&] {
        log.clear();
        h.Step();
        return log;
    };
    using Log = std::vector<std::string>;
    Node* a = h.scene().CreateNode("A");
    Node* b = a->AddChild("B");
    Node* c = h.scene().CreateNode("C");
    add(c);
    add(b);
    add(a);
    add(a, Ticker::Does::StartOnly);
    EXPECT_EQ(frame(), (Log{"A.Start", "A.Update", "A.Start", "B.Start", "B.Update", "C.Start", "C.Update"}));
    EXPECT_EQ(frame(), (Log{"A.Update", "B.Update", "C.Update"})) << "Start runs once";

    c->SetSiblingIndex(0);
    EXPECT_EQ(frame(), (Log{"C.Update", "A.Update", "B.Update"}));
    b->SetParent(c);
    EXPECT_EQ(frame(), (Log{"C.Update", "B.Update", "A.Update"}));

    // Joining later does not mean running last: a new component takes its place in the tree,
    // and an execution order goes before the hierarchy, negative ones first.
    Node* d = c->AddChild(std::make_unique<Node>("D"), 0);
    add(d);
    add(a, Ticker::Does::Update, -5);
    add(b, Ticker::Does::LateOnly, 3);
    EXPECT_EQ(frame(), (Log{"A.Start", "A.Update", "C.Update", "D.Start", "D.Update", "B.Update", "A.Update",
                            "B.Start", "B.Late"}));

    a->SetActive(false);
    d->GetComponent<Ticker>()->SetEnabled(false);
    EXPECT_EQ(frame(), (Log{"C.Update", "B.Update", "B.Late"}));
    a->SetActive(true);
    d->GetComponent<Ticker>()->SetEnabled(true);
    EXPECT_EQ(frame(), (Log{"A.Update", "C.Update", "D.Update", "B.Update", "A.Update", "B.Late"}));

    // Marked for destruction, B's components run no more, then or after it is gone.
    b->Destroy();
    EXPECT_EQ(frame(), (Log{"A.Update", "C.Update", "D.Update", "A.Update"}));
    EXPECT_EQ(frame(), (Log{"A.Update", "C.Update", "D.Update", "A.Update"}));
}

TEST(NodeClone, InstantiateCopiesTheTreeAndNamesTheRootClone) {
    test::Harness h;
    Node* src = h.scene().CreateNode("Block");
    src->SetLocalPosition({1, 2, 3});
    auto* sr = src->AddComponent<SpriteRenderer>();
    sr->color = {1, 0, 0, 0.5f};
    sr->sortingOrder = 3;
    Node* child = src->AddChild("Shadow");
    // An inactive child must be copied too, and stay inactive in the copy.
    child->SetActive(false);
    child->AddComponent<BoxCollider2D>()->size = {5, 5};

    Node* copy = h.engine().Instantiate(*src);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Block(Clone)");
    EXPECT_EQ(copy->localPosition(), (Vec3{1, 2, 3}));
    auto* copySr = copy->GetComponent<SpriteRenderer>();
    ASSERT_NE(copySr, nullptr);
    EXPECT_NE(copySr, sr);
    EXPECT_EQ(copySr->color, sr->color);
    EXPECT_EQ(copySr->sortingOrder, 3);
    // Only the root gets the "(Clone)" suffix; children keep their names, so lookups by path work
    // in a copy as in the source.
    Node* copyChild = copy->Find("Shadow");
    ASSERT_NE(copyChild, nullptr);
    EXPECT_FALSE(copyChild->activeSelf());
    EXPECT_EQ(copyChild->GetComponent<BoxCollider2D>()->size, (Vec2{5, 5}));
    // The copy is independent of the original.
    copySr->sortingOrder = 9;
    EXPECT_EQ(sr->sortingOrder, 3);
}

TEST(NodeRef, ExpiresWithTheNode) {
    NodeRef ref;
    {
        // A node needs no scene for this: the reference outlives the block and must read null once
        // the node's destructor has run, rather than keep the old address.
        Node n("temp");
        ref = n.Ref();
        EXPECT_EQ(ref.get(), &n);
    }
    EXPECT_EQ(ref.get(), nullptr);
}

}  // namespace
}  // namespace qd
