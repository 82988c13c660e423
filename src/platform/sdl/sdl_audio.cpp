// Sound output through SDL_mixer.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <utility>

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
    if (decoder_) SDL_WaitThread(decoder_, nullptr);
    for (auto& [file, d] : prefetched_)
        if (d.chunk) Mix_FreeChunk(d.chunk);
    if (!opened_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (Clip& c : clips_) {
        if (c.chunk) Mix_FreeChunk(c.chunk);
        if (c.music) Mix_FreeMusic(c.music);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {
// Decoding the music whole took 4.5 MB and a sixth of the windowed start; a clip this long
// streams instead. The sound effects stay decoded, ready at once.
constexpr std::uintmax_t kStreamFrom = 64 * 1024;

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif
}  // namespace

bool SdlAudio::Short(const std::filesystem::path& file) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file, ec);
    return ec || bytes < kStreamFrom;
}

void SdlAudio::Prefetch(const std::vector<std::filesystem::path>& folders) {
    if (!kThreads || !opened_ || decoder_) return;
    std::vector<std::filesystem::path> files;
    for (const auto& folder : folders) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string ext = entry.path().extension().string();
            std::error_code kind;
            if ((ext == ".ogg" || ext == ".wav") && entry.is_regular_file(kind) && Short(entry.path()))
                files.push_back(entry.path());
        }
    }
    if (files.empty()) return;
    for (const auto& f : files) prefetched_[f];
    prefetchList_ = std::move(files);
    // SDL's own thread, since SDL frees its per-thread state (the error text) only for those.
    decoder_ = SDL_CreateThread(Decode, "decode sounds", this);
    if (!decoder_) prefetched_.clear();  // no thread to be had: each clip is decoded when loaded
}

int SdlAudio::Decode(void* self) {
    auto& a = *static_cast<SdlAudio*>(self);
    for (const auto& f : a.prefetchList_) {
        Mix_Chunk* chunk = Mix_LoadWAV(f.string().c_str());
        const std::string error = chunk ? "" : Mix_GetError();
        {
            std::lock_guard lock(a.mutex_);
            Decoded& d = a.prefetched_[f];
            d.chunk = chunk;
            d.error = error;
            d.done = true;
        }
        a.decoded_.notify_all();
    }
    return 0;
}

int SdlAudio::LoadClip(const std::filesystem::path& file) {
    Clip clip;
    std::string error;
    if (auto it = prefetched_.find(file); it != prefetched_.end()) {
        std::unique_lock lock(mutex_);
        decoded_.wait(lock, [&] { return it->second.done; });
        clip.chunk = std::exchange(it->second.chunk, nullptr);
        error = it->second.error;
    } else if (Short(file)) {
        clip.chunk = Mix_LoadWAV(file.string().c_str());
    } else {
        clip.music = Mix_LoadMUS(file.string().c_str());
    }
    if (!clip.chunk && !clip.music) {
        log::Error("cannot read sound file {} ({})", file.string(),
                   error.empty() ? std::string(Mix_GetError()) : error);
        return 0;
    }
    clips_.push_back(clip);
    return static_cast<int>(clips_.size());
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
    Stop(voice);
    open_[voice - 1] = false;
}

void SdlAudio::Play(int voice, int clip, float volume, bool loop) {
    if (!Valid(voice) || clip < 1 || clip > static_cast<int>(clips_.size())) return;
    Stop(voice);
    const int level = static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
    const Clip& c = clips_[clip - 1];
    if (c.music) {
        Mix_VolumeMusic(level);
        if (Mix_PlayMusic(c.music, loop ? -1 : 0) < 0) {
            log::Error("cannot play a sound ({})", Mix_GetError());
            return;
        }
        musicVoice_ = voice;
        return;
    }
    Mix_Volume(voice - 1, level);
    if (Mix_PlayChannel(voice - 1, c.chunk, loop ? -1 : 0) < 0)
        log::Error("cannot play a sound ({})", Mix_GetError());
}

void SdlAudio::Stop(int voice) {
    if (!Valid(voice)) return;
    if (voice == musicVoice_) {
        Mix_HaltMusic();
        musicVoice_ = 0;
    }
    Mix_HaltChannel(voice - 1);
}

void SdlAudio::PauseAll(bool paused) {
    if (!opened_) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

bool SdlAudio::IsPlaying(int voice) const {
    if (!Valid(voice)) return false;
    return voice == musicVoice_ ? Mix_PlayingMusic() != 0 : Mix_Playing(voice - 1) != 0;
}

}  // namespace qd
