// A save that fails reaches the player and the program: a small translated notice that play goes
// on under, shown once per failure and not every frame, and a headless run that exits non-zero
// with the reason. The disk is a small tmpfs, filled (mounting needs root; skipped elsewhere).

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/file_io.h"
#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "game/app/launcher.h"
#include "game/core/save_status.h"
#include "game/localization/translation_loader.h"
#include "game/localization/translator.h"
#include "game/save/plant_manager.h"
#include "game/save/save_load_manager.h"
#include "game/save/triggers_manager.h"
#include "game/ui/save_notice.h"
#include "game/world/player_movement.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace fs = std::filesystem;

namespace {

// A 64 KiB tmpfs filled to the last page: no save fits.
class FullDisk {
public:
    FullDisk() : m_dir(m_outer.path() / "data") {
        fs::create_directories(m_dir);
        m_ok = ::mount("tmpfs", m_dir.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!m_ok) return;
        std::ofstream filler(m_dir / "filler", std::ios::binary);
        std::string block(4096, 'x');
        for (int i = 0; i < 16 && filler; ++i) filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    ~FullDisk() {
        if (m_ok) ::umount2(m_dir.c_str(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }
    const fs::path& dir() const { return m_dir; }
    // Room again, as when the player frees some.
    void makeRoom() { fs::remove(m_dir / "filler"); }

private:
    testing_support::TempDir m_outer;
    fs::path m_dir;
    bool m_ok = false;
};

}  // namespace

TEST(SaveFailure, ANoticeInTheDisplayLanguageShowsOncePerFailureAndPlayGoesOn) {
    FullDisk disk;
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
    engine::LogCapture logs;
    engine::RuntimeDef def;
    def.dataDirectory = disk.dir();
    def.assetRoot = testing_support::realAssetRoot();
    engine::Runtime rt(def);
    SaveNotice* notice = installSaveNotice(rt);
    Translator* translator = Translator::Instance();
    rt.createObject("Loader")->addComponent<TranslationLoader>()->AfterDownload(
        engine::readFile(def.assetRoot / "resources" / "translation.csv").value_or(""));
    translator->SetDisplayLanguage(Translator::kChineseIndex);
    rt.createObject("Seed")->addComponent<PlayerMovement>();
    auto* manager = rt.createObject("SaveLoad")->addComponent<SaveLoadManager>();
    rt.run(1);
    ASSERT_FALSE(notice->showing());

    manager->saveGame();
    manager->flushSaves();
    rt.run(1);
    ASSERT_TRUE(notice->showing());
    EXPECT_EQ(notice->notice(), "could not save: the disk is full");
    EXPECT_EQ(notice->label->text, "无法保存：磁盘已满");
    EXPECT_TRUE(notice->panel->activeInHierarchy());
    EXPECT_FALSE(notice->panel->getComponent<engine::Image>()->raycastTarget) << "presses go to the game";
    EXPECT_EQ(rt.clock().timeScale(), 1.0f) << "nothing pauses";

    // More failures while it is up keep it up; it goes after its seconds, and stays gone.
    for (int i = 0; i < 3; ++i) {
        manager->saveGame();
        manager->flushSaves();
        rt.run(30);
    }
    EXPECT_TRUE(notice->showing());
    rt.run(static_cast<uint64_t>(SaveNotice::kShowSeconds * 60) + 2);
    EXPECT_FALSE(notice->showing());
    EXPECT_FALSE(notice->panel->activeInHierarchy());
    rt.run(120);
    EXPECT_FALSE(notice->showing()) << "not repeated for the same failure";

    // A new failure shows it again; a save that works leaves it down.
    manager->saveGame();
    manager->flushSaves();
    rt.run(1);
    EXPECT_TRUE(notice->showing());
    rt.run(static_cast<uint64_t>(SaveNotice::kShowSeconds * 60) + 2);
    disk.makeRoom();
    manager->saveGame();
    manager->flushSaves();
    rt.run(1);
    EXPECT_FALSE(notice->showing());
    EXPECT_TRUE(rt.system<SaveStatus>()->lastSave()) << rt.system<SaveStatus>()->lastSave().error();
}

TEST(SaveFailure, AHeadlessRunWhoseLastSaveFailedExitsNonZeroWithTheReason) {
    FullDisk disk;
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
    game::LaunchOptions o;
    o.headless = true;
    o.frames = 5;
    o.scene = 1;  // the game scene: its quit save fails
    o.dataDir = disk.dir().string();
    engine::LogCapture logs;
    EXPECT_EQ(game::runSeedling(o), 1);
    EXPECT_TRUE(logs.contains(engine::LogLevel::Error, "the last save failed: "));
    EXPECT_TRUE(logs.contains(engine::LogLevel::Error, "No space left on device"));

    disk.makeRoom();
    EXPECT_EQ(game::runSeedling(o), 0) << "the same run with room saves and exits 0";
}

TEST(SaveFailure, TheNoticeNamesWhatThePlayerCanDoSomethingAbout) {
    struct Case {
        const char* error;
        const char* notice;
    };
    const Case cases[] = {
        {"cannot write /d/gamesave.save.seedling-tmp-x: No space left on device", "could not save: the disk is full"},
        {"cannot write /d/x: Disk quota exceeded", "could not save: the disk is full"},
        {"cannot create a temporary file to replace /d/x: Read-only file system",
         "could not save: the disk is read-only"},
        {"cannot create a temporary file to replace /d/x: Permission denied",
         "could not save: no permission to write the save"},
        {"cannot flush /d/x: Input/output error", "could not save: the save file could not be written"},
    };
    for (const Case& c : cases) EXPECT_EQ(saveFailureNotice(c.error), c.notice) << c.error;
}
