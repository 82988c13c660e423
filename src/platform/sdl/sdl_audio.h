// Sound output through SDL_mixer: short clips are decoded chunks played on mixer channels; a long
// clip (the music) streams from its file through the mixer's one music stream.
#pragma once

#include <SDL_mixer.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform.h"

namespace qd {

class SdlAudio : public AudioOut {
public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the default sound device; false, with one error line, when there is none.
    bool Open();
    // Starts decoding the short clips of these folders on a thread of its own (where there are
    // threads), so LoadClip finds them ready: decoding every clip is a good part of a start. Needs
    // the device open. LoadClip's results, and what it logs, stay as they would be without.
    void Prefetch(const std::vector<std::filesystem::path>& folders);

    int LoadClip(const std::filesystem::path& file) override;
    int OpenVoice() override;
    void CloseVoice(int voice) override;
    void Play(int voice, int clip, float volume, bool loop) override;
    void Stop(int voice) override;
    bool IsPlaying(int voice) const override;
    // A held voice still counts as playing.
    void PauseAll(bool paused) override;

private:
    bool Valid(int voice) const {
        return voice >= 1 && voice <= static_cast<int>(open_.size()) && open_[voice - 1];
    }
    struct Clip {
        Mix_Chunk* chunk = nullptr;
        Mix_Music* music = nullptr;
    };
    // A clip short enough to be decoded whole.
    static bool Short(const std::filesystem::path& file);
    struct Decoded {
        Mix_Chunk* chunk = nullptr;
        std::string error;  // why there is no chunk
        bool done = false;
    };
    std::mutex mutex_;
    std::condition_variable decoded_;
    std::map<std::filesystem::path, Decoded> prefetched_;
    std::vector<std::filesystem::path> prefetchList_;
    SDL_Thread* decoder_ = nullptr;
    static int Decode(void* self);

    bool opened_ = false;
    std::vector<Clip> clips_;
    std::vector<bool> open_;  // per mixer channel: handed out as a voice
    int musicVoice_ = 0;      // the voice the stream plays on; a second stream takes it over
};

}  // namespace qd
