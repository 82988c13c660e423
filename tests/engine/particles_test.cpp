// The particle component: bursts move with their speed, direction and gravity on game time, die
// at the end of their life, and a system's child systems start with it.
#include "engine/particles.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace qd {
namespace {

ParticleSystem* AddSystem(Node* n, float direction, float speed, float gravity) {
    auto* ps = n->AddComponent<ParticleSystem>();
    ps->burstCount = 8;
    ps->lifetime = 1;
    ps->lifetimeSpread = 0;
    ps->speedSpread = 0;
    ps->spread = 0;
    ps->direction = direction;
    ps->speed = speed;
    ps->gravity = gravity;
    return ps;
}

TEST(Particles, ABurstFliesAlongItsDirectionFallsWithGravityAndDies) {
    test::Harness h;
    Node* root = h.scene().CreateNode("Effect");
    ParticleSystem* across = AddSystem(root, 0, 2, 0);
    ParticleSystem* falling = AddSystem(root->AddChild("Child"), 90, 0, 10);
    RestartParticles(root);
    ASSERT_TRUE(across->IsPlaying());
    ASSERT_TRUE(falling->IsPlaying()) << "a child system starts with its parent";
    EXPECT_EQ(across->Particles().size(), 8u);
    h.Step(30);  // 0.5 s
    for (auto& p : across->Particles()) {
        EXPECT_NEAR(p.position.x, 1.0f, 0.05f);
        EXPECT_NEAR(p.position.y, 0.0f, 1e-4f);
    }
    for (auto& p : falling->Particles()) EXPECT_NEAR(p.position.y, -0.5f * 10 * 0.25f, 0.1f);
    h.Step(31);
    EXPECT_FALSE(across->IsPlaying()) << "every particle lived its second";
    EXPECT_TRUE(across->Particles().empty());
}

}  // namespace
}  // namespace qd
