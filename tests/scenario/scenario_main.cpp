// main() of every scenario test binary. GTK starts after GoogleTest has read its flags, so that listing the
// tests (which the build does to register them with ctest) needs no display.

#include <gtest/gtest.h>

#include <cstdio>

#include "scenario/scenario_shell.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) {
    if (auto started = vexlora::scenario::start_gtk_on_private_display(argc, argv); !started) {
      std::fprintf(stderr, "%s\n", started.error().c_str());
      return 1;
    }
  }
  return RUN_ALL_TESTS();
}
