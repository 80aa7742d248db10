// main() of every scenario test binary. GTK starts after GoogleTest has read its flags, so that listing the
// tests (which the build does to register them with ctest) needs no display.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "scenario/test_environment.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) {
    if (auto prepared = vexlora::test::prepare_window_environment(); !prepared) {
      std::fprintf(stderr, "cannot prepare the window environment: %s\n", prepared.error().c_str());
      return 1;
    }
    if (!gtk_init_check(&argc, &argv)) {
      std::fprintf(stderr, "GTK cannot open the display %s\n", g_getenv("DISPLAY"));
      return 1;
    }
  }
  return RUN_ALL_TESTS();
}
