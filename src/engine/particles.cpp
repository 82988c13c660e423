#include "engine/particles.h"

#include <cmath>
#include <numbers>

#include "engine/engine.h"
#include "engine/prefab.h"

namespace qd {

void ParticleSystem::Load(const nlohmann::json& f) {
    std::string path;
    prefab::Read(f, "sprite", path);
    if (!path.empty()) sprite.Set(path);
    prefab::Read(f, "burstCount", burstCount);
    prefab::Read(f, "lifetime", lifetime);
    prefab::Read(f, "lifetimeSpread", lifetimeSpread);
    prefab::Read(f, "speed", speed);
    prefab::Read(f, "speedSpread", speedSpread);
    prefab::Read(f, "direction", direction);
    prefab::Read(f, "spread", spread);
    prefab::Read(f, "gravity", gravity);
    prefab::Read(f, "startColor", startColor);
    prefab::Read(f, "endColor", endColor);
    prefab::Read(f, "startSize", startSize);
    prefab::Read(f, "endSize", endSize);
    prefab::Read(f, "sortingOrder", sortingOrder);
    prefab::Read(f, "playOnAwake", playOnAwake);
}

void ParticleSystem::Play() {
    Random& rnd = Engine::Current().cosmetic;
    particles_.clear();
    particles_.reserve(static_cast<size_t>(std::max(burstCount, 0)));
    for (int i = 0; i < burstCount; ++i) {
        Particle p;
        const float angle =
            (direction + rnd.Range(-spread / 2, spread / 2)) * std::numbers::pi_v<float> / 180.0f;
        const float v = speed * (1 + rnd.Range(-speedSpread, speedSpread));
        p.velocity = {std::cos(angle) * v, std::sin(angle) * v};
        p.life = std::max(0.01f, lifetime * (1 + rnd.Range(-lifetimeSpread, lifetimeSpread)));
        p.rotation = rnd.Range(0.0f, 360.0f);
        particles_.push_back(p);
    }
    playing_ = !particles_.empty();
}

void ParticleSystem::Stop() {
    particles_.clear();
    playing_ = false;
}

void ParticleSystem::Update() {
    if (!playing_) {
        if (playOnAwake) {
            // Cleared first so the automatic burst happens once. It starts on the first idle
            // Update and begins to move on the next one.
            playOnAwake = false;
            Play();
        }
        return;
    }
    const float dt = static_cast<float>(Engine::Current().clock.deltaTime());
    for (auto& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so this frame's gravity already counts in this frame's
        // move.
        p.velocity.y -= gravity * dt;
        p.position = p.position + p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (particles_.empty()) playing_ = false;
}

void RestartParticles(Node* root) {
    if (!root) return;
    std::vector<ParticleSystem*> systems;
    root->GetComponentsInChildren<ParticleSystem>(systems, /*includeInactive=*/false);
    for (ParticleSystem* s : systems) s->Play();
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::ParticleSystem)
