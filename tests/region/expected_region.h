#pragma once

namespace testing_support {

// True in the test program linked for the mainland-China region.
extern const bool kLinkedForChina;

}  // namespace testing_support
