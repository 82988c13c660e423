// Localization: the texts of the four interface languages, the language chosen at start-up from
// the device (or --lang), and the text component that shows a key's translation.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "context/context.h"
#include "context/event.h"
#include "engine/components.h"

namespace qd {

// The interface languages; the names are the language table's column names.
enum class LanguageName : int { c_english = 0, c_chs = 1, c_portuguese = 2, c_russian = 3 };
inline constexpr LanguageName kLanguageNames[] = {LanguageName::c_english, LanguageName::c_chs,
                                                  LanguageName::c_portuguese, LanguageName::c_russian};
std::string_view LanguageNameText(LanguageName language);  // "c_english"
std::optional<LanguageName> ParseLanguageName(std::string_view name);

// The device languages the choice tells apart.
enum class SystemLanguage : int {
    Unknown = 0,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    English,
    Portuguese,
    Russian,
    Other,
};
std::string_view SystemLanguageName(SystemLanguage language);  // "ChineseSimplified"
// Reads a language tag as platforms report it ("pt-BR", "zh-Hant-TW", "zh_CN.UTF-8", "ru"); a
// LanguageName ("c_russian") is read as its language. Empty, "C" and "POSIX" are Unknown.
SystemLanguage ParseSystemLanguage(std::string_view tag);
// Chinese and Chinese Simplified -> c_chs, Portuguese -> c_portuguese, Russian -> c_russian,
// everything else (Chinese Traditional and Unknown included) -> c_english.
LanguageName LanguageForSystem(SystemLanguage language);

// All localized texts and the current language. Filled once by the table load, then read-only.
class LocalizationMgr : public Singleton<LocalizationMgr> {
public:
    // Adds `value` under `key` in `LanguageType`; a key already there keeps its first text (and a
    // debug line says so).
    void AddLanguage(const std::string& LanguageType, const std::string& key, const std::string& value);
    // The key's text in the current language; none (and an error line) when it has none. There is
    // no fall-back to another language.
    std::optional<std::string> GetString(std::string_view key) const;
    // Picks the current language from the device language, or from the --lang override when one
    // is given. A changed device language on a later check (isFirst false) raises OnLocalLize.
    // A language the player chose in the settings (saved under kLanguageKey) comes before the
    // device's; --lang comes before both, for that run only.
    void CheckSystemLanguage(bool isFirst);
    // The player's choice: applied at once to every shown text and kept under kLanguageKey of
    // the preferences, written with the next save (the player record's format stays as it is).
    void SetLanguage(LanguageName language);
    // The current language as a LanguageName (English when the current name is none of them).
    LanguageName CurrentLanguage() const;
    static constexpr const char* kLanguageKey = "Language";

    // language name -> (key -> text)
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> m_AllLanguage;
    // Raised to make every enabled LocalizationText redraw.
    Event<> OnLocalLize;
    std::string currentLanguageName = "c_chs";
    SystemLanguage currentSysLanguage = SystemLanguage::Unknown;
};

// A text that shows the translation of its key followed by an appended text, or the key itself
// when both are empty. What is drawn is always the getter's result: the setter only decides
// whether the text is rebuilt, and a rebuild happens at once.
class LocalizationText : public ComponentOf<LocalizationText, Text> {
public:
    LocalizationText() = default;
    LocalizationText(const LocalizationText& other);
    const char* TypeName() const override { return "LocalizationText"; }
    // Reads the Text fields and "keyString" / "appendString".
    void Load(const nlohmann::json& fields) override;

    const std::string& keyString() const { return m_KeyString; }
    void keyString(std::string key);
    const std::string& AppendString() const { return m_appendString; }
    void AppendString(std::string append);
    void UpdateKeyAndAppend(std::string key, std::string append);
    void UpdateKey(std::string key);
    void UpdateAppend(std::string append);
    // Rebuilds the shown text (after a key, appended text or language change).
    void OnLocalLize();

    // The shown text: translation + appended text, or the key when that is empty (an empty key
    // has no translation). Remembered as the text last shown: the base Text::text that is drawn.
    const std::string& GetText();
    // An empty value rebuilds unless the text last shown is already empty; a value that differs
    // from the text last shown rebuilds; an equal value does nothing.
    void SetText(std::string value);

    void OnEnable() override;
    void OnDisable() override;

private:
    std::string m_KeyString;
    std::string m_appendString;
    std::optional<Event<>::Token> subscription_;
};

}  // namespace qd
