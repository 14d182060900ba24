// A result holds a value or the message of a failure; reading the side it does not hold is a
// loud programming error, never a read of garbage.

#include "engine/core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

using engine::Error;
using engine::Result;
using engine::Status;

TEST(Result, HoldsAValueOrAMessageAndRefusesTheOtherSide) {
    Result<std::string> good = std::string("seed");
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, "seed");
    EXPECT_EQ(good->size(), 4u);
    EXPECT_THROW((void)good.error(), std::logic_error);

    Result<std::string> bad = Error{"gamesave.save: truncated"};
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "gamesave.save: truncated");
    try {
        (void)bad.value();
        ADD_FAILURE() << "a failure has no value";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << "the message says why";
    }

    // A value that can only move comes out whole.
    Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
    std::unique_ptr<int> taken = *std::move(owned);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 7);

    Status done;
    EXPECT_TRUE(done);
    EXPECT_THROW((void)done.error(), std::logic_error);
    Status failed = Error{"disk full"};
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), "disk full");
}

// A failure's kind lets a caller tell a first run (nothing there) from a damaged file; it is
// Failed unless set, and a failure passed on through failure() keeps it, also into a Status.
TEST(Result, AFailurePassedOnKeepsItsKind) {
    Result<std::string> plain = Error{"prefs.json: bad JSON"};
    EXPECT_EQ(plain.failure().kind, Error::Kind::Failed);

    auto read = []() -> Result<std::string> { return Error{"gamesave.save: does not exist", Error::Kind::Missing}; };
    auto load = [&]() -> Result<int> {
        Result<std::string> r = read();
        if (!r) return r.failure();
        return static_cast<int>(r->size());
    };
    Result<int> loaded = load();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.failure().kind, Error::Kind::Missing);
    EXPECT_EQ(loaded.error(), "gamesave.save: does not exist");

    Status status = loaded.failure();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.failure().kind, Error::Kind::Missing);
    EXPECT_THROW((void)Status().failure(), std::logic_error);
    EXPECT_THROW((void)Result<int>(3).failure(), std::logic_error);
}
