// The sound-effect player: named clips from "Sounds/", a growing pool of voices, the background
// music source, and the music and sound switches of the settings. Each clip plays at most once
// per frame however often it is requested.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "context/event.h"
#include "engine/math.h"
#include "framework/resources/audio_source.h"

namespace qd {

// The sound folders and the names of the game's sounds.
struct SoundDefine {
    static constexpr std::array<const char*, 1> kSoundFolders{"Sounds/"};
    static constexpr const char* ButonTap = "ButtonTap";
    static constexpr const char* SetBlock = "SetBlock";
    static constexpr const char* ReturnBlock = "ReturnBlock";
    static constexpr const char* RemoveBlocks_line = "RemoveBlocks_line";
    static constexpr const char* RemoveBlocks_squre = "RemoveBlocks_squre";
    static constexpr const char* GameOver = "GameOver";
    static constexpr const char* NoMoreMoves = "NoMoreMoves";
    static constexpr const char* Streak_0 = "Streak_0";
    static constexpr const char* Streak_1 = "Streak_1";
    static constexpr const char* Streak_2 = "Streak_2";
    static constexpr const char* Streak_3 = "Streak_3";
    static constexpr const char* bgm_Game = "background_map";
};

enum class PlayMode { Immediate = 0, Update = 1, EndOfFrame = 2 };

// One requested sound.
struct SoundPlayInfo {
    std::string soundName;
    std::shared_ptr<const AudioClip> clip;
    bool is3D = false;
    Vec3 position;
    float volume = 1;
    PlayMode playMode = PlayMode::Immediate;
};

// The voice pool: audio sources on child nodes "sound_<n>" of the root, n counted from 0 in the
// order the voices were made. Idle voices are inactive.
class SoundSource {
public:
    // Makes `count` voices at once; maxCount bounds them (-1: no bound).
    SoundSource(Node* root, int count, int maxCount = -1);

    // Plays the clip once on an idle voice, on a new one when none is idle and the bound allows.
    // False when no voice is to be had.
    bool Play(std::shared_ptr<const AudioClip> clip, float volume);
    // Every voice that has stopped playing goes back to the idle list, reset and inactive.
    void Recycle();
    int Count() const {
        return static_cast<int>(m_AudioSourceIdleList.size() + m_AudioSourceUsingList.size());
    }

    std::vector<AudioSource*> m_AudioSourceIdleList;
    std::vector<AudioSource*> m_AudioSourceUsingList;
    Node* m_Root;
    int m_MaxCount;

private:
    AudioSource* NewVoice();
    int made_ = 0;
};

class SoundManager : public SceneSingleton<SoundManager> {
public:
    static constexpr const char* kName = "SoundManager";

    // Plays the named clip once, 2D, at volume 0..1. False, and nothing plays, when the sound
    // switch is off, when there is no such clip, or when the clip was already requested in this
    // frame. True when the request is taken (in the deferred modes it plays later in the frame).
    bool PlaySound2D(std::string_view name, float volume = 1);

    // Gives the music source the named clip and loops it from its start while the music switch
    // is on (with the switch off it starts when the switch is turned on). False when there is no
    // such clip.
    bool PlayBGM(std::string_view name);
    // The name of the clip the music source is looping now; empty when it is silent.
    std::string PlayingBGM() const;

    // The switches. Each raises its event only when it changes the switch.
    void EnableBGM();
    void DisableBGM();    // stops the music at once, keeping its clip
    void EnableSound();   // sounds requested from now on play
    void DisableSound();  // sounds already playing go on; new ones are refused
    bool IsBGMOn() const { return m_IsBGMOn; }
    bool IsSoundOn() const { return m_IsSoundOn; }

    // The loop's end-of-frame step (installed as Engine::soundEndOfFrame): stopped voices go back
    // to the pool and this frame's requests are forgotten.
    void EndOfFrame();

    Event<bool> onBGMEnableChanged;
    Event<bool> onSoundEnableChanged;

    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> m_AudioClipsDic;
    AudioSource* m_BGM = nullptr;
    Node* m_SoundRoot = nullptr;
    std::unique_ptr<SoundSource> m_SoundSource;
    std::vector<SoundPlayInfo> m_SoundPlayList;
    PlayMode m_PlayMode = PlayMode::Immediate;
    bool m_IsBGMOn = true;
    bool m_IsSoundOn = true;

    // The manager sets itself up as soon as it exists; Init() afterwards does nothing.
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

protected:
    void OnInit() override;

private:
    void LoadSounds();
    std::shared_ptr<const AudioClip> FindClip(std::string_view name);
    void PlayRequests();
};

}  // namespace qd
