// SHA-256 against the published test vectors, with lengths on both sides of the padding's
// block boundary.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/sha256.h"

TEST(Sha256, MatchesThePublishedVectors) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::sha256Hex(c.input), c.digest) << c.input.size() << " bytes";
        EXPECT_EQ(engine::sha256Plain(c.input), engine::sha256(c.input)) << c.input.size() << " bytes";
    }
}

// The processor's instructions and the plain rounds give the same digest for every length up to
// a few blocks (each place of the padding) and for every byte value.
TEST(Sha256, TheProcessorsInstructionsAgreeWithThePlainRounds) {
    if (!engine::sha256UsesProcessorInstructions()) GTEST_SKIP() << "no SHA instructions on this processor";
    std::string bytes;
    uint32_t x = 12345;
    for (size_t n = 0; n <= 300; ++n) {
        EXPECT_EQ(engine::sha256Plain(bytes), engine::sha256(bytes)) << n << " bytes";
        x = x * 1664525u + 1013904223u;
        bytes.push_back(static_cast<char>(x >> 24));
    }
}
