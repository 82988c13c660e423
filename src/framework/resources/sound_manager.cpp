// The sound manager and its voice pool.
#include "framework/resources/sound_manager.h"

#include <algorithm>

#include "engine/log.h"
#include "framework/resources/resource_manager.h"

namespace qd {

namespace {
constexpr int kStartVoices = 3;
// Any negative value passes the m_MaxCount < 0 test in Play(), so the pool then grows whenever no
// voice is idle.
constexpr int kNoBound = -1;
}  // namespace

// ---- SoundSource

SoundSource::SoundSource(Node* root, int count, int maxCount) : m_Root(root), m_MaxCount(maxCount) {
    for (int i = 0; i < count; ++i) m_AudioSourceIdleList.push_back(NewVoice());
}

// The new voice is inactive and in neither list. The caller must put it in one, because Count()
// adds up the two lists and the bound is checked against that sum.
AudioSource* SoundSource::NewVoice() {
    Node* n = m_Root->AddChild("sound_" + std::to_string(made_++));
    auto* voice = n->AddComponent<AudioSource>();
    n->SetActive(false);
    return voice;
}

bool SoundSource::Play(std::shared_ptr<const AudioClip> clip, float volume) {
    AudioSource* voice = nullptr;
    // Voices are taken from the front and Recycle() returns them at the back, so the idle ones are
    // used in turn.
    if (!m_AudioSourceIdleList.empty()) {
        voice = m_AudioSourceIdleList.front();
        m_AudioSourceIdleList.erase(m_AudioSourceIdleList.begin());
    } else if (m_MaxCount < 0 || Count() < m_MaxCount) {
        // No voice is idle here, so Count() is the number in use: with a bound of 4 and four in
        // use, the request is refused.
        voice = NewVoice();
    } else {
        return false;
    }
    m_AudioSourceUsingList.push_back(voice);
    voice->node()->SetActive(true);
    voice->clip = std::move(clip);
    voice->volume = volume;
    voice->loop = false;
    voice->spatialBlend = 0;
    voice->Play();
    return true;
}

void SoundSource::Recycle() {
    // Moves the voices still playing to the front in their old order and yields the first stopped
    // one: A playing, B stopped, C playing becomes A, C, B with `stopped` at B. The tail is erased
    // only after its voices have been put on the idle list.
    auto stopped = std::stable_partition(m_AudioSourceUsingList.begin(), m_AudioSourceUsingList.end(),
                                         [](AudioSource* v) { return v->isPlaying(); });
    for (auto it = stopped; it != m_AudioSourceUsingList.end(); ++it) {
        AudioSource* v = *it;
        v->clip.reset();
        v->volume = 1;
        v->node()->SetActive(false);
        m_AudioSourceIdleList.push_back(v);
    }
    m_AudioSourceUsingList.erase(stopped, m_AudioSourceUsingList.end());
}

// ---- SoundManager

void SoundManager::Awake() {
    SceneSingleton::Awake();
    Init();
}

void SoundManager::OnInit() {
    // An existing child of this name is used as it is, so a node already laid out with these
    // children does not get a second set.
    Node* bgm = node()->Find("[_BGM]");
    if (!bgm) bgm = node()->AddChild("[_BGM]");
    m_BGM = bgm->GetOrAddComponent<AudioSource>();
    m_BGM->playOnAwake = false;
    m_BGM->loop = true;
    m_BGM->spatialBlend = 0;

    m_SoundRoot = node()->Find("[_SOUND]");
    if (!m_SoundRoot) m_SoundRoot = node()->AddChild("[_SOUND]");
    m_SoundSource = std::make_unique<SoundSource>(m_SoundRoot, kStartVoices, kNoBound);

    LoadSounds();
    // The manager's node is top-level and the game has one scene, so it lives as long as the game.
    Engine::Current().soundEndOfFrame = [this] { EndOfFrame(); };
}

void SoundManager::OnDestroy() {
    // The callback holds a bare pointer to this manager, so it must be removed before the manager
    // goes. The engine itself may already be gone by then.
    if (Engine* e = Engine::CurrentOrNull()) e->soundEndOfFrame = nullptr;
    SceneSingleton::OnDestroy();
}

void SoundManager::LoadSounds() {
    for (const char* folder : SoundDefine::kSoundFolders)
        for (auto& clip : ResourceManager::Instance().LoadAll<AudioClip>(folder)) {
            // The key is the clip's name, not its path. Of two files giving the same name, the
            // first in path order stays and the later one is dropped with a warning.
            if (m_AudioClipsDic.contains(clip->name)) {
                log::Warn("SoundManager.LoadSounds() : clip is Exist in m_AudioClipsDic, clip.name = {}",
                          clip->name);
                continue;
            }
            m_AudioClipsDic.emplace(clip->name, std::move(clip));
        }
}

// Looks in the preloaded clips first, then asks the resource manager for the name in the first
// sound folder, so "GameOver" becomes "Sounds/GameOver". A miss is not remembered here: the next
// request for that name tries to load again.
std::shared_ptr<const AudioClip> SoundManager::FindClip(std::string_view name) {
    if (auto it = m_AudioClipsDic.find(name); it != m_AudioClipsDic.end()) return it->second;
    auto clip = ResourceManager::Instance().LoadShared<AudioClip>(std::string(SoundDefine::kSoundFolders[0]) +
                                                                  std::string(name));
    if (clip) m_AudioClipsDic.emplace(clip->name, clip);
    return clip;
}

bool SoundManager::PlayBGM(std::string_view name) {
    Init();
    std::shared_ptr<const AudioClip> clip = FindClip(name);
    // Returns before touching the music source, so an unknown name leaves the current music as it
    // was.
    if (!clip) {
        log::Error("SoundManager: there is no music \"{}\"", name);
        return false;
    }
    m_BGM->clip = std::move(clip);
    m_BGM->loop = true;
    if (m_IsBGMOn) m_BGM->Play();
    return true;
}

std::string SoundManager::PlayingBGM() const {
    // This method is const and does not call Init(), so m_BGM can still be null.
    if (!m_BGM || !m_BGM->clip || !m_BGM->isPlaying()) return {};
    return m_BGM->clip->name;
}

bool SoundManager::PlaySound2D(std::string_view name, float volume) {
    Init();  // a manager found in the scene before its node was ever active
    if (!m_IsSoundOn) return false;
    std::shared_ptr<const AudioClip> clip = FindClip(name);
    if (!clip) return false;
    // The list doubles as the record of this frame's requests. Clips are compared by their own
    // names, not by the names asked for, and a repeat is refused whatever its volume.
    if (std::any_of(m_SoundPlayList.begin(), m_SoundPlayList.end(),
                    [&](const SoundPlayInfo& s) { return s.clip->name == clip->name; }))
        return false;
    SoundPlayInfo info{
        .soundName = std::string(name), .clip = clip, .volume = volume, .playMode = m_PlayMode};
    // In Immediate mode the sound starts here and the entry added below serves just the repeat
    // check. In the other modes PlayRequests() plays it from the list.
    if (m_PlayMode == PlayMode::Immediate) m_SoundSource->Play(clip, volume);
    m_SoundPlayList.push_back(std::move(info));
    return true;
}

void SoundManager::PlayRequests() {
    for (auto& info : m_SoundPlayList) m_SoundSource->Play(info.clip, info.volume);
    m_SoundPlayList.clear();
}

void SoundManager::Update() {
    if (m_PlayMode == PlayMode::Update) PlayRequests();
}

void SoundManager::EndOfFrame() {
    // Recycling comes first, so the voices that have just stopped can serve the requests played on
    // the next line.
    m_SoundSource->Recycle();
    if (m_PlayMode == PlayMode::EndOfFrame) PlayRequests();
    // These sounds have already been started, so the list is cleared without playing it. If it
    // were kept, the same clips would be refused in the next frame too.
    if (m_PlayMode == PlayMode::Immediate) m_SoundPlayList.clear();
}

void SoundManager::EnableSound() {
    if (m_IsSoundOn) return;
    m_IsSoundOn = true;
    onSoundEnableChanged.Raise(true);
}

void SoundManager::DisableSound() {
    if (!m_IsSoundOn) return;
    m_IsSoundOn = false;
    onSoundEnableChanged.Raise(false);
}

void SoundManager::EnableBGM() {
    if (m_IsBGMOn) return;
    // m_BGM is made in OnInit(), so the setup must have run before it is used. With no clip chosen
    // yet, just the switch changes. The event comes last, so its listeners find the new state in
    // place.
    Init();
    m_IsBGMOn = true;
    if (m_BGM->clip) m_BGM->Play();
    onBGMEnableChanged.Raise(true);
}

void SoundManager::DisableBGM() {
    if (!m_IsBGMOn) return;
    Init();
    m_BGM->Stop();
    m_IsBGMOn = false;
    onBGMEnableChanged.Raise(false);
}

}  // namespace qd
