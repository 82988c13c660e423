// Localization: the language choice, lookups, and what a LocalizationText shows and when it redraws.
#include "data/localization.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/prefab.h"
#include "platform/headless/headless_platform.h"
#include "support/files.h"

namespace qd {
namespace {

// Runs the language manager against a headless platform whose language string each test sets at
// will. SetUp installs that platform and registers the texts, Choose switches language the way
// start-up does, and MakeText puts a live text component in the scene. A non-initial check that
// changes the language raises OnLocalLize, and enabled components answer by rebuilding their text
// from key and appended string. Tests that write currentLanguageName directly bypass that event,
// which leaves components showing the old language until something else redraws them.
class LocalizationTest : public ::testing::Test {
protected:
    GameContext ctx;
    HeadlessPlatform platform;
    // Members are initialised in declaration order, so ctx already exists when Instance() is
    // called here.
    LocalizationMgr& mgr = LocalizationMgr::Instance();

    LocalizationTest() : ctx(ContextOptions{}) {}
    void SetUp() override {
        ctx.engine().platform = &platform;
        for (auto [lang, text] : {std::pair{"c_english", "LEVEL"},
                                  {"c_chs", "关卡"},
                                  {"c_portuguese", "NÍVEL"},
                                  {"c_russian", "УРОВЕНЬ"}})
            mgr.AddLanguage(lang, "LEVEL", text);
        // Registered in English alone, so that a lookup in another language has a key to miss.
        mgr.AddLanguage("c_english", "Play", "Play");
    }
    std::string Choose(const std::string& systemLanguage) {
        platform.language = systemLanguage;
        // The argument true marks the first check, which switches the language without raising
        // OnLocalLize; texts made earlier keep what they show.
        mgr.CheckSystemLanguage(true);
        return mgr.currentLanguageName;
    }
    LocalizationText* MakeText(const std::string& key, const std::string& append = "") {
        Node* n = ctx.engine().scene.CreateNode("Label");
        auto* t = n->AddComponent<LocalizationText>();
        t->UpdateKeyAndAppend(key, append);
        return t;
    }
};

TEST_F(LocalizationTest, SystemLanguageChoosesOneOfFour) {
    EXPECT_EQ(mgr.currentLanguageName, "c_chs");  // before the first check
    // Portuguese and Russian match on the language part in either case, whatever the region.
    // Chinese counts only when simplified: an explicit script outranks the region, so zh-Hans-HK
    // is c_chs, while zh-Hant, zh-TW and zh_HK go to English. Underscores and an encoding suffix
    // are tolerated, and the rest falls back to English.
    const std::pair<const char*, const char*> cases[] = {
        {"pt-BR", "c_portuguese"}, {"pt", "c_portuguese"},      {"ru-RU", "c_russian"},
        {"zh-CN", "c_chs"},        {"zh-Hans-HK", "c_chs"},     {"zh", "c_chs"},
        {"zh_CN.UTF-8", "c_chs"},  {"zh-Hant-TW", "c_english"}, {"zh-TW", "c_english"},
        {"ja-JP", "c_english"},    {"en-US", "c_english"},      {"", "c_english"},
        {"C", "c_english"},        {"RU", "c_russian"},         {"zh-Hant", "c_english"},
        {"zh_HK", "c_english"},
    };
    for (auto [tag, name] : cases) EXPECT_EQ(Choose(tag), name) << tag;
    ctx.engine().platform = nullptr;  // no platform: unknown
    mgr.CheckSystemLanguage(true);
    EXPECT_EQ(mgr.currentLanguageName, "c_english");
}

TEST_F(LocalizationTest, LangOptionOverridesThePlatform) {
    for (auto [option, name] : {std::pair{"pt", "c_portuguese"},
                                {"ru", "c_russian"},
                                {"zh", "c_chs"},
                                {"en", "c_english"},
                                {"c_russian", "c_russian"},
                                {"fr", "c_english"}}) {
        GameContext inner(ContextOptions{.lang = option});
        HeadlessPlatform p;
        // A platform language that differs from the fall-back shows that the option replaces it
        // completely: the unknown fr ends at c_english and not at this c_chs.
        p.language = "zh-CN";
        inner.engine().platform = &p;
        LocalizationMgr::Instance().CheckSystemLanguage(true);
        EXPECT_EQ(LocalizationMgr::Instance().currentLanguageName, name) << option;
    }
}

TEST_F(LocalizationTest, LookupInTheCurrentLanguageOnly) {
    Choose("pt-PT");
    EXPECT_EQ(mgr.GetString("LEVEL"), "NÍVEL");
    log::Capture capture;
    EXPECT_EQ(mgr.GetString("Play"), std::nullopt);  // only English has it: no fall-back
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_EQ(capture.Errors()[0], "当前语种c_portuguese,英语键值Play没有配置");
}

TEST_F(LocalizationTest, DuplicateKeyKeepsTheFirstText) {
    // The duplicate is reported at debug level, so without this the capture would have no line to
    // find.
    test::DebugLogLevel debug;
    log::Capture capture;
    mgr.AddLanguage("c_english", "LEVEL", "Stage");
    Choose("en");
    EXPECT_EQ(mgr.GetString("LEVEL"), "LEVEL");
    EXPECT_TRUE(capture.Contains("重复添加了语言key值-->key:LEVEL,value:"));
}

TEST_F(LocalizationTest, TextShowsTranslationThenAppendedText) {
    Choose("ru");
    struct Case {
        const char* key;
        const char* append;
        const char* shown;
    };
    // A missing key vanishes when there is appended text, leaving just " 7"; with nothing appended
    // the key itself is shown, so the label is not blank.
    const Case cases[] = {
        {"LEVEL", " 7", "УРОВЕНЬ 7"},
        {"LEVEL", "", "УРОВЕНЬ"},
        {"Missing", " 7", " 7"},
        {"Missing", "", "Missing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeText(c.key, c.append)->text, c.shown) << c.key << "+" << c.append;
}

TEST_F(LocalizationTest, ALanguageChangeRedrawsEnabledTextsOnly) {
    Choose("en");
    LocalizationText* shown = MakeText("LEVEL", " 3");
    LocalizationText* hidden = MakeText("LEVEL");
    EXPECT_EQ(shown->text, "LEVEL 3");
    hidden->node()->SetActive(false);

    int raised = 0;
    mgr.OnLocalLize.Add([&] { ++raised; });
    mgr.CheckSystemLanguage(false);  // same language: nothing
    EXPECT_EQ(raised, 0);
    platform.language = "zh-CN";
    mgr.CheckSystemLanguage(true);  // the first check never redraws
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(shown->text, "LEVEL 3");
    platform.language = "pt-BR";
    mgr.CheckSystemLanguage(false);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(shown->text, "NÍVEL 3");
    EXPECT_EQ(hidden->text, "LEVEL");  // not subscribed while disabled
    hidden->node()->SetActive(true);
    EXPECT_EQ(hidden->text, "NÍVEL");  // redrawn when enabled again
}

TEST_F(LocalizationTest, SetterOnlyDecidesWhetherToRedraw) {
    Choose("en");
    LocalizationText* t = MakeText("LEVEL");
    ASSERT_EQ(t->text, "LEVEL");
    // No event is raised, so the component still shows English and the following SetText calls
    // alone decide when it catches up.
    mgr.currentLanguageName = "c_russian";  // a switch nobody announced
    t->SetText("LEVEL");                    // equal to the text last shown: no redraw
    EXPECT_EQ(t->text, "LEVEL");
    t->SetText("anything");  // differs: redrawn, and the getter decides what is shown
    EXPECT_EQ(t->text, "УРОВЕНЬ");
    mgr.currentLanguageName = "c_english";
    t->SetText("");  // empty over a non-empty text: redrawn
    EXPECT_EQ(t->text, "LEVEL");

    // Even a text whose translation is "change" (what a placeholder redraw would assign) redraws.
    mgr.AddLanguage("c_english", "Placeholder", "change");
    mgr.AddLanguage("c_russian", "Placeholder", "другой");
    // The texts are registered first because this call draws at once, and an unknown key would be
    // shown as itself.
    t->UpdateKey("Placeholder");
    EXPECT_EQ(t->text, "change");
    mgr.currentLanguageName = "c_russian";
    t->UpdateAppend("!");
    EXPECT_EQ(t->text, "другой!");
}

TEST_F(LocalizationTest, PrefabsNameTheComponentAndItsKey) {
    Choose("ru");
    const auto doc = nlohmann::json::parse(R"({"name":"Title","components":[
        {"type":"LocalizationText","keyString":"LEVEL","appendString":" 12","fontSize":30}]})");
    // The language was chosen before this point because the text is expected to be drawn by the
    // time the node is in the scene.
    Node* n = ctx.engine().scene.Adopt(BuildPrefab(doc, ctx.engine().assets, "test"), nullptr);
    ASSERT_NE(n, nullptr);
    auto* t = n->GetComponent<LocalizationText>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->keyString(), "LEVEL");
    EXPECT_EQ(t->fontSize, 30);
    EXPECT_EQ(t->text, "УРОВЕНЬ 12");
    EXPECT_EQ(n->GetComponent<Text>(), t);  // the renderer finds it as a text
    Node* copy = ctx.engine().Instantiate(*n);
    EXPECT_EQ(copy->GetComponent<LocalizationText>()->text, "УРОВЕНЬ 12");
}

}  // namespace
}  // namespace qd
