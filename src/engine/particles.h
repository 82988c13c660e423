// A small particle system: bursts of sprites with lifetime, speed and spread, gravity, and colour
// and size over their life, on game time. Child systems start together with their parent.
#pragma once

#include <vector>

#include "engine/components.h"
#include "engine/random.h"

namespace qd {

class ParticleSystem : public ComponentOf<ParticleSystem> {
public:
    const char* TypeName() const override { return "ParticleSystem"; }
    void Load(const nlohmann::json& f) override;
    void Update() override;

    // Starts a new burst (clearing the old particles).
    void Play();
    void Stop();
    bool IsPlaying() const { return playing_; }

    struct Particle {
        Vec2 position;  // local to the system's node
        Vec2 velocity;
        float age = 0;
        float life = 1;
        float rotation = 0;
    };
    const std::vector<Particle>& Particles() const { return particles_; }

    SpriteRef sprite;
    int burstCount = 12;
    float lifetime = 0.6f;
    float lifetimeSpread = 0.2f;  // +/- fraction of lifetime
    float speed = 3.0f;           // world units per second
    float speedSpread = 0.5f;     // +/- fraction of speed
    float direction = 90;         // degrees
    float spread = 360;           // cone width in degrees
    float gravity = 0;            // world units per second squared, downwards
    Color startColor = Color::White();
    Color endColor = {1, 1, 1, 0};
    float startSize = 0.4f;  // world units
    float endSize = 0.1f;
    int sortingOrder = 6;
    SortingLayer sortingLayer = SortingLayer::Default;
    bool playOnAwake = false;

private:
    std::vector<Particle> particles_;
    bool playing_ = false;
};

// Plays every particle system in the subtree, the root's and its children's alike.
void RestartParticles(Node* root);

}  // namespace qd
