#!/usr/bin/env python3
"""Runs the benchmark binaries and prints one line per figure: the project's value, the floor's value and
their ratio, measured side by side in the same run.

Each binary is a Google Benchmark program that takes the bank as its one argument. A figure is a
benchmark named "<figure>/pair" that reports the counters "project", "floor" and "ratio" and names their
unit in its label; a counter "target" gives the figure's own limit for the ratio (1.10 without it). The
binaries' other benchmarks are only run by --quick.

    run_bench.py --bank BANK BINARY...           the full run: interleaved repetitions, medians
    run_bench.py --quick --bank BANK BINARY...   every benchmark a few iterations, to show that all runs
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

TARGET = 1.10


def run_binary(binary, bank, args):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "result.json")
        command = [binary, bank, f"--benchmark_out={out}", "--benchmark_out_format=json"]
        if args.quick:
            command += ["--benchmark_min_time=0.0005", "--benchmark_repetitions=1"]
        else:
            command += [
                "--benchmark_filter=/pair(/|$)",
                f"--benchmark_min_time={args.min_time}",
                f"--benchmark_repetitions={args.repetitions}",
                "--benchmark_enable_random_interleaving=true",
                "--benchmark_report_aggregates_only=true",
            ]
        proc = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if proc.returncode != 0 or not os.path.exists(out):
            sys.stdout.write(proc.stdout)
            sys.exit(f"{os.path.basename(binary)} failed with exit status {proc.returncode}")
        with open(out, encoding="utf-8") as f:
            return json.load(f)


def figures_of(result):
    """(figure, project, floor, ratio, unit, target) in registration order: the medians of a full run, the
    single runs of a quick one."""
    rows = []
    for b in sorted(result["benchmarks"], key=lambda b: b.get("family_index", 0)):
        if b.get("error_occurred"):
            sys.exit(f"{b['run_name']}: {b.get('error_message', 'error')}")
        # A fixed iteration count adds its own part to the name: "startup/pair/iterations:1".
        parts = b["run_name"].split("/")
        if "pair" not in parts[1:]:
            continue
        figure = "/".join(parts[: parts.index("pair", 1)])
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        missing = [c for c in ("project", "floor", "ratio") if c not in b]
        if missing:
            sys.exit(f"{figure}: the pair reports no {', '.join(missing)}")
        rows.append((figure, b["project"], b["floor"], b["ratio"], b.get("label", ""), b.get("target", TARGET)))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bank", required=True)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--repetitions", type=int, default=20)
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds per repetition")
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()

    rows = []
    context = None
    for binary in args.binaries:
        result = run_binary(binary, args.bank, args)
        context = context or result["context"]
        rows += figures_of(result)
    if not rows:
        sys.exit("no figures measured")

    if args.quick:
        print("quick run (a few iterations each): the figures show that the benchmarks work, nothing more")
    else:
        print(f"medians of {args.repetitions} interleaved repetitions (commands: {args.min_time:g} s each, call "
              f"by call; bridge: alternating batches; start-up and memory: one start of each side), project and "
              f"floor side by side; {context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, "
              f"SQLite {context.get('sqlite', '?')}")
    width = max(len("figure"), *(len(r[0]) for r in rows))
    print(f"{'figure':<{width}}  {'project':>13}  {'floor':>13}  {'ratio':>6}")
    over = []
    for figure, project, floor, ratio, unit, target in rows:
        mark = ""
        if ratio > target and not args.quick:
            mark = f"  over target ({target:.2f})"
            over.append(figure)
        print(f"{figure:<{width}}  {project:>9.1f} {unit:<3}  {floor:>9.1f} {unit:<3}  {ratio:>6.3f}{mark}")
    if not args.quick:
        limits = {}
        for figure, *_, target in rows:
            limits.setdefault(target, []).append(figure)
        usual = max(limits, key=lambda t: len(limits[t]))
        others = "; ".join(f"{', '.join(figs)} <= {t:.2f}" for t, figs in limits.items() if t != usual)
        verdict = f"over it: {', '.join(over)}" if over else "met"
        print(f"target: ratio <= {usual:.2f}" + (f" ({others})" if others else "") + f"; {verdict}")


if __name__ == "__main__":
    main()
