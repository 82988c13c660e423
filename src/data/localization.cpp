// Localized texts: the per-language maps, the language choice and the LocalizationText component.
#include "data/localization.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/log.h"
#include "engine/platform.h"
#include "engine/prefab.h"

namespace qd {

// These spellings are more than labels: they key the per-language maps, are stored as the saved
// choice and are read back by ParseLanguageName. Changing one makes a choice saved earlier
// unknown.
std::string_view LanguageNameText(LanguageName language) {
    switch (language) {
        case LanguageName::c_english: return "c_english";
        case LanguageName::c_chs: return "c_chs";
        case LanguageName::c_portuguese: return "c_portuguese";
        case LanguageName::c_russian: return "c_russian";
    }
    return "";
}

// Inverts LanguageNameText by comparing against each language in turn. The match is exact, case
// included, so "C_CHS" gives none.
std::optional<LanguageName> ParseLanguageName(std::string_view name) {
    for (LanguageName l : kLanguageNames)
        if (LanguageNameText(l) == name) return l;
    return std::nullopt;
}

std::string_view SystemLanguageName(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Unknown: return "Unknown";
        case SystemLanguage::Chinese: return "Chinese";
        case SystemLanguage::ChineseSimplified: return "ChineseSimplified";
        case SystemLanguage::ChineseTraditional: return "ChineseTraditional";
        case SystemLanguage::English: return "English";
        case SystemLanguage::Portuguese: return "Portuguese";
        case SystemLanguage::Russian: return "Russian";
        case SystemLanguage::Other: return "Other";
    }
    return "";
}

// Accepts the game's own names first, then language tags and POSIX locales. "zh_TW.UTF-8" is cut
// at the dot and split into "zh" and "tw", which gives ChineseTraditional; "pt-BR" gives
// Portuguese, its region ignored.
SystemLanguage ParseSystemLanguage(std::string_view tag) {
    if (auto name = ParseLanguageName(tag)) {
        switch (*name) {
            case LanguageName::c_english: return SystemLanguage::English;
            case LanguageName::c_chs: return SystemLanguage::ChineseSimplified;
            case LanguageName::c_portuguese: return SystemLanguage::Portuguese;
            case LanguageName::c_russian: return SystemLanguage::Russian;
        }
    }
    // Subtags in lower case; a POSIX locale's ".codeset" and "@modifier" are not part of the tag.
    std::vector<std::string> parts(1);
    for (char c : tag) {
        if (c == '.' || c == '@') break;
        if (c == '-' || c == '_') {
            parts.emplace_back();
        } else {
            // The cast to unsigned char is needed because tolower is undefined for negative char
            // values other than EOF.
            parts.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    const std::string& primary = parts.front();
    // The POSIX locales "C" and "POSIX" name no language, so they count as Unknown, like an empty
    // tag.
    if (primary.empty() || primary == "c" || primary == "posix") return SystemLanguage::Unknown;
    if (primary == "en") return SystemLanguage::English;
    if (primary == "pt") return SystemLanguage::Portuguese;
    if (primary == "ru") return SystemLanguage::Russian;
    if (primary != "zh") return SystemLanguage::Other;
    // The first subtag that is recognised decides. In "zh-Hans-HK" the script comes before the
    // region, so the result is ChineseSimplified despite the "hk".
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (p == "hans" || p == "cn" || p == "sg") return SystemLanguage::ChineseSimplified;
        if (p == "hant" || p == "tw" || p == "hk" || p == "mo") return SystemLanguage::ChineseTraditional;
    }
    return SystemLanguage::Chinese;
}

// Only Chinese and ChineseSimplified lead to c_chs. ChineseTraditional takes the default and gets
// English, as do Unknown and Other.
LanguageName LanguageForSystem(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified: return LanguageName::c_chs;
        case SystemLanguage::Portuguese: return LanguageName::c_portuguese;
        case SystemLanguage::Russian: return LanguageName::c_russian;
        default: return LanguageName::c_english;
    }
}

// ---- LocalizationMgr

void LocalizationMgr::AddLanguage(const std::string& LanguageType, const std::string& key,
                                  const std::string& value) {
    auto& texts = m_AllLanguage[LanguageType];
    // emplace does not overwrite, so the first text registered for a key stays and a later
    // duplicate is only logged.
    if (!texts.emplace(key, value).second) log::Debug("重复添加了语言key值-->key:{},value:", key);
}

// Searches the current language only. A missing key is not looked up in another language; it is
// logged and gives none.
std::optional<std::string> LocalizationMgr::GetString(std::string_view key) const {
    if (auto lang = m_AllLanguage.find(currentLanguageName); lang != m_AllLanguage.end())
        if (auto it = lang->second.find(key); it != lang->second.end()) return it->second;
    log::Error("当前语种{},英语键值{}没有配置", currentLanguageName, key);
    return std::nullopt;
}

// The language comes from the `lang` option if set, else from the saved choice, else from the
// system. Nothing is saved here, so an option leaves the saved choice in place for a later run
// without it.
void LocalizationMgr::CheckSystemLanguage(bool isFirst) {
    std::string tag;
    std::optional<LanguageName> chosen;
    Engine* e = Engine::CurrentOrNull();
    if (GameContext* c = GameContext::CurrentOrNull(); c && !c->options().lang.empty()) {
        tag = c->options().lang;
    } else {
        if (e && e->prefs.HasKey(kLanguageKey)) {
            chosen = ParseLanguageName(e->prefs.GetString(kLanguageKey));
            if (!chosen)
                log::Error("the saved language \"{}\" is unknown; using the system's",
                           e->prefs.GetString(kLanguageKey));
        }
        // Asked for even when a saved choice was found, because currentSysLanguage is set from
        // this tag either way.
        if (e && e->platform) tag = e->platform->SystemLanguage();
    }
    const SystemLanguage system = ParseSystemLanguage(tag);
    log::Debug("检测到当前的系统语言是{}", SystemLanguageName(system));
    const std::string before = currentLanguageName;
    currentLanguageName = std::string(LanguageNameText(chosen ? *chosen : LanguageForSystem(system)));
    currentSysLanguage = system;
    // Listeners are told only of a real change, and never on the first check.
    if (currentLanguageName != before && !isFirst) {
        log::Debug("检测到需要动态切换语言{}", currentLanguageName);
        OnLocalLize.Raise();
    }
}

// Unlike CheckSystemLanguage, this saves the choice and raises the event even when the language
// stays the same. The name is set before the event because the listeners look up their texts by
// it.
void LocalizationMgr::SetLanguage(LanguageName language) {
    currentLanguageName = std::string(LanguageNameText(language));
    if (Engine* e = Engine::CurrentOrNull()) e->prefs.SetString(kLanguageKey, currentLanguageName);
    OnLocalLize.Raise();
}

LanguageName LocalizationMgr::CurrentLanguage() const {
    return ParseLanguageName(currentLanguageName).value_or(LanguageName::c_english);
}

// ---- LocalizationText

LocalizationText::LocalizationText(const LocalizationText& other)
    : ComponentOf<LocalizationText, Text>(other),
      m_KeyString(other.m_KeyString),
      m_appendString(other.m_appendString) {}

// Sets the key and the appended text directly, not through the setters, so no lookup is made here;
// OnEnable builds the text.
void LocalizationText::Load(const nlohmann::json& fields) {
    Text::Load(fields);
    prefab::Read(fields, "keyString", m_KeyString);
    prefab::Read(fields, "appendString", m_appendString);
}

void LocalizationText::keyString(std::string key) {
    m_KeyString = std::move(key);
    OnLocalLize();
}

void LocalizationText::AppendString(std::string append) {
    m_appendString = std::move(append);
    OnLocalLize();
}

// Sets both parts before one rebuild. Two setter calls would rebuild twice, the first time pairing
// the new key with the old appended text.
void LocalizationText::UpdateKeyAndAppend(std::string key, std::string append) {
    m_KeyString = std::move(key);
    m_appendString = std::move(append);
    OnLocalLize();
}

void LocalizationText::UpdateKey(std::string key) { keyString(std::move(key)); }

void LocalizationText::UpdateAppend(std::string append) { AppendString(std::move(append)); }

// Rebuilds unconditionally: forcing it through the setter with a placeholder would skip a text
// whose translation happens to be the placeholder itself.
void LocalizationText::OnLocalLize() { GetText(); }

// Despite its name this does more than read: each call looks the key up again, stores the result
// in `text` and returns a reference to it.
const std::string& LocalizationText::GetText() {
    std::string shown =
        m_KeyString.empty() ? std::string() : LocalizationMgr::Instance().GetString(m_KeyString).value_or("");
    shown += m_appendString;
    // With nothing to show, the key itself appears, which makes a missing translation visible. If
    // there is appended text, a missing translation shows that text alone.
    text = shown.empty() ? m_KeyString : std::move(shown);
    return text;
}

// The value is only compared with the current text and never stored; a different one causes a
// rebuild from the key and the appended text.
void LocalizationText::SetText(std::string value) {
    if (value.empty() ? text.empty() : value == text) return;
    // The value would be stored and the text marked for a rebuild, which reads the getter: rebuild now.
    GetText();
}

void LocalizationText::OnEnable() {
    subscription_ = LocalizationMgr::Instance().OnLocalLize.Add([this] { OnLocalLize(); });
    // Picks up a language change that happened while the component was disabled and not
    // subscribed.
    GetText();
}

void LocalizationText::OnDisable() {
    if (!subscription_) return;
    // The listener captures `this`, so it has to be removed while a manager exists; with none
    // there is nothing to remove it from.
    if (LocalizationMgr* mgr = LocalizationMgr::InstanceNotAutoCreate())
        mgr->OnLocalLize.Remove(*subscription_);
    // Cleared so that a second OnDisable returns at the top.
    subscription_.reset();
}

QD_REGISTER_COMPONENT(LocalizationText)

}  // namespace qd
