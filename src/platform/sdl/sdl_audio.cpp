// Sound output through SDL_mixer.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>

#include "engine/log.h"

namespace qd {

bool SdlAudio::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log::Error("no sound device ({}); the game runs without sound", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_OGG);  // Ogg support may be built in; a failure here shows up per clip
    // Starts with no channels; OpenVoice adds them one at a time, keeping the mixer's channel
    // count equal to the size of `open_`.
    Mix_AllocateChannels(0);
    opened_ = true;
    return true;
}

SdlAudio::~SdlAudio() {
    if (!opened_) return;
    // Channels stop before their chunks are freed, and the chunks go before the mixer closes.
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudio::LoadClip(const std::filesystem::path& file) {
    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    if (!chunk) {
        log::Error("cannot read sound file {} ({})", file.string(), Mix_GetError());
        return 0;
    }
    chunks_.push_back(chunk);
    return static_cast<int>(chunks_.size());
}

// Reuses the lowest closed slot and otherwise adds a mixer channel. Voice n is channel n - 1, so 0
// is never a valid voice.
int SdlAudio::OpenVoice() {
    auto free = std::find(open_.begin(), open_.end(), false);
    if (free == open_.end()) {
        open_.push_back(false);
        Mix_AllocateChannels(static_cast<int>(open_.size()));
        free = open_.end() - 1;
    }
    *free = true;
    return static_cast<int>(free - open_.begin()) + 1;
}

void SdlAudio::CloseVoice(int voice) {
    if (!Valid(voice)) return;
    Mix_HaltChannel(voice - 1);
    open_[voice - 1] = false;
}

void SdlAudio::Play(int voice, int clip, float volume, bool loop) {
    if (!Valid(voice) || clip < 1 || clip > static_cast<int>(chunks_.size())) return;
    // The added 0.5 turns truncation into rounding: 0.7 of 128 is 89.6, which becomes 90. The
    // volume is set before the clip starts, so no part of it plays at the channel's previous
    // level.
    Mix_Volume(voice - 1, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    // The argument counts extra repeats: -1 loops until stopped, 0 plays once.
    if (Mix_PlayChannel(voice - 1, chunks_[clip - 1], loop ? -1 : 0) < 0)
        log::Error("cannot play a sound ({})", Mix_GetError());
}

void SdlAudio::Stop(int voice) {
    if (Valid(voice)) Mix_HaltChannel(voice - 1);
}

bool SdlAudio::IsPlaying(int voice) const { return Valid(voice) && Mix_Playing(voice - 1) != 0; }

}  // namespace qd
