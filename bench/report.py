#!/usr/bin/env python3
"""Prints one table from Google Benchmark JSON files (and compare-script JSON).

A benchmark that compares itself with a reference reports the counters
"ours" and "reference" (same unit) and optionally "goal" (the ratio to meet,
ours/reference; "goal_min" for figures where higher is better). Other
benchmarks are listed with their own time per iteration."""
import json
import sys


def rows(path):
    with open(path) as f:
        data = json.load(f)
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        name = b["name"]
        label = b.get("label", "")
        if "ours" in b and "reference" in b:
            ours, ref = b["ours"], b["reference"]
            ratio = ours / ref if ref else float("nan")
            goal = ""
            ok = ""
            if "goal" in b:
                goal = f"<= {b['goal']:g}"
                ok = "ok" if ratio <= b["goal"] else "MISSED"
            elif "goal_min" in b:
                goal = f">= {b['goal_min']:g}"
                ok = "ok" if ratio >= b["goal_min"] else "MISSED"
            yield name, f"{ours:.4g}", f"{ref:.4g}", f"{ratio:.3f}", goal, ok, label
        else:
            t = b.get("real_time", 0)
            unit = b.get("time_unit", "ns")
            extra = ", ".join(f"{k}={v:.4g}" for k, v in b.items()
                              if isinstance(v, (int, float)) and k not in (
                                  "real_time", "cpu_time", "iterations", "repetitions", "repetition_index",
                                  "threads", "family_index", "per_family_instance_index"))
            yield name, f"{t:.4g} {unit}", "", "", "", "", (label + " " + extra).strip()


def main(paths):
    table = [("benchmark", "ours", "reference", "ratio", "goal", "", "note")]
    for p in paths:
        table.extend(rows(p))
    widths = [max(len(r[i]) for r in table) for i in range(len(table[0]))]
    for r in table:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())


if __name__ == "__main__":
    main(sys.argv[1:])
