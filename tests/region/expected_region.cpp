// The region this test program was linked for, from the build's own setting (tests/CMakeLists.txt
// compiles this file once per test program), to check the flag the program reads.
#include "tests/region/expected_region.h"

namespace testing_support {

const bool kLinkedForChina = SEEDLING_TEST_EXPECTS_CHINA != 0;

}  // namespace testing_support
