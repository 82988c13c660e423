// The headless sound recorder: clip lengths from Ogg headers (checked against sox), voices busy
// for exactly that long in fixed steps, looping and unreadable clips.
#include "platform/headless/headless_audio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/log.h"

namespace qd {
namespace {

const std::filesystem::path kSounds = std::filesystem::path(QUADRILLE_SOURCE_ASSETS) / "Sounds";

// Returns the length in seconds that soxi prints, or nullopt when no number can be read, as when
// the tool is missing. Its error text is discarded, and the deleter runs pclose on both return
// paths.
std::optional<double> SoxLength(const std::filesystem::path& file) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen(("soxi -D '" + file.string() + "' 2>/dev/null").c_str(), "r"), pclose);
    double seconds = 0;
    if (!pipe || std::fscanf(pipe.get(), "%lf", &seconds) != 1) return std::nullopt;
    return seconds;
}

TEST(HeadlessAudio, OggLengthsAgreeWithSox) {
    int checked = 0;
    for (auto& entry : std::filesystem::directory_iterator(kSounds)) {
        auto sox = SoxLength(entry.path());
        // GTEST_SKIP leaves the whole test, so the first file without a soxi length also drops the
        // checks after the loop.
        if (!sox) GTEST_SKIP() << "soxi is not installed";
        EXPECT_NEAR(HeadlessAudio::OggLength(entry.path()), *sox, 1e-3) << entry.path();
        ++checked;
    }
    // Without this an empty folder would pass with nothing compared.
    EXPECT_GT(checked, 0);
    // A file that is not Ogg has length 0.
    EXPECT_EQ(HeadlessAudio::OggLength(std::filesystem::path(QUADRILLE_SOURCE_ASSETS) / "Scenes/Main.json"),
              0);
}

TEST(HeadlessAudio, AVoicePlaysForItsClipsLengthInFixedSteps) {
    HeadlessAudio audio;
    const int clip = audio.LoadClip(kSounds / "SetBlock.ogg");  // 0.12 s
    ASSERT_GT(clip, 0);
    const int voice = audio.OpenVoice();
    audio.Play(voice, clip, 0.8f, false);
    for (int i = 0; i < 7; ++i) audio.Advance(1.0 / 60);  // 0.117 s
    EXPECT_TRUE(audio.IsPlaying(voice));
    // The eighth step brings the total to 8/60 = 0.133 s, past the clip's 0.12 s, so the voice
    // falls idle within this step.
    audio.Advance(1.0 / 60);
    EXPECT_FALSE(audio.IsPlaying(voice));

    audio.Play(voice, clip, 1, true);
    // Ten seconds is over 80 times the clip's length, so only looping can keep the voice busy.
    audio.Advance(10);
    EXPECT_TRUE(audio.IsPlaying(voice)) << "a looping voice plays until stopped";
    audio.Stop(voice);
    EXPECT_FALSE(audio.IsPlaying(voice));
    // One entry per Play call: the loop's repeats add none, and Stop removes none.
    ASSERT_EQ(audio.played.size(), 2u);
    EXPECT_EQ(audio.played[0].clip, "SetBlock");
    EXPECT_FLOAT_EQ(audio.played[0].volume, 0.8f);
}

TEST(HeadlessAudio, ClosedVoicesAreReusedAndUnknownHandlesIgnored) {
    HeadlessAudio audio;
    const int clip = audio.LoadClip(kSounds / "ButtonTap.ogg");
    const int a = audio.OpenVoice();
    const int b = audio.OpenVoice();
    EXPECT_NE(a, b);
    audio.CloseVoice(a);
    // The freed handle is handed out again while b stays open.
    EXPECT_EQ(audio.OpenVoice(), a);
    // First an unknown voice with a good clip, then an open voice with an unknown clip; neither
    // may leave a record.
    audio.Play(99, clip, 1, false);
    audio.Play(b, 99, 1, false);
    EXPECT_TRUE(audio.played.empty());
    EXPECT_FALSE(audio.IsPlaying(99));
}

TEST(HeadlessAudio, AnUnreadableClipIsReported) {
    HeadlessAudio audio;
    // Has to exist before LoadClip so that the error is caught.
    log::Capture capture;
    EXPECT_EQ(audio.LoadClip(kSounds / "NoSuch.ogg"), 0);
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_NE(capture.Errors()[0].find("NoSuch.ogg"), std::string::npos);
}

}  // namespace
}  // namespace qd
