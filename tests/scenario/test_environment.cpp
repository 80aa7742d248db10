#include "scenario/test_environment.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "scenario/private_display.hpp"
#include "support/bank_fixture.hpp"

namespace vexlora::test {
namespace {

struct WindowEnvironment {
  TempDir root;
  std::optional<PrivateDisplay> display;
};

WindowEnvironment& environment() {
  // Destroyed at exit: the server stops and the folders go.
  static WindowEnvironment env;
  return env;
}

}  // namespace

const std::string& window_environment_root() { return environment().root.path; }

std::expected<void, std::string> prepare_window_environment() {
  WindowEnvironment& env = environment();
  if (env.display) return {};
  if (env.root.path.empty()) return std::unexpected(std::string("no temporary folder"));
  for (const char* name : {"data", "cache", "config"}) {
    std::error_code ec;
    std::filesystem::create_directories(env.root.path + "/" + name, ec);
    if (ec) return std::unexpected("cannot create " + env.root.path + "/" + name + ": " + ec.message());
  }
  ::setenv("XDG_DATA_HOME", (env.root.path + "/data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (env.root.path + "/cache").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (env.root.path + "/config").c_str(), 1);
  // A session bus would wake the accessibility bus, which only adds noise to the logs.
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Windows go to the private X display, never to a desktop session of the user.
  ::unsetenv("WAYLAND_DISPLAY");
  // The web view's processes outlive the folders by a moment at exit; a shader cache would complain.
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);

  auto display = start_private_display();
  if (!display) return std::unexpected(display.error());
  ::setenv("DISPLAY", display->name.c_str(), 1);
  env.display.emplace(std::move(*display));
  return {};
}

}  // namespace vexlora::test
