#pragma once
// The message of a failed Result, "" for a success: a test compares it as it compares any text
// (EXPECT_EQ(failureOf(r), "") shows the message when it fails).

#include <string>

#include "engine/core/result.h"

namespace testing_support {

template <class T>
std::string failureOf(const engine::Result<T>& r) {
    return r ? std::string() : r.error();
}

}  // namespace testing_support
