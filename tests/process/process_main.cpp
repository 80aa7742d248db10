// main() of the process tests: a private display for the programs that the tests start. Listing the tests
// (which the build does to register them) needs none.

#include <gtest/gtest.h>

#include <cstdio>

#include "scenario/test_environment.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) {
    if (auto prepared = vexlora::test::prepare_window_environment(); !prepared) {
      std::fprintf(stderr, "cannot prepare the window environment: %s\n", prepared.error().c_str());
      return 1;
    }
  }
  return RUN_ALL_TESTS();
}
