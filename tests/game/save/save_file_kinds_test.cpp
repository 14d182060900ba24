// A save path that holds something other than a save file: refused with a reason, never read
// (a FIFO would block the game forever) and never crashed on.

#include <gtest/gtest.h>

#include "game/save/save_codec.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace {

TEST(SaveFileKinds, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
    testing_support::TempDir dir;
    for (const auto& special : testing_support::specialFiles()) {
        SCOPED_TRACE(special.kind);
        auto path = dir.path() / special.kind;
        special.make(path);
        engine::Result<SerializedGame> r = readSaveFile(path);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.failure().kind, engine::Error::Kind::Missing);
        EXPECT_EQ(r.error(), path.string() + ": is " + special.said + ", not a regular file");
    }
}

TEST(SaveFileKinds, ADeeplyNestedJsonCopyIsRefusedBeforeItIsParsed) {
    for (int depth : {300, 100000}) {
        try {
            fromJson("{\"progress\": " + testing_support::nestedArrays(depth) + "}");
            ADD_FAILURE() << "accepted " << depth << " levels";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("nested deeper than 256 levels"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
