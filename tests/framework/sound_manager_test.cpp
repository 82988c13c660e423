// The sound manager through whole headless frames: one play per clip per frame, the growing voice
// pool, the switches, missing and duplicate clips, the deferred play modes.
#include "framework/resources/sound_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "engine/log.h"
#include "framework/game_fixture.h"

namespace qd {
namespace {

using qd::testing::HeadlessGame;
using qd::testing::TempAssets;
using ::testing::ElementsAre;

// Drives the SoundManager singleton through whole frames and checks it against the plays recorded
// by the headless platform. PlaySound2D looks the clip up by name, takes an idle voice or makes
// another, and refuses a clip already requested in the same frame. Running frames lifts that
// refusal and returns voices whose clips have ended to the idle list. Music has a source of its
// own with a separate switch. Each test makes its game before asking for the manager, since the
// manager lives in that game's scene.
std::vector<std::string> VoiceNames(const SoundManager& sm) {
    std::vector<std::string> out;
    for (auto& child : sm.m_SoundRoot->children()) out.push_back(child->name);
    return out;
}

TEST(SoundManager, EveryGameSoundHasAClip) {
    HeadlessGame game;
    auto& sm = SoundManager::Instance();
    // The names are listed by hand, so a new sound constant is covered once it is added here.
    for (const char* name :
         {SoundDefine::ButonTap, SoundDefine::SetBlock, SoundDefine::ReturnBlock,
          SoundDefine::RemoveBlocks_line, SoundDefine::RemoveBlocks_squre, SoundDefine::GameOver,
          SoundDefine::NoMoreMoves, SoundDefine::Streak_0, SoundDefine::Streak_1, SoundDefine::Streak_2,
          SoundDefine::Streak_3, SoundDefine::bgm_Game})
        EXPECT_TRUE(sm.m_AudioClipsDic.contains(name)) << name;
}

TEST(SoundManager, StartsWithThreeIdleVoicesAndTheMusicSource) {
    HeadlessGame game;
    auto& sm = SoundManager::Instance();
    Node* root = game.engine().scene.Find("[SoundManager]");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->Find("[_BGM]"), nullptr);
    EXPECT_EQ(sm.m_BGM, root->Find("[_BGM]")->GetComponent<AudioSource>());
    EXPECT_FALSE(sm.m_BGM->isPlaying());
    EXPECT_THAT(VoiceNames(sm), ElementsAre("sound_0", "sound_1", "sound_2"));
    // The voices exist from the start, so up to three sounds at once need no new node.
    EXPECT_EQ(sm.m_SoundSource->m_AudioSourceIdleList.size(), 3u);
    EXPECT_TRUE(sm.IsSoundOn());
    EXPECT_TRUE(sm.IsBGMOn());
}

TEST(SoundManager, AClipPlaysOncePerFrameHoweverOftenItIsRequested) {
    HeadlessGame game;
    auto& sm = SoundManager::Instance();
    EXPECT_TRUE(sm.PlaySound2D("SetBlock", 1));
    // False means that the request was dropped, not queued: the clip appears just once for this
    // frame in the list below.
    EXPECT_FALSE(sm.PlaySound2D("SetBlock", 1));
    EXPECT_TRUE(sm.PlaySound2D("ButtonTap", 0.5f));
    game.Frames(1);
    // A new frame has begun, so the same clip is accepted again.
    EXPECT_TRUE(sm.PlaySound2D("SetBlock", 1));
    game.Frames(1);
    EXPECT_THAT(game.platform.sound.PlayedClips(), ElementsAre("SetBlock", "ButtonTap", "SetBlock"));
    EXPECT_FLOAT_EQ(game.platform.sound.played[1].volume, 0.5f);
    EXPECT_FALSE(game.platform.sound.played[0].loop);
}

TEST(SoundManager, FourSoundsInOneFrameMakeAFourthVoiceThatIsKept) {
    HeadlessGame game;
    auto& sm = SoundManager::Instance();
    for (const char* name : {"SetBlock", "ButtonTap", "ReturnBlock", "RemoveBlocks_line"})
        ASSERT_TRUE(sm.PlaySound2D(name, 1)) << name;
    EXPECT_THAT(VoiceNames(sm), ElementsAre("sound_0", "sound_1", "sound_2", "sound_3"));
    EXPECT_EQ(sm.m_SoundSource->m_AudioSourceUsingList.size(), 4u);
    // Four distinct voices played the four clips.
    std::set<int> voices;
    // A set keeps distinct voice numbers, so its size would drop below four if two clips had
    // shared a voice.
    for (auto& p : game.platform.sound.played) voices.insert(p.voice);
    EXPECT_EQ(voices.size(), 4u);

    // Once the clips have ended (the longest is well under a second) every voice is idle again
    // and inactive; the fourth stays, and the next four sounds need no fifth.
    game.Frames(60);
    EXPECT_EQ(sm.m_SoundSource->m_AudioSourceIdleList.size(), 4u);
    EXPECT_TRUE(sm.m_SoundSource->m_AudioSourceUsingList.empty());
    for (auto* v : sm.m_SoundSource->m_AudioSourceIdleList) {
        EXPECT_FALSE(v->node()->activeSelf());
        // A voice gives up its clip when it goes idle.
        EXPECT_EQ(v->clip, nullptr);
    }
    for (const char* name : {"SetBlock", "ButtonTap", "ReturnBlock", "RemoveBlocks_line"})
        sm.PlaySound2D(name, 1);
    EXPECT_EQ(sm.m_SoundSource->Count(), 4);
}

TEST(SoundManager, AVoiceIsBusyUntilItsClipHasEnded) {
    HeadlessGame game;
    auto& sm = SoundManager::Instance();
    sm.PlaySound2D("GameOver", 1);  // 0.9 s
    // 30 frames are 0.5 s, within the clip's 0.9 s; the next 30 bring it to 1 s, past the end.
    game.Frames(30);
    EXPECT_EQ(sm.m_SoundSource->m_AudioSourceUsingList.size(), 1u);
    game.Frames(30);
    EXPECT_TRUE(sm.m_SoundSource->m_AudioSourceUsingList.empty());
}

TEST(SoundManager, TheSoundSwitchRefusesNewSoundsAndRaisesOnlyOnChange) {
    HeadlessGame game;
    auto& sm = SoundManager::Instance();
    std::vector<bool> raised;
    sm.onSoundEnableChanged.Add([&](bool on) { raised.push_back(on); });

    // Started before the switch goes off, to show that the switch stops new requests and not
    // running voices.
    sm.PlaySound2D("GameOver", 1);
    sm.DisableSound();
    sm.DisableSound();
    EXPECT_FALSE(sm.PlaySound2D("SetBlock", 1));
    game.Frames(1);
    EXPECT_EQ(sm.m_SoundSource->m_AudioSourceUsingList.size(), 1u) << "a sound already playing goes on";
    sm.EnableSound();
    sm.EnableSound();
    EXPECT_TRUE(sm.PlaySound2D("SetBlock", 1));
    // Four calls but two changes: the repeated calls raise nothing.
    EXPECT_THAT(raised, ElementsAre(false, true));
    EXPECT_THAT(game.platform.sound.PlayedClips(), ElementsAre("GameOver", "SetBlock"));
}

TEST(SoundManager, TheMusicSwitchStopsAndRestartsTheMusicKeepingItsClip) {
    HeadlessGame game;
    auto& sm = SoundManager::Instance();
    std::vector<bool> raised;
    sm.onBGMEnableChanged.Add([&](bool on) { raised.push_back(on); });

    // The switch still raises its event without a clip, which accounts for the first two entries
    // of the list checked at the end.
    sm.DisableBGM();  // no clip: only the switch moves
    sm.EnableBGM();
    EXPECT_TRUE(game.platform.sound.played.empty());

    sm.m_BGM->clip = sm.m_AudioClipsDic.at(SoundDefine::bgm_Game);
    sm.m_BGM->Play();
    sm.DisableBGM();
    sm.DisableBGM();
    EXPECT_FALSE(sm.m_BGM->isPlaying());
    // The clip has to survive the stop, as switching the music on again plays whatever clip the
    // source holds.
    EXPECT_NE(sm.m_BGM->clip, nullptr);
    EXPECT_FALSE(sm.IsBGMOn());
    sm.EnableBGM();
    EXPECT_TRUE(sm.m_BGM->isPlaying());
    // Ten seconds of game time.
    game.Frames(600);
    EXPECT_TRUE(sm.m_BGM->isPlaying()) << "the music loops";
    EXPECT_THAT(raised, ElementsAre(false, true, false, true));
    // One play from the direct call and one from the restart; looping adds no further entry.
    ASSERT_EQ(game.platform.sound.played.size(), 2u);
    EXPECT_TRUE(game.platform.sound.played[1].loop);
}

TEST(SoundManager, AMissingClipPlaysNothingAndIsReportedOnce) {
    HeadlessGame game;
    auto& sm = SoundManager::Instance();
    log::Capture capture;
    EXPECT_FALSE(sm.PlaySound2D("NoSuchSound", 1));
    EXPECT_FALSE(sm.PlaySound2D("NoSuchSound", 1));
    EXPECT_FALSE(sm.PlaySound2D("../Sounds/SetBlock", 1));
    // Three refusals but two lines: the repeated name is reported once, and the path that climbs
    // out of the sound folder has its own line.
    ASSERT_EQ(capture.Errors().size(), 2u);
    EXPECT_NE(capture.Errors()[0].find("Sounds/NoSuchSound"), std::string::npos);
    game.Frames(1);
    EXPECT_TRUE(game.platform.sound.played.empty());
}

TEST(SoundManager, AClipAddedAfterStartIsLoadedOnFirstUse) {
    TempAssets assets;
    HeadlessGame game(assets.dir());
    auto& sm = SoundManager::Instance();
    EXPECT_TRUE(sm.m_AudioClipsDic.empty());
    // Copied after the manager has loaded its clips, so the dictionary cannot know it yet and the
    // first request has to read the file.
    assets.CopyShipped("Sounds/SetBlock.ogg", "Sounds/Late.ogg");
    EXPECT_TRUE(sm.PlaySound2D("Late", 1));
    EXPECT_TRUE(sm.m_AudioClipsDic.contains("Late"));
}

TEST(SoundManager, ASecondClipOfTheSameNameIsIgnoredWithAWarning) {
    TempAssets assets;
    assets.CopyShipped("Sounds/SetBlock.ogg", "Sounds/Pop.ogg");
    assets.CopyShipped("Sounds/GameOver.ogg", "Sounds/more/Pop.ogg");
    // Must be in place before the game is built, because the clips are loaded and the warning is
    // logged during its start.
    log::Capture capture;
    HeadlessGame game(assets.dir());
    auto& sm = SoundManager::Instance();
    EXPECT_TRUE(
        capture.Contains("SoundManager.LoadSounds() : clip is Exist in m_AudioClipsDic, clip.name = Pop"));
    ASSERT_EQ(sm.m_AudioClipsDic.size(), 1u);
    EXPECT_EQ(sm.m_AudioClipsDic.at("Pop")->file.filename(), "Pop.ogg");
    // Both files are called Pop.ogg, so the parent folder is what tells them apart: the one
    // directly in Sounds was kept.
    EXPECT_EQ(sm.m_AudioClipsDic.at("Pop")->file.parent_path().filename(), "Sounds");
}

TEST(SoundManager, DeferredModesPlayLaterInTheFrameStillOncePerClip) {
    for (PlayMode mode : {PlayMode::Update, PlayMode::EndOfFrame}) {
        HeadlessGame game;
        auto& sm = SoundManager::Instance();
        sm.m_PlayMode = mode;
        // True here means accepted; nothing reaches the platform until the frame runs.
        EXPECT_TRUE(sm.PlaySound2D("SetBlock", 1));
        // The once per frame rule is applied at the request, not when the waiting sounds are
        // played.
        EXPECT_FALSE(sm.PlaySound2D("SetBlock", 1));
        EXPECT_TRUE(game.platform.sound.played.empty());
        game.Frames(1);
        EXPECT_THAT(game.platform.sound.PlayedClips(), ElementsAre("SetBlock")) << int(mode);
        // An entry left in the list would be played again in the next frame.
        EXPECT_TRUE(sm.m_SoundPlayList.empty());
    }
}

// A platform without sound output: everything else is headless as usual.
struct SilentPlatform : HeadlessPlatform {
    AudioOut* audio() override { return nullptr; }
};

TEST(SoundManager, WithoutASoundDeviceTheRulesHoldAndNothingBreaks) {
    qd::testing::BasicHeadlessGame<SilentPlatform> game;
    auto& sm = SoundManager::Instance();
    ASSERT_TRUE(sm.m_AudioClipsDic.contains("SetBlock"));
    // The result tells whether the rules accepted the sound, not whether it could be heard.
    EXPECT_TRUE(sm.PlaySound2D("SetBlock", 1));
    EXPECT_FALSE(sm.PlaySound2D("SetBlock", 1));
    game.Frames(1);
    // With no device nothing is playing, so the voice is idle again after a single frame and does
    // not stay taken.
    EXPECT_EQ(sm.m_SoundSource->m_AudioSourceIdleList.size(), 3u);
}

TEST(SoundManager, TheLoopRunsTheEndOfFrameStepWhileTheManagerLives) {
    HeadlessGame game;
    auto& sm = SoundManager::Instance();
    // The manager puts its end of frame step into the engine, and the loop calls it from there.
    ASSERT_TRUE(game.engine().soundEndOfFrame);
    sm.node()->Destroy();
    game.Frames(1);
    // The step must go with the manager; otherwise the loop would call into a destroyed object.
    EXPECT_FALSE(game.engine().soundEndOfFrame);
    EXPECT_EQ(SoundManager::InstanceNotAutoCreate(), nullptr);
    // One more frame shows that the loop copes with the empty step.
    game.Frames(1);
}

}  // namespace
}  // namespace qd
