/*
 * Holds the question-bank path in one process-wide cell that can be set once. set serializes
 * writers with a mutex and publishes with a release store, and get's acquire load means a reader
 * that sees set also sees the whole string.
 */
#include "db/db_path.hpp"

#include <atomic>
#include <mutex>

namespace vexlora::db_path {
namespace {

enum class State { empty, being_set, set };

struct Cell {
  std::mutex setting;  // held by the one caller that stores
  std::atomic<State> state{State::empty};
  std::string value;   // written once, before state becomes set
};

Cell& cell() {
  static Cell c;
  return c;
}

}  // namespace

std::expected<void, std::string> set(std::string path) {
  Cell& c = cell();
  std::lock_guard lock(c.setting);
  // A later setter gets its own path back untouched.
  if (c.state.load(std::memory_order_acquire) == State::set) return std::unexpected(std::move(path));
  c.state.store(State::being_set, std::memory_order_relaxed);
  c.value = std::move(path);
  c.state.store(State::set, std::memory_order_release);
  return {};
}

std::optional<std::string_view> get() {
  Cell& c = cell();
  if (c.state.load(std::memory_order_acquire) != State::set) return std::nullopt;
  return std::string_view(c.value);
}

}  // namespace vexlora::db_path
