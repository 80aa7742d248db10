// The built program from outside: started beside a fixture bank on a private display, looked at with X,
// closed like a window manager closes it, and made to fail through the test-only start-up seams.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "config/embedded_assets.hpp"
#include "process/child_process.hpp"
#include "process/x_windows.hpp"
#include "scenario/private_display.hpp"
#include "support/bank_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using namespace vexlora::test;

// Limits against hangs only.
constexpr auto start_limit = 30s;
constexpr auto exit_limit = 30s;

const std::string bank_sql = std::string(standard_schema_sql) + R"sql(
INSERT INTO exams VALUES (1, 'JAMB');
INSERT INTO subjects VALUES (10, 'Physics', 1);
INSERT INTO questions VALUES (100, 'Unit of force?', 'Newton', 'Joule', 'Watt', 'Pascal', 'A', NULL, 10, 2019, 1);
)sql";

// A copy of a built program in a folder of its own, beside the fixture bank: the program finds its bank
// through its own path.
struct Installed {
  TempDir dir;
  std::string program;

  explicit Installed(const std::string& built) {
    program = dir.path + "/" + std::filesystem::path(built).filename().string();
    std::filesystem::copy_file(built, program);
    auto made = make_bank(dir.path + "/vexlora_full.db", bank_sql);
    if (!made) ADD_FAILURE() << made.error();
  }
};

std::optional<XWindowFacts> wait_for_window(ChildProcess& child) {
  const auto until = std::chrono::steady_clock::now() + start_limit;
  while (std::chrono::steady_clock::now() < until && child_running(child)) {
    if (auto facts = find_window("Vexlora - "); facts && facts->mapped) return facts;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

bool matches(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

TEST(Program, OpensItsWindowAsConfiguredAndEndsWithZeroWhenClosed) {
  Installed app(VEXLORA_PROGRAM);
  ChildProcess child;
  ASSERT_TRUE(start_child(child, app.program, {}, app.dir.path));
  auto window = wait_for_window(child);
  ASSERT_TRUE(window) << "no window; stderr: " << read_file(child.stderr_path);

  // Naming the main thread must not rename the process for ps, top and pkill.
  EXPECT_EQ(read_file("/proc/" + std::to_string(child.pid) + "/comm"), "vexlora\n");
  EXPECT_TRUE(window->title.starts_with("Vexlora - ")) << window->title;
  EXPECT_GT(window->title.size(), std::string("Vexlora - ").size());
  EXPECT_EQ(window->width, 1200);
  EXPECT_EQ(window->height, 800);
  EXPECT_EQ(window->x, (display_width - 1200) / 2);
  EXPECT_EQ(window->y, (display_height - 800) / 2);
  ASSERT_TRUE(window->min_size);
  EXPECT_EQ(*window->min_size, std::pair(900, 650));
  EXPECT_FALSE(window->max_size) << "the window has no upper size limit";

  // One 16x16 image, the embedded icon's pixels as ARGB.
  ASSERT_EQ(window->icon.size(), 2u + 16 * 16);
  EXPECT_EQ(window->icon[0], 16u);
  EXPECT_EQ(window->icon[1], 16u);
  const auto rgba = vexlora::config::embedded_window_icon();
  for (std::size_t i = 0; i < 16 * 16; ++i) {
    const std::uint32_t argb = std::uint32_t{rgba[4 * i + 3]} << 24 | std::uint32_t{rgba[4 * i]} << 16 |
                               std::uint32_t{rgba[4 * i + 1]} << 8 | rgba[4 * i + 2];
    ASSERT_EQ(window->icon[2 + i], argb) << "pixel " << i;
  }

  // Give the page time to boot, so that closing meets a window that has served its first calls.
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(request_close(window->id));
  auto status = wait_child(child, exit_limit);
  ASSERT_TRUE(status) << "still running after the close";
  EXPECT_EQ(describe(*status), "exit code 0");
  EXPECT_EQ(read_file(child.stderr_path), "");
  EXPECT_EQ(read_file(child.stdout_path), "");
}

TEST(Program, WithoutADisplayStopsWithTheShellsErrorAndExitCode101) {
  Installed app(VEXLORA_PROGRAM);
  ChildProcess child;
  ASSERT_TRUE(start_child(child, app.program, {}, app.dir.path, {"DISPLAY", "WAYLAND_DISPLAY"}));
  auto status = wait_child(child, exit_limit);
  ASSERT_TRUE(status);
  EXPECT_EQ(describe(*status), "exit code 101");
  const std::string err = read_file(child.stderr_path);
  EXPECT_TRUE(matches(err,
                      "thread 'main' \\([0-9]+\\) stopped at src/startup/run\\.cpp:[0-9]+:[0-9]+:\n"
                      "error while running Vexlora: cannot open display: \n"))
      << err;
}

// The seams: the same process entry and start-up with one part swapped (tests/process/seams_main.cpp).
struct Seam {
  const char* name;
  std::string stderr_pattern;  // the whole of standard error; {pid} is the program's process id
  std::string stdout_text;
};

void PrintTo(const Seam& seam, std::ostream* out) { *out << seam.name; }

class SeamTest : public testing::TestWithParam<Seam> {};

TEST_P(SeamTest, StopsWithItsReportAndExitCode101) {
  const Seam& seam = GetParam();
  Installed app(VEXLORA_SEAMS);
  ChildProcess child;
  ASSERT_TRUE(start_child(child, app.program, {seam.name}, app.dir.path));
  const pid_t pid = child.pid;
  auto status = wait_child(child, exit_limit);
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(describe(*status), "exit code 101");
  std::string pattern = std::regex_replace(seam.stderr_pattern, std::regex("\\{pid\\}"), std::to_string(pid));
  const std::string err = read_file(child.stderr_path);
  EXPECT_TRUE(matches(err, pattern)) << err << "\n-- expected --\n" << pattern;
  EXPECT_EQ(read_file(child.stdout_path), seam.stdout_text);
}

INSTANTIATE_TEST_SUITE_P(
    FatalStops, SeamTest,
    testing::Values(
        // The context thread reports its own stop, the main thread adds one line and ends at once.
        Seam{"context-fails",
             "thread 'ctx-builder' \\([0-9]+\\) stopped at tests/process/seams_main\\.cpp:[0-9]+:[0-9]+:\n"
             "the test context cannot be built\n"
             "the generated application context failed during creation\n",
             ""},
        // The window cannot be created: the setup hook never runs, so the bank path stays unset.
        Seam{"window-fails",
             "thread 'main' \\({pid}\\) stopped at src/shell/gtk/event_loop\\.cpp:[0-9]+:[0-9]+:\n"
             "Failed to setup app: window main: its page https://example\\.org/ is not on the application's "
             "own origin\n",
             ""},
        Seam{"hook-fails",
             "thread 'main' \\({pid}\\) stopped at src/shell/gtk/event_loop\\.cpp:[0-9]+:[0-9]+:\n"
             "Failed to setup app: error encountered during setup hook: no bank here\n",
             ""},
        // Raised inside the web view's callback for the page's first call and carried out of the loop.
        Seam{"command-stops",
             "thread 'main' \\({pid}\\) stopped at tests/process/seams_main\\.cpp:[0-9]+:[0-9]+:\n"
             "stopped inside a command\n",
             "setup hook called\n"},
        Seam{"command-throws",
             "thread 'main' \\({pid}\\) stopped at src/shell/gtk/script_messages\\.cpp:[0-9]+:[0-9]+:\n"
             "unexpected exception in a callback: boom\n",
             "setup hook called\n"}),
    [](const testing::TestParamInfo<Seam>& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(Program, AStackOverflowIsReportedAndEndsTheProcessWithTheSystemsStatus) {
  struct Case {
    const char* seam;
    const char* thread;
  };
  for (const Case& c : {Case{"context-overflows", "ctx-builder"}, Case{"hook-overflows", "main"}}) {
    Installed app(VEXLORA_SEAMS);
    ChildProcess child;
    ASSERT_TRUE(start_child(child, app.program, {c.seam}, app.dir.path));
    const pid_t pid = child.pid;
    auto status = wait_child(child, exit_limit);
    ASSERT_TRUE(status) << c.seam;
    EXPECT_EQ(describe(*status), std::string("signal ") + strsignal(SIGSEGV)) << c.seam;
    const std::string err = read_file(child.stderr_path);
    const std::string tid = std::string(c.thread) == "main" ? std::to_string(pid) : "[0-9]+";
    EXPECT_TRUE(matches(err, "thread '" + std::string(c.thread) + "' \\(" + tid + "\\) has overflowed its stack\n"))
        << c.seam << ": " << err;
  }
}

TEST(Program, PageCallsAreHandledOnlyAfterTheSetupHookReturned) {
  Installed app(VEXLORA_SEAMS);
  ChildProcess child;
  ASSERT_TRUE(start_child(child, app.program, {"slow-hook"}, app.dir.path));
  auto window = wait_for_window(child);
  ASSERT_TRUE(window) << read_file(child.stderr_path);
  // The page boots by loading the first exam's subjects and then the statistics.
  const auto until = std::chrono::steady_clock::now() + start_limit;
  while (read_file(child.stdout_path).find("handling db_stats") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(request_close(window->id));
  auto status = wait_child(child, exit_limit);
  ASSERT_TRUE(status);
  EXPECT_EQ(describe(*status), "exit code 0");
  EXPECT_EQ(read_file(child.stderr_path), "");
  const std::string out = read_file(child.stdout_path);
  EXPECT_TRUE(out.starts_with("setup hook returned\nhandling get_subjects after the hook\n")) << out;
  EXPECT_NE(out.find("handling db_stats after the hook\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("BEFORE"), std::string::npos) << out;
}

}  // namespace
