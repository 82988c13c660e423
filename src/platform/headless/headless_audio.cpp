// The headless sound recorder and its Ogg length reader.
#include "platform/headless/headless_audio.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/log.h"

namespace qd {

namespace {
// Walks from the last byte down to the first, so the byte at `at` ends up lowest: 44 AC 00 00
// reads as 0xAC44, 44100. The index is not checked here; callers make sure `at + bytes` lies
// within the string.
uint64_t LittleEndian(const std::string& s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}
}  // namespace

double HeadlessAudio::OggLength(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string data(in ? static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)) : 0, '\0');
    in.seekg(0);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));  // in one read, not a byte at a time
    data.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    // The identification header carries the sample rate; the last page's granule position is the
    // number of samples in the stream.
    const size_t id = data.find("\x01vorbis");
    const size_t last = data.rfind("OggS");
    if (data.compare(0, 4, "OggS") != 0 || id == std::string::npos || id + 16 > data.size() ||
        last == std::string::npos || last + 14 > data.size())
        return 0;
    const uint64_t rate = LittleEndian(data, id + 12, 4);
    const uint64_t samples = LittleEndian(data, last + 6, 8);
    if (rate == 0 || samples == ~uint64_t{0}) return 0;
    return static_cast<double>(samples) / static_cast<double>(rate);
}

int HeadlessAudio::LoadClip(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || !std::ifstream(file, std::ios::binary)) {
        log::Error("cannot read sound file {}", file.string());
        return 0;
    }
    // A readable file that is not Ogg Vorbis still becomes a clip, of length 0. Handles are the
    // index plus one, which leaves 0 for failure.
    clips_.push_back({file.stem().string(), OggLength(file)});
    return static_cast<int>(clips_.size());
}

int HeadlessAudio::OpenVoice() {
    for (size_t i = 0; i < voices_.size(); ++i)
        if (!voices_[i].open) {
            voices_[i] = Voice{.open = true};
            return static_cast<int>(i) + 1;
        }
    voices_.push_back(Voice{.open = true});
    return static_cast<int>(voices_.size());
}

// The pointer lasts only until OpenVoice grows `voices_`.
HeadlessAudio::Voice* HeadlessAudio::VoiceAt(int voice) {
    if (voice < 1 || voice > static_cast<int>(voices_.size()) || !voices_[voice - 1].open) return nullptr;
    return &voices_[voice - 1];
}

void HeadlessAudio::CloseVoice(int voice) {
    if (Voice* v = VoiceAt(voice)) *v = Voice{};
}

void HeadlessAudio::Play(int voice, int clip, float volume, bool loop) {
    Voice* v = VoiceAt(voice);
    // A refused play returns before `played` is touched, so it is not recorded.
    if (!v || clip < 1 || clip > static_cast<int>(clips_.size())) return;
    const Clip& c = clips_[clip - 1];
    *v = Voice{.open = true, .playing = true, .loop = loop, .remaining = c.length};
    played.push_back({voice, c.name, volume, loop});
}

void HeadlessAudio::Stop(int voice) {
    if (Voice* v = VoiceAt(voice)) v->playing = false;
}

bool HeadlessAudio::IsPlaying(int voice) const {
    // No `open` check is needed: CloseVoice resets the whole slot, `playing` included.
    return voice >= 1 && voice <= static_cast<int>(voices_.size()) && voices_[voice - 1].playing;
}

void HeadlessAudio::Advance(double seconds) {
    if (paused_) return;
    for (Voice& v : voices_) {
        if (!v.playing || v.loop) continue;
        v.remaining -= seconds;
        if (v.remaining <= 0) v.playing = false;
    }
}

std::vector<std::string> HeadlessAudio::PlayedClips() const {
    std::vector<std::string> out;
    for (auto& p : played)
        if (!p.loop) out.push_back(p.clip);
    return out;
}

}  // namespace qd
