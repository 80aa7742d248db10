/*
 * Tests join_db_path, which appends vexlora_full.db to a folder and adds a slash only when the
 * folder is non-empty and lacks a trailing one. It also tests executable_dir, which must give an
 * absolute path with no trailing slash to the folder holding this test binary.
 */
#include "startup/setup_hook.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "shell/executable_dir.hpp"

namespace {

using vexlora::join_db_path;

TEST(JoinDbPath, PutsOneSlashBetweenAFolderAndTheFileName) {
  struct Case {
    const char* dir;
    const char* path;
  };
  const Case cases[] = {
      {"/opt/vexlora", "/opt/vexlora/vexlora_full.db"},
      {"/opt/vexlora/", "/opt/vexlora/vexlora_full.db"},
      {"/", "/vexlora_full.db"},
      {"", "vexlora_full.db"},
      {"bank", "bank/vexlora_full.db"},
      {"//", "//vexlora_full.db"},
      {"/opt/vex lora/ü", "/opt/vex lora/ü/vexlora_full.db"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_db_path(c.dir), c.path) << "dir: " << c.dir;
}

TEST(ExecutableDir, IsTheFolderOfThisTestBinary) {
  auto dir = vexlora::shell::executable_dir();
  ASSERT_TRUE(dir.has_value()) << dir.error().debug_text;
  EXPECT_TRUE(dir->starts_with("/"));
  EXPECT_NE(dir->back(), '/');
  EXPECT_EQ(::access((*dir + "/test_setup_hook").c_str(), X_OK), 0) << *dir;
}

}  // namespace
