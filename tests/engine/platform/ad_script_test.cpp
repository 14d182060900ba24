// The test network's setting (SEEDLING_ADS): each word sets what it names, and a word that is
// unknown or malformed refuses the whole setting with the word quoted.

#include <string>

#include <gtest/gtest.h>

#include "engine/platform/ad_networks.h"

using namespace engine;

namespace {

TEST(AdScript, WordsSetWhatTheyNameAndABadWordIsQuoted) {
    Result<AdScript> set = parseAdScript(" nofill, load-error ,video=2.5,skip-after=0,thread,,");
    ASSERT_TRUE(set) << set.error();
    EXPECT_FALSE(set->fill);
    EXPECT_TRUE(set->loadError);
    EXPECT_FALSE(set->showError);
    EXPECT_FLOAT_EQ(set->videoSeconds, 2.5f);
    EXPECT_FLOAT_EQ(set->skipAfter, 0.0f);
    EXPECT_TRUE(set->callbacksOnThread);
    EXPECT_TRUE(parseAdScript(""));

    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"fill,louder", "unknown ad setting 'louder'"},
        {"video=0", "ad setting 'video=0' needs seconds from 0 to 3600"},
        {"load-delay=-1", "ad setting 'load-delay=-1' needs seconds from 0 to 3600"},
        {"init-delay=3601", "ad setting 'init-delay=3601' needs seconds from 0 to 3600"},
        {"skip-after=1s", "ad setting 'skip-after=1s' needs seconds from 0 to 3600"},
        {"fill=1", "ad setting 'fill=1' is malformed"},
    };
    for (const Case& c : cases) {
        Result<AdScript> refused = parseAdScript(c.text);
        ASSERT_FALSE(refused) << c.text;
        EXPECT_EQ(refused.error(), c.error);
    }
}

}  // namespace
