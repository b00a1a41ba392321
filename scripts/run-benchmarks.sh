#!/usr/bin/env bash
# Runs every benchmark executable in the build folder, one after another,
# then prints one table of every figure with its ratio to the baseline that
# the same run measured, and writes that table to <build>/bench-report.json.
set -euo pipefail
build="${1:-build}"
out="$build/bench-json"
mkdir -p "$out"
rm -f "$out"/*.json
status=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  name="$(basename "$b")"
  echo "== $name"
  "$b" --benchmark_out="$out/$name.json" --benchmark_out_format=json || status=1
done

python3 - "$out" "$build/bench-report.json" <<'PY' || status=1
import json, os, re, sys

src, report_path = sys.argv[1], sys.argv[2]

def base_name(run):
    # "BM_X/10000/0/iterations:1/manual_time" -> "BM_X/10000/0"
    return re.sub(r"/(iterations:\d+|manual_time|real_time|min_time:[\d.]+)", "", run)

# In-run baselines: for each benchmark file, (pattern, baseline) pairs; the
# baseline is a name template filled from the pattern's groups, or
# "counter:<name>" for a baseline measured inside the same benchmark.
RULES = {
    "bench_books": [(r"BM_CreateVoucher(/.*)", ["BM_RawOneTransaction{0}", "BM_RawTransactionPerVoucher{0}"]),
                    (r"BM_RawTransactionPerVoucher(/.*)", ["BM_RawOneTransaction{0}"])],
    "bench_reports": [(r"BM_(?!Baseline)\w+(/\d+)", ["BM_Baseline{0}"])],
    "bench_gst": [(r"BM_Gstr\w+", ["BM_VoucherListWindow"])],
    "bench_http": [(r"BM_HttpRoundTrip(/\d+)", ["BM_InProcess{0}"])],
    "bench_tally": [(r"BM_ImportDocument", ["BM_RawCreateVoucher/2000"])],
    "bench_load": [(r"BM_MixedLoad", ["counter:baseline_requests_per_s"])],
    "bench_year_end_backup": [(r"BM_Restore(/\d+)", ["BM_Export{0}"])],
    "bench_models_json": [(r"BM_ReadVoucher(/\d+)", ["BM_WriteVoucher{0}"])],
}
RATES = ("requests_per_s", "vouchers_per_s")
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

rows = []
for file in sorted(os.listdir(src)):
    if not file.endswith(".json"):
        continue
    exe = file[:-5]
    try:
        with open(os.path.join(src, file)) as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        rows.append({"benchmark": exe, "name": "(no output)", "error": str(e)})
        continue
    entries = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        entries[base_name(b["name"])] = b
    for name, b in entries.items():
        row = {"benchmark": exe, "name": name + (" " + b["label"] if b.get("label") else "")}
        if b.get("error_occurred"):
            row["error"] = b.get("error_message", "error")
        ms = b.get("real_time", 0) * TO_MS.get(b.get("time_unit", "ns"), 1e-6)
        row["ms"] = ms
        rate = next((k for k in RATES if k in b), None)
        if rate:
            row["rate"], row["rate_unit"] = b[rate], rate
        for extra in ("p99_us", "errors", "lost", "rss_growth_kb"):
            if extra in b:
                row[extra] = b[extra]
        for pattern, candidates in RULES.get(exe, []):
            m = re.fullmatch(pattern, name)
            if not m:
                continue
            for cand in candidates:
                if cand.startswith("counter:"):
                    key = cand[len("counter:"):]
                    if key in b and rate and b[rate] > 0:
                        row["baseline"] = key
                        row["ratio"] = b[key] / b[rate]
                        break
                    continue
                other = entries.get(cand.format(*m.groups()))
                if not other:
                    continue
                row["baseline"] = cand.format(*m.groups())
                if rate and rate in other and b[rate] > 0:
                    row["ratio"] = other[rate] / b[rate]
                else:
                    oms = other.get("real_time", 0) * TO_MS.get(other.get("time_unit", "ns"), 1e-6)
                    if oms > 0:
                        row["ratio"] = ms / oms
                break
            break
        rows.append(row)

def fmt_ms(ms):
    if ms >= 1000: return "%.2f s" % (ms / 1000)
    if ms >= 1: return "%.2f ms" % ms
    if ms >= 0.001: return "%.1f us" % (ms * 1000)
    return "%.0f ns" % (ms * 1e6)

print()
print("Benchmark report (ratio: time per unit of work against the in-run baseline; 1.00 = as fast)")
head = "%-22s %-52s %12s %16s %8s  %s" % ("executable", "benchmark", "time", "rate", "ratio", "baseline")
print(head)
print("-" * len(head))
for r in rows:
    if "error" in r and "ms" not in r:
        print("%-22s %-52s ERROR %s" % (r["benchmark"], r["name"], r["error"]))
        continue
    rate = ("%.0f/s" % r["rate"]) if "rate" in r else ""
    ratio = ("%.2f" % r["ratio"]) if "ratio" in r else "-"
    extra = ""
    if "p99_us" in r: extra += " p99 %.0f us" % r["p99_us"]
    if "errors" in r: extra += " errors %d lost %d rss +%d KiB" % (r["errors"], r.get("lost", 0), r.get("rss_growth_kb", 0))
    if "error" in r: extra += " ERROR " + r["error"]
    print("%-22s %-52s %12s %16s %8s  %s%s" % (r["benchmark"], r["name"][:52], fmt_ms(r["ms"]), rate, ratio,
                                              r.get("baseline", ""), extra))
with open(report_path, "w") as f:
    json.dump({"benchmarks": rows}, f, indent=2)
print("\nWritten to " + report_path)
PY
exit $status
