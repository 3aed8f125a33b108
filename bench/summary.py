#!/usr/bin/env python3
"""Min and median of each benchmark over its repetitions, from Google Benchmark's JSON on stdin
(--benchmark_format=json --benchmark_repetitions=N), with its counters' medians.

    taskset -c 3 build/bench/maps_bench --benchmark_format=json ... | bench/summary.py
"""
import json
import statistics
import sys

text = sys.stdin.read()
# Whatever a benchmark printed before the report (a tool's output) is passed over.
runs = {}
for b in json.loads(text[text.index("{\n"):])["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    runs.setdefault(b["run_name"], []).append(b)
for name, rs in runs.items():
    unit = rs[0].get("time_unit", "ns")
    times = [r["real_time"] for r in rs]
    extra = []
    for key in rs[0]:
        if key in ("bytes_per_second", "cpu_percent", "process_cpu_ms", "items_per_second"):
            values = [r[key] for r in rs]
            shown = statistics.median(values)
            extra.append(f"{key} median {shown / 1e6:.1f}M" if key == "bytes_per_second" else f"{key} median {shown:.2f}")
    print(f"{name:55} min {min(times):9.3f} median {statistics.median(times):9.3f} {unit}  {'  '.join(extra)}")
