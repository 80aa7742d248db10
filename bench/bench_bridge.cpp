// The bridge round trip in the real web view: the page's invoke of a command that does no work, against
// a bare message round trip on the same view.
//
//   bench_bridge [benchmark flags] BANK
//
// The real shell, context and page (the scenario harness) on a private display, booted on BANK. The
// command handler is the product's behind a seam that also answers the benchmark's own command
// "bench_round_trip" with null at once; the product knows no such command. The floor is a second message
// channel with reply on the same view whose handler answers at once, with a message and a reply of the
// same sizes as the bridge's. The page times batches of sequential awaits itself (performance.now() has
// 1 ms resolution, hence batches); each iteration of "bridge_round_trip/pair" is one round of alternating
// batches of both sides (round_body).

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "commands/handle_invoke.hpp"
#include "scenario/scenario_shell.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "support/bank_path.hpp"

namespace {

using namespace vexlora;
using nlohmann::json;

constexpr const char* round_trip_command = "bench_round_trip";
constexpr const char* echo_channel = "vexloraBenchEcho";
// 1000 calls of each side per iteration, in batches of 100 that alternate, so that both sides see the
// same machine even when other work comes and goes; 100 calls take tens of milliseconds, long against
// the 1 ms steps of the page's clock.
constexpr int batch_calls = 100;
constexpr int rounds_per_iteration = 10;

scenario::ScenarioShell* g_shell = nullptr;  // set once in main
std::string g_invoke_key;                    // this run's key, for the floor's message of the same size
std::string g_echo_reply;                    // what the floor's handler answers
bool g_floor_first = false;                  // which side starts the next iteration

bool bench_handler(shell::CommandCall call) {
  if (call.name == round_trip_command) {
    call.responder.resolve("null");
    return true;
  }
  return handle_invoke(std::move(call));
}

gboolean on_echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  shell::gtk::GObjectPtr<JSCValue> answer{jsc_value_new_string(jsc_value_get_context(value), g_echo_reply.c_str())};
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

// The page's part of one iteration: `rounds` rounds of one batch of `batch_calls` sequential awaits on each
// side, the side that goes first alternating from round to round; it returns each side's total milliseconds.
std::string round_body(const std::string& invoke_key, int rounds, bool floor_first) {
  const std::string request = json{{"key", std::string(invoke_key.size(), '0')},
                                   {"kind", "invoke"},
                                   {"cmd", round_trip_command},
                                   {"args", json::object()}}
                                  .dump();
  return "const invoke = window.__VEXLORA_BRIDGE__.invoke;\n"
         "const channel = window.webkit.messageHandlers." + std::string(echo_channel) + ";\n"
         "const message = " + json(request).dump() + ";\n"
         "const project = async () => {\n"
         "  const t0 = performance.now();\n"
         "  for (let i = 0; i < " + std::to_string(batch_calls) + "; ++i) await invoke('" + round_trip_command +
         "', {});\n"
         "  return performance.now() - t0;\n"
         "};\n"
         "const floor = async () => {\n"
         "  const t0 = performance.now();\n"
         "  for (let i = 0; i < " + std::to_string(batch_calls) + "; ++i) await channel.postMessage(message);\n"
         "  return performance.now() - t0;\n"
         "};\n"
         "const total = { project: 0, floor: 0 };\n"
         "let floorFirst = " + (floor_first ? "true" : "false") + ";\n"
         "for (let r = 0; r < " + std::to_string(rounds) + "; ++r, floorFirst = !floorFirst) {\n"
         "  if (floorFirst) { total.floor += await floor(); total.project += await project(); }\n"
         "  else { total.project += await project(); total.floor += await floor(); }\n"
         "}\n"
         "return total;";
}

struct Totals {
  double project_ms = 0;
  double floor_ms = 0;
};

// Runs the rounds in the page: the totals as the page measured them.
std::expected<Totals, std::string> run_round(int rounds) {
  auto totals = g_shell->eval(round_body(g_invoke_key, rounds, std::exchange(g_floor_first, !g_floor_first)));
  if (!totals) return std::unexpected(totals.error());
  if (!totals->is_object() || !(*totals)["project"].is_number() || !(*totals)["floor"].is_number())
    return std::unexpected("the round returned " + totals->dump());
  return Totals{(*totals)["project"].get<double>(), (*totals)["floor"].get<double>()};
}

void bench_pair(benchmark::State& state) {
  Totals sum;
  for (auto _ : state) {
    auto round = run_round(rounds_per_iteration);
    if (!round) {
      state.SkipWithError(round.error().c_str());
      return;
    }
    sum.project_ms += round->project_ms;
    sum.floor_ms += round->floor_ms;
  }
  const double calls = static_cast<double>(state.iterations()) * rounds_per_iteration * batch_calls;
  state.counters["project"] = sum.project_ms * 1000.0 / calls;
  state.counters["floor"] = sum.floor_ms * 1000.0 / calls;
  state.counters["ratio"] = sum.project_ms / sum.floor_ms;
  state.counters["target"] = 1.25;
  state.SetLabel("us");
}

// The page's start-up calls are answered, the bridge's command is there and both channels reply as
// expected.
std::expected<void, std::string> check_page(scenario::ScenarioShell& shell) {
  if (!shell.wait_until("return document.querySelectorAll('#stats-grid .stat-card').length > 0;"))
    return std::unexpected(std::string("the page did not show its statistics"));
  auto project = shell.eval(std::string("return await window.__VEXLORA_BRIDGE__.invoke('") + round_trip_command +
                            "', {});");
  if (!project || !project->is_null())
    return std::unexpected("the round-trip command answered " + (project ? project->dump() : project.error()));
  auto floor = shell.eval("return await window.webkit.messageHandlers." + std::string(echo_channel) +
                          ".postMessage('x');");
  if (!floor || *floor != json(g_echo_reply))
    return std::unexpected("the echo channel answered " + (floor ? floor->dump() : floor.error()));
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_bridge [benchmark flags] BANK\n");
    return 2;
  }
  const std::string bank = std::filesystem::absolute(argv[1]).string();
  if (!std::filesystem::is_regular_file(bank)) {
    std::fprintf(stderr, "%s: no such bank\n", bank.c_str());
    return 2;
  }
  if (auto started = scenario::start_gtk_on_private_display(argc, argv); !started) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    return 1;
  }
  // The harness's bank path, pointed at the bank itself.
  if (::symlink(bank.c_str(), test::use_temp_bank_path().c_str()) != 0) {
    std::perror("symlink");
    return 1;
  }

  auto shell = std::make_unique<scenario::ScenarioShell>(scenario::ShellOptions{.command_handler = bench_handler});
  if (!shell->ready()) {
    std::fprintf(stderr, "the shell did not start: %s\n", shell->failure().c_str());
    return 1;
  }
  WebKitUserContentManager* ucm = shell->app().user_content.get();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, echo_channel, nullptr);
  g_signal_connect(ucm, (std::string("script-message-with-reply-received::") + echo_channel).c_str(),
                   G_CALLBACK(on_echo), nullptr);
  g_shell = shell.get();
  g_invoke_key = shell->app().builder.invoke_key;
  g_echo_reply = shell::reply_envelope(shell::Reply{true, "null"});
  if (auto checked = check_page(*shell); !checked) {
    std::fprintf(stderr, "%s\n", checked.error().c_str());
    return 1;
  }
  // One untimed round, so that the page's code is compiled before anything is timed.
  if (auto warm = run_round(2); !warm) {
    std::fprintf(stderr, "a round failed: %s\n", warm.error().c_str());
    return 1;
  }

  benchmark::RegisterBenchmark("bridge_round_trip/pair", bench_pair)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::AddCustomContext("bridge_calls_per_iteration", std::to_string(rounds_per_iteration * batch_calls));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_shell = nullptr;
  shell.reset();
  return 0;
}
