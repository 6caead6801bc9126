#!/usr/bin/env python3
"""Prints Google Benchmark results as a table: min, median and max of the
repetitions, each benchmark beside its floor (the benchmark of the same name
ending in "_floor") and the ratio of the medians.

    build/bin/calvenor_bench --benchmark_repetitions=5 --benchmark_format=json \\
        --benchmark_out=run.json --benchmark_filter=dashboard
    python3 bench/support/bench_table.py run.json [more.json ...]
"""
import json
import re
import statistics
import sys

SCALE = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def key(name):
    """The benchmark's name without its run options, and with "_floor"
    taken out of the function name: a benchmark and its floor share it."""
    name = re.sub(r"/(iterations|repeats|manual_time|real_time)(:\d+)?", "", name)
    function, _, args = name.partition("/")
    floor = function.endswith("_floor")
    return function.removesuffix("_floor") + ("/" + args if args else ""), floor


def ms(value):
    return f"{value:9.2f}" if value >= 1 else f"{value:9.4f}"


def main(paths):
    runs = {}
    order = []
    for path in paths:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                    continue
                name = b["run_name"]
                if name not in runs:
                    order.append(name)
                runs.setdefault(name, []).append(b["real_time"] * SCALE[b["time_unit"]])
    floors = {key(n)[0]: n for n in order if key(n)[1]}
    print(f"{'benchmark':66} {'min':>9} {'median':>9} {'max':>9} {'floor':>9} {'ratio':>6}")
    for name in order:
        base, is_floor = key(name)
        if is_floor and any(key(n) == (base, False) for n in order):
            continue  # printed beside its benchmark
        times = runs[name]
        line = f"{name:66} {ms(min(times))} {ms(statistics.median(times))} {ms(max(times))}"
        floor = floors.get(base) if not is_floor else None
        if floor:
            floor_median = statistics.median(runs[floor])
            line += f" {ms(floor_median)} {statistics.median(times) / floor_median:6.2f}"
        print(line)
    print("times in ms, over", max(len(t) for t in runs.values()), "repetitions")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
