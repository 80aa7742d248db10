// The program as a whole, against a bare window of our own (bare_window.cpp):
//
//   bench_program [benchmark flags] BANK
//
// "startup/pair": from the spawn to the first frame on the screen that shows the settled home screen (the
// JAMB subjects listed and the statistics drawn; startup_probe.cpp says when they are in the page),
// against the bare window's spawn to its first frame of a static page as large as our three front-end
// files together. Both web views render without hardware acceleration. The frames are watched from outside
// both programs (screen_watch.hpp): the end of each side is the first moment the screen equals what it
// shows once it has settled. "peak_memory/pair": the same scenario, the sum of the peak resident sets
// (VmHWM) of the program and every process it started (the web view's web and network processes), read at
// that same moment. "executable_size/pair": the stripped executable against the 1 MiB limit. Each
// iteration of a pair starts both programs once, one after the other; which goes first alternates from
// one pair to the next. Everything runs on a private display of this process.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "commands/handle_invoke.hpp"
#include "config/embedded_assets.hpp"
#include "db/db_path.hpp"
#include "launched_program.hpp"
#include "process_tree.hpp"
#include "screen_watch.hpp"
#include "scenario/test_environment.hpp"
#include "shell/asset_provider.hpp"
#include "shell/command_call.hpp"

namespace {

using namespace vexlora;
using namespace std::chrono_literals;

// Limits against hangs only.
constexpr auto ready_limit = 60s;
constexpr auto exit_limit = 20s;
// Both pages are static once drawn; the home screen's longest transition is 0.2 s.
constexpr auto settle_time = 500ms;

constexpr double size_limit_kib = 1024.0;

struct Side {
  std::string path;
  std::vector<std::string> args;
  std::string expected_details;  // what its ready line must say after the time; empty: anything
};

struct Sides {
  Side project;
  Side floor;
};

Sides g_sides;                // set once in main
std::string g_folder;         // for the programs' standard error
bool g_floor_first = false;   // flips with every start of a pair

struct RunFigures {
  double startup_ms = 0;
  double peak_mib = 0;
};

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// The first change that shows the settled screen: its moment and the memory then.
std::expected<bench::ScreenChange, std::string> first_frame_of(const std::vector<bench::ScreenChange>& changes) {
  if (changes.size() < 2) return std::unexpected(std::string("nothing was drawn on the screen"));
  const std::uint64_t settled = changes.back().pixels;
  if (changes.front().pixels == settled)
    return std::unexpected(std::string("the screen settled as it was before the start"));
  return *std::find_if(changes.begin(), changes.end(),
                       [&](const bench::ScreenChange& c) { return c.pixels == settled; });
}

std::expected<RunFigures, std::string> run_once(const Side& side) {
  bench::LaunchedProgram program;
  const std::string name = std::filesystem::path(side.path).filename().string();
  const auto failed = [&](const std::string& why) {
    return std::unexpected(name + ": " + why + "\n" + bench::error_tail(program));
  };
  auto watch = bench::ScreenWatch::start();
  if (!watch) return std::unexpected(watch.error());
  if (auto started = bench::launch(program, side.path, side.args, g_folder + "/" + name + ".stderr"); !started)
    return std::unexpected(started.error());
  watch->follow(program.pid);
  auto ready = bench::wait_ready(program, ready_limit);
  if (!ready) return failed(ready.error());
  if (!side.expected_details.empty() && ready->details != side.expected_details)
    return failed("ready with \"" + ready->details + "\" on screen, expected \"" + side.expected_details + "\"");

  // Its frame comes after it says it is ready; the screen has settled once nothing changes for a while.
  const auto said_ready = bench::Clock::now();
  const auto give_up = said_ready + ready_limit;
  while (bench::Clock::now() - std::max(said_ready, watch->last_change()) < settle_time) {
    if (bench::Clock::now() > give_up) return failed("the screen did not settle");
    std::this_thread::sleep_for(10ms);
  }
  const std::vector<pid_t> started = bench::descendants(program.pid);
  auto changes = watch->stop();
  if (!changes) return failed(changes.error());
  auto frame = first_frame_of(*changes);
  if (!frame) return failed(frame.error());

  RunFigures figures;
  figures.startup_ms = std::chrono::duration<double, std::milli>(frame->at - program.spawned).count();
  figures.peak_mib = frame->peak_mib;

  auto status = bench::finish(program, started, exit_limit);
  if (!status) return failed(status.error());
  if (*status != 0) return failed("ended with " + describe(*status));
  return figures;
}

// One start of each side, in alternating order; false after reporting the error.
bool run_pair(benchmark::State& state, RunFigures& project, RunFigures& floor) {
  const bool floor_first = std::exchange(g_floor_first, !g_floor_first);
  auto first = run_once(floor_first ? g_sides.floor : g_sides.project);
  auto second = first ? run_once(floor_first ? g_sides.project : g_sides.floor) : first;
  if (!first || !second) {
    state.SkipWithError((first ? second : first).error().c_str());
    return false;
  }
  project = floor_first ? *second : *first;
  floor = floor_first ? *first : *second;
  return true;
}

template <class Pick>
void bench_pair(benchmark::State& state, Pick pick, const char* unit, double target) {
  double project = 0, floor = 0;
  for (auto _ : state) {
    RunFigures p, f;
    if (!run_pair(state, p, f)) return;
    project += pick(p);
    floor += pick(f);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["project"] = project / runs;
  state.counters["floor"] = floor / runs;
  state.counters["ratio"] = project / floor;
  state.counters["target"] = target;
  state.SetLabel(unit);
}

void bench_startup(benchmark::State& state) {
  // The page's own first frame of styled forms is work that the bare page does not have.
  bench_pair(state, [](const RunFigures& r) { return r.startup_ms; }, "ms", 1.20);
}

void bench_peak_memory(benchmark::State& state) {
  bench_pair(state, [](const RunFigures& r) { return r.peak_mib; }, "MiB", 1.10);
}

void bench_executable_size(benchmark::State& state) {
  double kib = 0;
  for (auto _ : state) {
    struct stat st {};
    if (::stat(VEXLORA_STRIPPED_PROGRAM, &st) != 0) {
      state.SkipWithError("no stripped executable at " VEXLORA_STRIPPED_PROGRAM);
      return;
    }
    kib = static_cast<double>(st.st_size) / 1024.0;
  }
  state.counters["project"] = kib;
  state.counters["floor"] = size_limit_kib;
  state.counters["ratio"] = kib / size_limit_kib;
  state.counters["target"] = 1.0;
  state.SetLabel("KiB");
}

// The decoded size of the front end: what the page loads over the scheme.
std::size_t front_end_bytes() {
  const shell::AssetProvider assets = config::embedded_assets();
  std::size_t total = 0;
  for (const shell::AssetEntry& entry : shell::list_assets(assets))
    if (auto body = shell::lookup_asset(assets, entry.key)) total += body->size();
  return total;
}

// What the probe must see on the home screen with this bank: the JAMB subjects with the list's
// placeholder, and the total with one card per exam of the breakdown.
std::expected<std::string, std::string> expected_home(const std::string& bank) {
  if (auto set = db_path::set(bank); !set) return std::unexpected(set.error());
  const auto call = [](const char* name, const char* args) -> std::expected<nlohmann::json, std::string> {
    shell::Reply reply;
    shell::CommandCall c;
    c.name = name;
    c.payload = nlohmann::json::parse(args);
    c.responder = shell::Responder([&reply](shell::Reply r) { reply = std::move(r); });
    if (!handle_invoke(std::move(c)) || !reply.ok) return std::unexpected(std::string(name) + ": " + reply.body);
    return nlohmann::json::parse(reply.body);
  };
  auto subjects = call("get_subjects", R"({"examName":"JAMB"})");
  if (!subjects) return std::unexpected(subjects.error());
  auto stats = call("db_stats", "{}");
  if (!stats) return std::unexpected(stats.error());
  if (subjects->empty() || !stats->contains("breakdown"))
    return std::unexpected(std::string("the bank has no JAMB subjects or no statistics"));
  return std::to_string(subjects->size() + 1) + " " + std::to_string(stats->at("breakdown").size() + 1);
}

// A copy of the probe in a folder of its own beside the bank: the program finds its bank beside the
// executable's real path, so a link to the executable would not do.
std::expected<std::string, std::string> install_probe(const std::string& bank, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string dir = folder + "/probe";
  fs::create_directories(dir, ec);
  const std::string program = dir + "/" + fs::path(VEXLORA_STARTUP_PROBE).filename().string();
  if (!ec) fs::copy_file(VEXLORA_STARTUP_PROBE, program, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::create_symlink(fs::absolute(bank), dir + "/vexlora_full.db", ec);
  if (ec) return std::unexpected("cannot install the probe in " + dir + ": " + ec.message());
  return program;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_program [benchmark flags] BANK\n");
    return 2;
  }
  const std::string bank = argv[1];
  if (!std::filesystem::is_regular_file(bank)) {
    std::fprintf(stderr, "%s: no such bank\n", bank.c_str());
    return 2;
  }
  // Before any thread: the display server, and folders of our own for the web views' data.
  if (auto prepared = test::prepare_window_environment(); !prepared) {
    std::fprintf(stderr, "cannot prepare the window environment: %s\n", prepared.error().c_str());
    return 1;
  }
  if (!bench::adopt_orphans()) {
    std::perror("prctl(PR_SET_CHILD_SUBREAPER)");
    return 1;
  }
  g_folder = test::window_environment_root();

  auto home = expected_home(bank);
  auto probe = install_probe(bank, g_folder);
  if (!home || !probe) {
    std::fprintf(stderr, "%s\n", (home ? probe.error() : home.error()).c_str());
    return 1;
  }
  g_sides.project = Side{*probe, {}, *home};
  g_sides.floor = Side{VEXLORA_BARE_WINDOW, {std::to_string(front_end_bytes())}, ""};

  // One untimed start of each: the web views' data folders get made, the files get cached, and a side
  // that cannot start stops the run here.
  for (const Side* side : {&g_sides.project, &g_sides.floor}) {
    if (auto warm = run_once(*side); !warm) {
      std::fprintf(stderr, "%s\n", warm.error().c_str());
      return 1;
    }
  }

  benchmark::RegisterBenchmark("startup/pair", bench_startup)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peak_memory/pair", bench_peak_memory)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("executable_size/pair", bench_executable_size)->Iterations(1);
  benchmark::AddCustomContext("front_end_bytes", std::to_string(front_end_bytes()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
