/*
 * Tests the db_path cell, which starts empty, keeps the first path set even when eight threads
 * race to set it, and refuses every later set by returning the caller's own path as the error.
 */
#include "db/db_path.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace vexlora;

// The cell is process-wide and set once, so the whole lifecycle is one test.
TEST(DbPathCell, EmptyUntilSetThenTheFirstSettingWinsForEveryCaller) {
  // This check must come first; any earlier set in this process would leave the cell filled.
  EXPECT_FALSE(db_path::get().has_value());

  constexpr int setters = 8;
  std::atomic<int> accepted{0};
  std::vector<std::string> refused;
  std::mutex refused_lock;
  std::vector<std::thread> threads;
  for (int i = 0; i < setters; ++i) {
    threads.emplace_back([&, i] {
      auto path = "/bank/" + std::to_string(i) + ".db";
      auto result = db_path::set(path);
      if (result) {
        ++accepted;
      } else {
        std::lock_guard lock(refused_lock);
        EXPECT_EQ(result.error(), path) << "a refused setter gets its own path back";
        refused.push_back(result.error());
      }
    });
  }
  for (auto& t : threads) t.join();

  EXPECT_EQ(accepted.load(), 1);
  EXPECT_EQ(refused.size(), static_cast<std::size_t>(setters - 1));
  auto stored = db_path::get();
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(stored->starts_with("/bank/"));
  // The stored path belongs to the one accepted setter, so it must be absent from the refused
  // list.
  EXPECT_EQ(std::find(refused.begin(), refused.end(), std::string(*stored)), refused.end());

  // A set after the race also fails and leaves the stored path untouched.
  auto again = db_path::set("/elsewhere.db");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), "/elsewhere.db");
  EXPECT_EQ(db_path::get(), stored);
}

}  // namespace
