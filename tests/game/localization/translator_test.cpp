// The translator: the first display language, lookups, the untranslated-terms list, language
// changes; the region flag; the translated label components.

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/async_file_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/preferences.h"
#include "engine/ui/label.h"
#include "game/ads/ads_manager.h"
#include "game/core/region.h"
#include "game/localization/system_language.h"
#include "game/localization/translate_text.h"
#include "tests/game/localization/localization_fixture.h"
#include "tests/region/expected_region.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;
using localization_test::LocaleEnv;
using localization_test::translatorWith;
using testing_support::TempDir;
using testing_support::TestRuntime;

namespace {

// Rows end in a real CRLF, while the breaks inside the second key are a backslash followed by n,
// so the entry stays on one line of the table. The column after English is language index 0;
// English itself is -1.
const std::string kTable = "English,Chinese\r\nBACK,返回\r\nMove Down\\n\\nEnter The Tunnel,向下移动\\n\\n进入隧道\r\n";

// The list on disk once the background writer has written what was handed to it.
std::string untranslatedList(TestRuntime& rt) {
    // The list is written in the background, so a read without this flush could come before the
    // write. The flush covers what the writer was already handed; terms the translator still holds
    // back stay out of the file.
    rt->fileWriter().flush();
    return readFile(rt->dataDirectory() / Translator::kUnTranslatedTermsListPath).value_or("<none>");
}

TEST(RegionFlag, IsTheRegionTheProgramWasLinkedForAndReadingItMakesNoObject) {
    TestRuntime rt;
    // The count of root objects is taken before the flag is read, so a manager object made on
    // first access would show up as a difference below.
    size_t before = rt->roots().size();
    EXPECT_EQ(AdsManager::isChina, testing_support::kLinkedForChina);
    // Comparing addresses shows that both names are one variable, where equal values could still
    // be two copies that drift apart.
    EXPECT_EQ(&AdsManager::isChina, &game::regionIsChina) << "the broker's name reads the game's region";
    EXPECT_EQ(rt->roots().size(), before);
}

TEST(StartLanguage, ByRegionSystemLanguageAndStoredChoice) {
    struct Case {
        bool isChina;
        const char* system;
        // Empty means that no choice was made, which differs from -1, a stored choice of English.
        std::optional<int> stored;
        int expected;
    };
    // Without a stored choice the region decides for French: 0 in the China build, -1 elsewhere. A
    // stored -1 or 0 wins over both inputs: {true, "zh"} gives 0 by itself but -1 with -1 stored.
    // The stored -7 is no language, so {true, "en"} decides and gives -1.
    const Case cases[] = {
        {true, "en", {}, -1},  {true, "zh", {}, 0},  {true, "fr", {}, 0},   {true, "", {}, 0},
        {false, "en", {}, -1}, {false, "zh", {}, 0}, {false, "fr", {}, -1}, {true, "zh", -1, -1},
        {false, "fr", 0, 0},   {true, "en", -7, -1},  // a broken stored value is ignored
    };
    // In a failure message 99 stands for an empty stored choice, as no case stores that number.
    for (const Case& c : cases)
        EXPECT_EQ(chooseStartLanguage(c.isChina, c.system, c.stored), c.expected)
            << c.isChina << " " << c.system << " " << c.stored.value_or(99);
}

TEST(StartLanguage, TheLocaleEnvironmentInItsOrder) {
    EXPECT_EQ(game::languageOfLocale("zh_CN.UTF-8"), "zh");
    EXPECT_EQ(game::languageOfLocale("zh_TW"), "zh");
    EXPECT_EQ(game::languageOfLocale("en_GB.UTF-8"), "en");
    EXPECT_EQ(game::languageOfLocale("fr_FR@euro"), "fr");
    // The C locale names no language and counts as English, while an empty locale stays empty, so
    // a caller can tell that nothing was set.
    EXPECT_EQ(game::languageOfLocale("C.UTF-8"), "en");
    EXPECT_EQ(game::languageOfLocale(""), "");
    {
        // The three values are given in order of precedence, each with a different language, so
        // the result shows which one was used.
        LocaleEnv env("de_DE.UTF-8", "fr_FR", "zh_CN");
        EXPECT_EQ(game::systemLanguage(), "de");
    }
    {
        LocaleEnv env("", "fr_FR", "zh_CN");  // an empty variable does not count
        EXPECT_EQ(game::systemLanguage(), "fr");
    }
    {
        LocaleEnv env(nullptr, nullptr, "zh_CN.UTF-8");
        EXPECT_EQ(game::systemLanguage(), "zh");
        // The override must win over the environment, which still says Chinese here.
        game::setSystemLanguageOverride("en");  // --language en
        EXPECT_EQ(game::systemLanguage(), "en");
        // The override is not part of env and would outlast it, so it is cleared by hand;
        // otherwise later tests would start in English.
        game::setSystemLanguageOverride(std::nullopt);
    }
}

// The translator as the game makes it, on devices of three languages, in this build.
TEST(StartLanguage, TheTranslatorStartsInTheLanguageTheDeviceAndRegionGive) {
    struct Device {
        const char* lang;
        int expected;
    };
    // French is the device whose result depends on the region the program was linked for; English
    // and Chinese give the same index in both builds.
    const Device devices[] = {{"en_US.UTF-8", -1}, {"zh_CN.UTF-8", 0}, {"fr_FR.UTF-8", AdsManager::isChina ? 0 : -1}};
    for (const Device& d : devices) {
        // The environment is set before the runtime exists, because the translator picks its first
        // language when it is made. A new runtime for each device gives each one a translator of
        // its own.
        LocaleEnv env(d.lang);
        TestRuntime rt;
        EXPECT_EQ(Translator::Instance()->GetUserDisplayLanguageIndex(), d.expected) << d.lang;
    }
}

TEST(StartLanguage, APlayersChoiceSurvivesARestart) {
    LocaleEnv env("zh_CN.UTF-8");
    // The directory outlives both runs, so the preferences written by the first are what the
    // second one finds.
    TempDir data;
    // Each call builds a runtime and destroys it on return, which stands for one start and exit of
    // the game.
    auto run = [&](auto body) {
        RuntimeDef def;
        def.dataDirectory = data.path();
        def.assetRoot = testing_support::realAssetRoot();
        Runtime rt(def);
        body(rt);
    };
    run([](Runtime& rt) {
        Translator* t = &translatorWith(rt);
        EXPECT_EQ(t->currentLanguageIndex, Translator::kChineseIndex);
        t->SetDisplayLanguage(Translator::kEnglishIndex);
    });
    run([](Runtime& rt) {
        translatorWith(rt);
        EXPECT_EQ(Translator::Instance()->currentLanguageIndex, Translator::kEnglishIndex);
        // The default of 5 is no index used here, so reading -1 proves that the value was stored
        // and not merely assumed.
        EXPECT_EQ(rt.prefs().getInt("displayLanguage", 5), -1);
    });
}

// A language given on the command line holds for that run, over a stored choice, and leaves
// the stored choice for the runs after it.
TEST(StartLanguage, TheCommandLineChoiceBeatsAStoredOneForThatRunOnly) {
    LocaleEnv env("en_US.UTF-8");
    TempDir data;
    auto run = [&](std::optional<std::string> flag, auto body) {
        // The flag is set before the runtime is built, so it is in place when the translator
        // chooses its language, and is cleared after the body so the next run starts without it.
        game::setSystemLanguageOverride(flag);
        RuntimeDef def;
        def.dataDirectory = data.path();
        def.assetRoot = testing_support::realAssetRoot();
        Runtime rt(def);
        body(rt);
        game::setSystemLanguageOverride(std::nullopt);
    };
    run(std::nullopt, [](Runtime& rt) { translatorWith(rt).SetDisplayLanguage(Translator::kEnglishIndex); });
    run(std::string("zh"), [](Runtime& rt) {
        translatorWith(rt);
        EXPECT_EQ(Translator::Instance()->currentLanguageIndex, Translator::kChineseIndex) << "--language zh";
    });
    run(std::nullopt, [](Runtime& rt) {
        translatorWith(rt);
        EXPECT_EQ(Translator::Instance()->currentLanguageIndex, Translator::kEnglishIndex) << "the stored choice";
        // Had the run with the flag stored its language, this would read 0; had the choice been
        // lost, it would read 5.
        EXPECT_EQ(rt.prefs().getInt("displayLanguage", 5), -1);
    });
}

TEST(Translate, PassThroughTextsAreNeitherLookedUpNorRecorded) {
    TestRuntime rt;
    Translator& t = translatorWith(*rt, kTable);
    // None of these has a row in kTable, so a lookup would log a warning and record the text. The
    // marked-up one contains the key BACK but must come back whole, tags included.
    for (const char* text : {"A", "跳", "<b>BACK</b>", "\"\"", ""}) {
        EXPECT_EQ(t.Translate(text, Translator::kChineseIndex), text);
    }
    EXPECT_FALSE(rt.logs.contains("No translation for"));
    EXPECT_FALSE(std::filesystem::exists(rt->dataDirectory() / Translator::kUnTranslatedTermsListPath));
}

TEST(Translate, PresentMissingEnglishAndWithoutATable) {
    TestRuntime rt;
    Translator* bare = Translator::Instance();
    EXPECT_TRUE(bare->NeedsLoad());
    EXPECT_EQ(bare->Translate("BACK", 0), "BACK");  // no table: English, nothing recorded
    EXPECT_FALSE(rt.logs.contains("No translation for"));
    Translator& t = translatorWith(*rt, kTable);
    EXPECT_EQ(t.Translate("BACK", 0), "返回");
    EXPECT_EQ(t.Translate("BACK", -1), "BACK");
    EXPECT_EQ(t.Translate("Nowhere", -1), "Nowhere");  // missing is reported in English too
    EXPECT_TRUE(rt.logs.contains(LogLevel::Warning, "No translation for: 'Nowhere'"));
}

TEST(Translate, AnIndexPastTheRowShowsEnglishWithOneWarning) {
    TestRuntime rt;
    Translator& t = translatorWith(*rt, kTable);
    // The BACK row has a single translation, at index 0, so index 3 lies past its end. The second
    // request checks that the warning is not repeated for the same index.
    EXPECT_EQ(t.Translate("BACK", 3), "BACK");
    EXPECT_EQ(t.Translate("BACK", 3), "BACK");
    EXPECT_EQ(rt.logs.count("Language index 3 has no column"), 1u);
    t.SetDisplayLanguage(5);  // the settings asked for a column the table lacks
    // The refused index is replaced before it is stored: both the current language and the
    // preference end up as -1, not 5.
    EXPECT_EQ(t.GetUserDisplayLanguageIndex(), Translator::kEnglishIndex);
    EXPECT_EQ(rt->prefs().getInt("displayLanguage", 9), -1);
}

TEST(Translate, EachMissingTextIsWrittenOnceAcrossRequestsAndRuns) {
    TempDir data;
    auto run = [&](auto body) {
        RuntimeDef def;
        def.dataDirectory = data.path();
        def.assetRoot = testing_support::realAssetRoot();
        Runtime rt(def);
        // This table leaves out the "Move Down" row of kTable, so that the long text counts as
        // missing.
        body(translatorWith(rt, "English,Chinese\r\nBACK,返回\r\n"));
    };
    run([](Translator& t) {
        t.Translate("Move Down\n\nEnter The Tunnel", 0);
        t.Translate("Move Down\n\nEnter The Tunnel", 0);
        t.Translate("Credits", 0);
    });
    run([](Translator& t) {
        // The new translator has to read the list back from disk to know that this term is already
        // there.
        t.Translate("Credits", 0);
        t.Translate("Move Down", 0);  // inside a recorded text: not recorded
        t.Translate("Music", 0);
    });
    // No frame runs in either run, so "Credits", requested right after the first write, reaches
    // the disk when its runtime is destroyed.
    EXPECT_EQ(readFile(data.path() / Translator::kUnTranslatedTermsListPath).value_or(""),
              "Move Down\n\nEnter The Tunnel\nCredits\nMusic\n");
}

TEST(Translate, AListCutShortByACrashLosesOnlyItsPartialLine) {
    TestRuntime rt;
    // The last line has no line break, as after an interrupted write. "Mus" must be dropped:
    // appending after it would give "MusMusic", while the complete "Credits" line must still
    // prevent a second entry.
    ASSERT_TRUE(writeFileAtomic(rt->dataDirectory() / Translator::kUnTranslatedTermsListPath, "Credits\nMus"));
    Translator& t = translatorWith(*rt, kTable);
    t.Translate("Music", 0);
    t.Translate("Credits", 0);
    EXPECT_EQ(untranslatedList(rt), "Credits\nMusic\n");
}

TEST(Translate, AnUnwritableListIsAnErrorAndTheTextStillShows) {
    TestRuntime rt;
    // A directory at the list's path makes opening it as a file fail, whatever rights the test
    // runs with.
    std::filesystem::create_directories(rt->dataDirectory() / Translator::kUnTranslatedTermsListPath);
    Translator& t = translatorWith(*rt, kTable);
    EXPECT_EQ(t.Translate("Credits", 0), "Credits");
    // The failure arises in the background writer, so the log is checked after the writer has
    // finished.
    rt->fileWriter().flush();
    EXPECT_TRUE(rt.logs.contains(LogLevel::Error, "Could not write untranslated term:"));
}

// A scene full of missing texts writes the list at most once a second, off the game thread;
// the quit writes what is left.
TEST(Translate, TheListIsWrittenAtMostOnceASecondAndAtQuit) {
    TestRuntime rt;
    Translator& t = translatorWith(*rt, kTable);
    t.Translate("Credits", 0);
    EXPECT_EQ(untranslatedList(rt), "Credits\n") << "the first term at once";
    std::string expected = "Credits\n";
    // Twenty frames at 60 a second take a third of a second. The 45 that follow make 65, about
    // 1.08 seconds after the first write, so the held terms then go out together and in the order
    // requested.
    for (int i = 0; i < 20; ++i) {
        t.Translate("Term " + std::to_string(i), 0);
        expected += "Term " + std::to_string(i) + "\n";
        rt.frames(1);
    }
    EXPECT_EQ(untranslatedList(rt), "Credits\n") << "the rest waits for the second to pass";
    rt.frames(45);  // past one second of real time at 60 frames a second
    EXPECT_EQ(untranslatedList(rt), expected);
    t.Translate("Last one", 0);
    rt.frames(1);
    EXPECT_EQ(untranslatedList(rt), expected) << "a second has not passed since the last write";
    // Quitting must not wait for the second to pass, or the last term would be lost.
    rt->quit();
    rt.frames(1);
    EXPECT_EQ(untranslatedList(rt), expected + "Last one\n");
}

TEST(Translate, SettingTheSameLanguageAgainWritesAndNotifiesAgain) {
    TestRuntime rt;
    Translator& t = translatorWith(*rt, kTable);
    int calls = 0;
    t.DisplayLanguageChanged.add([&] { ++calls; });
    t.SetDisplayLanguage(0);
    // With the key removed, the second call has to write it again for the read below to find 0
    // instead of the default 9.
    rt->prefs().deleteKey("displayLanguage");
    t.SetDisplayLanguage(0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rt->prefs().getInt("displayLanguage", 9), 0);
    EXPECT_FALSE(t.IsDisplayingEnglish());
    t.SetDisplayLanguage(-1);
    EXPECT_TRUE(t.IsDisplayingEnglish());
    EXPECT_EQ(t.GetDisplayLanguage(), "English");
}

// --- translated labels ---

struct LabelFixture {
    // The runtime member is fully built before this body runs, so the table can be loaded into it
    // here.
    LabelFixture() { translatorWith(*rt, kTable); }
    template <class L = Label>
    L* label(const std::string& text, bool withTranslate = true) {
        SceneObject* o = rt->createObject("Label");
        L* l = o->addComponent<L>();
        // The text is set before TranslateText is added, so the component finds the authored text
        // when it starts.
        l->text = text;
        if (withTranslate) o->addComponent<TranslateText>();
        return l;
    }
    Translator& translator() { return *Translator::Instance(); }
    TestRuntime rt;
};

TEST(TranslateTextLabel, BlanksAroundTheKeyAndSwitchingBackRestoresTheAuthoredText) {
    LabelFixture f;
    // The language is set explicitly because the first one depends on the machine's locale and the
    // region.
    f.translator().SetDisplayLanguage(-1);
    Label* l = f.label("  BACK ");
    f.rt.frames(1);
    EXPECT_EQ(l->text, "  BACK ");
    // The lookup ignores the blanks around the key, and the label changes during this call,
    // without another frame. Going back to English restores the blanks, so the component has to
    // keep the authored text.
    f.translator().SetDisplayLanguage(0);
    EXPECT_EQ(l->text, "返回");
    f.translator().SetDisplayLanguage(-1);
    EXPECT_EQ(l->text, "  BACK ");
}

TEST(TranslateTextLabel, ALabelMadeWhileChineseShowsChineseFromItsFirstFrame) {
    LabelFixture f;
    // The language is chosen before the label exists, so no change notification reaches it; the
    // component must translate by itself when it starts.
    f.translator().SetDisplayLanguage(0);
    Label* l = f.label("BACK");
    f.rt.frames(1);
    EXPECT_EQ(l->text, "返回");
}

TEST(TranslateTextLabel, WithBothKindsOnlyTheRichLabelIsReadAndWritten) {
    LabelFixture f;
    f.translator().SetDisplayLanguage(0);
    SceneObject* o = f.rt->createObject("Both");
    auto* plain = o->addComponent<Label>();
    // "Credits" has no row and "BACK" has one, so the translation in the rich label shows that its
    // own text was the key. Writing to both labels would overwrite "Credits".
    plain->text = "Credits";
    auto* rich = o->addComponent<RichLabel>();
    rich->text = "BACK";
    o->addComponent<TranslateText>();
    f.rt.frames(1);
    EXPECT_EQ(rich->text, "返回");
    EXPECT_EQ(plain->text, "Credits");
}

TEST(TranslateTextLabel, AHiddenLabelFollowsTooAndADestroyedOneIsNeverCalled) {
    LabelFixture f;
    f.translator().SetDisplayLanguage(-1);
    Label* l = f.label("BACK");
    Label* gone = f.label("BACK");
    f.rt.frames(1);
    // Counted after a frame, when both components have subscribed; the destroyed one must take
    // exactly one handler away, and the hidden one keeps its own.
    size_t handlers = f.translator().DisplayLanguageChanged.size();
    l->object().setActive(false);
    // Destruction takes effect during the next frame, so the language is changed only after that
    // frame.
    f.rt->destroy(&gone->object());
    f.rt.frames(1);                        // destroyed now
    f.translator().SetDisplayLanguage(0);  // would touch freed memory if it were called
    EXPECT_EQ(f.translator().DisplayLanguageChanged.size(), handlers - 1);
    EXPECT_EQ(l->text, "返回");
    l->object().setActive(true);
    EXPECT_EQ(l->text, "返回");
    f.translator().SetDisplayLanguage(-1);
    EXPECT_EQ(l->text, "BACK");
}

TEST(TranslateTextLabel, SetEnglishTextAndTheLoadingTexts) {
    LabelFixture f;
    f.translator().SetDisplayLanguage(0);
    Label* l = f.label("Credits");
    f.rt.frames(1);
    auto* tt = l->object().getComponent<TranslateText>();
    // The new text replaces the key and is translated at once, with no frame in between.
    tt->SetEnglishText("BACK");
    EXPECT_EQ(l->text, "返回");
    // These texts have an index order of their own: 0 is French and 4 Chinese, whereas 0 is
    // Chinese in kTable. The indexes -1, 7 and -9 show the English text.
    const std::pair<int, const char*> loading[] = {{-1, "Loading..."},   {0, "Chargement..."}, {4, "载入中..."},
                                                   {6, "Carregando..."}, {7, "Loading..."},    {-9, "Loading..."}};
    for (auto& [index, text] : loading) {
        tt->ManuallySetTextToLoading(index);
        EXPECT_EQ(l->text, text) << index;
    }
}

TEST(TranslateTextLabel, WithoutALabelItSaysSoAndDoesNothing) {
    LabelFixture f;
    f.rt->createObject("Bare")->addComponent<TranslateText>();
    f.rt.frames(1);
    // The change of language must not log the message a second time, hence the count of one below.
    f.translator().SetDisplayLanguage(0);
    EXPECT_EQ(f.rt.logs.count(" no text! Bare"), 1u);
}

TEST(LocalizationActiveObject, HidesOnlyOutsideTheChinaBuild) {
    TestRuntime rt;
    for (bool isChina : {true, false}) {
        SceneObject* o = rt->createObject("ChinaOnly");
        // Passing the region in lets one build check both outcomes, whichever region it was linked
        // for.
        o->addComponent<LocalizationActive>()->applyRegion(isChina);
        EXPECT_EQ(o->activeSelf(), isChina);
    }
    SceneObject* started = rt->createObject("Started");
    started->addComponent<LocalizationActive>();
    // Here the component runs its own start and takes the region from the linked flag.
    rt.frames(1);
    EXPECT_EQ(started->activeSelf(), AdsManager::isChina);
}

}  // namespace
