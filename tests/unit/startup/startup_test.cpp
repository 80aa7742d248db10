// The start-up's own pieces without a window: the context thread, the builder's wiring, the setup hook on
// a real application object, and the stack overflow handler's care for signals that are not overflows.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/handle_invoke.hpp"
#include "config/app_context.hpp"
#include "config/embedded_assets.hpp"
#include "db/db_path.hpp"
#include "shell/executable_dir.hpp"
#include "shell/gtk/app_state.hpp"
#include "startup/context_thread.hpp"
#include "startup/run.hpp"
#include "startup/setup_hook.hpp"
#include "startup/stack_overflow_guard.hpp"

namespace vexlora {
namespace {

// What recording_builder sees from inside the thread it runs on. It is kept in the global facts so
// the test can check it after create_context_on_thread returns.
struct ContextThreadFacts {
  bool own_thread = false;
  std::size_t stack_size = 0;
  std::string name;
  std::vector<std::string> asset_keys;
};

// Set by the test before the call, so the builder can tell whether it runs on a different thread.
pthread_t test_thread;
ContextThreadFacts facts;

// Records whether it runs off the test thread, the stack size from the running thread's own
// attributes, the kernel thread name and every asset key. It then returns config::build_context on
// the same provider, so the test gets a real context.
config::AppContext recording_builder(shell::AssetProvider assets) {
  facts.own_thread = !pthread_equal(pthread_self(), test_thread);
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &facts.stack_size);
    pthread_attr_destroy(&attr);
  }
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  facts.name = name;
  for (const shell::AssetEntry& entry : shell::list_assets(assets)) facts.asset_keys.emplace_back(entry.key);
  return config::build_context(assets);
}

TEST(ContextThread, BuildsTheContextFromTheEmbeddedAssetsOnANamedThreadWithAn8MiBStack) {
  test_thread = pthread_self();
  const config::AppContext context = create_context_on_thread(recording_builder);
  EXPECT_TRUE(facts.own_thread);
  // 8,388,608 bytes is 8 × 1024 × 1024, that is 8 MiB.
  EXPECT_EQ(facts.stack_size, 8'388'608u);
  EXPECT_EQ(facts.name, "ctx-builder");
  // The order of list_assets is not asserted, only which keys appear.
  EXPECT_THAT(facts.asset_keys, testing::UnorderedElementsAre("/index.html", "/css/styles.css", "/js/app.js"));
  EXPECT_EQ(context.config.identifier, "com.vexlora.app");
  EXPECT_EQ(shell::list_assets(context.assets).size(), 3u);
}

TEST(Startup, WiresTheThreePluginsInOrderTheSetupHookAndTheCommandHandler) {
  const StartupParts parts = product_parts();
  EXPECT_EQ(parts.build_context, &config::build_context);
  EXPECT_EQ(parts.setup_hook, &setup_database_path);
  EXPECT_EQ(parts.command_handler, &handle_invoke);

  const shell::Builder builder = configure_builder(parts);
  std::vector<std::string> plugins;
  for (const shell::Plugin& plugin : builder.plugins) plugins.push_back(plugin.identifier);
  EXPECT_EQ(plugins, (std::vector<std::string>{"store", "shell", "dialog"}));
  EXPECT_EQ(builder.setup_hook, &setup_database_path);
  EXPECT_EQ(builder.command_handler, &handle_invoke);
}

// DB_PATH is set once per process, so its whole story through the hook is this one test.
TEST(SetupHook, StoresTheBankBesideTheExecutableEvenWithoutAFileAndLaterCallsChangeNothing) {
  // Requires that nothing earlier in this process has set the path, because it can be set only
  // once.
  ASSERT_FALSE(db_path::get().has_value());
  const auto dir = shell::executable_dir();
  ASSERT_TRUE(dir.has_value()) << dir.error().debug_text;
  const std::string expected = *dir + "/vexlora_full.db";
  // A file already there would make the final exists check say nothing about the hook.
  ASSERT_FALSE(std::filesystem::exists(expected)) << "no bank may lie beside the test binary";

  shell::App app(config::build_context(config::embedded_assets()), shell::make_builder());
  testing::internal::CaptureStderr();
  // The second call must also succeed and print nothing, and the path stored by the first call
  // must stay in place.
  const auto first = setup_database_path(app);
  const auto second = setup_database_path(app);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(first.has_value());
  EXPECT_TRUE(second.has_value());
  EXPECT_EQ(db_path::get(), expected);
  EXPECT_FALSE(std::filesystem::exists(expected)) << "the hook only stores the path";
}

// The sanitizers bring SIGSEGV handlers of their own, which end the process their own way.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool own_segv_handling = false;
#else
constexpr bool own_segv_handling = true;
#endif

// Each block runs in a death-test child and must die by the same signal without printing
// "overflowed". A signal sent from outside, with no real fault behind it, must go on to its
// default action rather than be reported as a stack overflow.
TEST(StackOverflowGuardDeathTest, ASignalThatWasSentIsPassedOnAndNotTakenForAnOverflow) {
  if (!own_segv_handling) GTEST_SKIP() << "a sanitizer handles SIGSEGV in this build";
  // The threadsafe style re-runs the test binary for the child instead of forking the current
  // state, so the handler is installed fresh inside each block.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGSEGV, SIGBUS}) {
    EXPECT_EXIT(
        {
          install_stack_overflow_handler();
          guard_this_thread("main");
          ::kill(::getpid(), signal);
          std::_Exit(0);
        },
        testing::KilledBySignal(signal), testing::Not(testing::HasSubstr("overflowed")))
        << strsignal(signal);
    // raise sends the signal to the calling thread, while kill sends it to the process, so both
    // ways of sending are covered.
    EXPECT_EXIT(
        {
          install_stack_overflow_handler();
          guard_this_thread("main");
          ::raise(signal);
          std::_Exit(0);
        },
        testing::KilledBySignal(signal), testing::Not(testing::HasSubstr("overflowed")))
        << strsignal(signal);
  }
}

}  // namespace
}  // namespace vexlora
