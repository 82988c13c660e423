// The audio-source component: voices opened lazily on the platform's sound output.
#include "framework/resources/audio_source.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/platform.h"

namespace qd {

// Only the settings are copied. out_ and voice_ keep their defaults, since a shared voice would
// let one component stop or close the other's sound.
std::unique_ptr<Component> AudioSource::Clone() const {
    auto c = std::make_unique<AudioSource>();
    c->clip = clip;
    c->volume = volume;
    c->loop = loop;
    c->playOnAwake = playOnAwake;
    c->spatialBlend = spatialBlend;
    return c;
}

void AudioSource::Play() {
    if (!clip || !IsActiveAndEnabled()) return;
    // A missing output is looked for again at the next call, while a found one is kept.
    if (!out_) {
        Engine* e = Engine::CurrentOrNull();
        out_ = e && e->platform ? e->platform->audio() : nullptr;
        if (!out_) return;
    }
    if (!voice_) voice_ = out_->OpenVoice();
    out_->Play(voice_, clip->handle, std::clamp(volume, 0.0f, 1.0f), loop);
}

void AudioSource::Stop() {
    if (voice_) out_->Stop(voice_);
}

// A nonzero voice_ implies that out_ is set, because Play finds the output before it opens a
// voice.
bool AudioSource::isPlaying() const { return voice_ && out_->IsPlaying(voice_); }

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    if (voice_) out_->CloseVoice(voice_);
    voice_ = 0;
}

}  // namespace qd
