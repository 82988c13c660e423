// Sound clips and the audio-source component that plays them through the platform's sound output.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/node.h"

namespace qd {

class AudioOut;

// A decoded sound file, named after the file without its extension ("SetBlock").
struct AudioClip {
    std::string name;
    std::filesystem::path file;
    int handle = 0;  // the sound output's clip; 0 when there was no sound device to load it into
};

// Plays one clip at a time, 2D, through the current platform's sound output; silent where there is
// none. Play() needs the component active and enabled; disabling it stops the sound. The voice it
// plays on is opened at the first Play() and closed when the component is destroyed, so the
// platform must outlive the scene.
class AudioSource : public ComponentOf<AudioSource> {
public:
    const char* TypeName() const override { return "AudioSource"; }
    std::unique_ptr<Component> Clone() const override;  // the copy opens its own voice

    std::shared_ptr<const AudioClip> clip;
    float volume = 1;  // 0..1
    bool loop = false;
    bool playOnAwake = false;  // play the clip whenever the component becomes enabled
    float spatialBlend = 0;    // 0 is 2D; positional sound is never used

    // Starts the clip from its beginning, cutting off what played before.
    void Play();
    void Stop();
    bool isPlaying() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    AudioOut* out_ = nullptr;
    int voice_ = 0;
};

}  // namespace qd
