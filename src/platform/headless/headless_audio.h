// The headless sound output: plays nothing and records every clip that would have played. A
// voice stays busy for its clip's length in the backend's fixed-step time, so voices are reused
// as they would be on a device.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform.h"

namespace qd {

class HeadlessAudio : public AudioOut {
public:
    struct Played {
        int voice;
        std::string clip;  // the clip file's name without extension
        float volume;
        bool loop;
    };

    int LoadClip(const std::filesystem::path& file) override;
    int OpenVoice() override;
    void CloseVoice(int voice) override;
    void Play(int voice, int clip, float volume, bool loop) override;
    void Stop(int voice) override;
    bool IsPlaying(int voice) const override;
    // While paused, Advance lets no playing time pass.
    void PauseAll(bool paused) override { paused_ = paused; }
    bool paused() const { return paused_; }

    // Lets `seconds` of playing time pass; a voice whose clip has ended falls silent. A clip of
    // unknown or zero length ends at the first call after it started.
    void Advance(double seconds);

    // The length of an Ogg Vorbis file in seconds, from its headers; 0 when it is not one.
    static double OggLength(const std::filesystem::path& file);

    // Every play, in order.
    std::vector<Played> played;
    // The clips of the plays that were not looped (the sounds, without the music), in order.
    std::vector<std::string> PlayedClips() const;

private:
    struct Clip {
        std::string name;
        double length;
    };
    struct Voice {
        bool open = false;
        bool playing = false;
        bool loop = false;
        double remaining = 0;
    };
    Voice* VoiceAt(int voice);
    std::vector<Clip> clips_;
    std::vector<Voice> voices_;
    bool paused_ = false;
};

}  // namespace qd
