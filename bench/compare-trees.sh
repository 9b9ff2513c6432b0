#!/usr/bin/env bash
# Runs the same benchmarks of two Release build folders (an older checkout's and this one's) in
# turns, old, new, old, new, ..., so that a change of the machine's load falls on both trees alike,
# and prints for every benchmark its median real time in each tree (the median of the rounds'
# medians), and for every pair BM_<Pair>_Ours / BM_<Pair>_Anchor both trees' ratios of real time.
#   bench/compare-trees.sh OLD_BUILD NEW_BUILD [--rounds N] [--program NAME]... [--keep DIR]
#                          [benchmark options...]
# N defaults to 2. Each program present in both folders (or each one named with --program) runs
# with five repetitions a round; further options (e.g. --benchmark_filter=...)
# go to every program. The
# rows also list every round's median, to show the spread. --keep DIR keeps the JSON reports
# there (DIR/<old|new>-<round>/<program>.json).
#
# Take the benchmark lock and pin the cores around the whole call; one call holds the lock for
# all its rounds, so keep the filter narrow:
#   flock /tmp/zelko-bench.lock taskset -c 14 bash bench/compare-trees.sh ../old/build build \
#       --program ValueTypeBenchmarks --benchmark_filter='Vector3(Cross|Scale)_'
# Ratios here are time ratios even for pairs whose target is a throughput (>=): there the
# throughput ratio is the inverse when both sides handle the same bytes per iteration.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: compare-trees.sh OLD_BUILD NEW_BUILD [--rounds N] [--keep DIR] [benchmark options...]" >&2
  exit 2
fi
old="$1"
new="$2"
shift 2
rounds=2
keep=""
chosen=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    --program) chosen+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
case "$rounds" in ''|*[!0-9]*|0) echo "compare-trees: --rounds needs a positive whole number" >&2; exit 2 ;; esac
for build in "$old" "$new"; do
  if [ ! -d "$build/bench" ]; then
    echo "compare-trees: no benchmark programs in $build/bench" >&2
    exit 2
  fi
done

if [ -n "$keep" ]; then
  mkdir -p "$keep"
  results="$keep"
else
  results="$(mktemp -d "${TMPDIR:-/tmp}/compare-trees.XXXXXX")"
  trap 'rm -rf "$results"' EXIT
fi

programs=()
if [ ${#chosen[@]} -gt 0 ]; then
  for name in "${chosen[@]}"; do
    if [ ! -x "$old/bench/$name" ] || [ ! -x "$new/bench/$name" ]; then
      echo "compare-trees: $name is not built in both folders" >&2
      exit 2
    fi
    programs+=("$name")
  done
else
  for program in "$new"/bench/*; do
    name="$(basename "$program")"
    [ -f "$program" ] && [ -x "$program" ] && [ -x "$old/bench/$name" ] && programs+=("$name")
  done
fi
if [ ${#programs[@]} -eq 0 ]; then
  echo "compare-trees: the two folders have no benchmark program in common" >&2
  exit 2
fi

loadBefore="$(uptime)"
failed=0
for round in $(seq 1 "$rounds"); do
  for program in "${programs[@]}"; do
    for side in old new; do
      build="$old"
      [ "$side" = new ] && build="$new"
      out="$results/$side-$round"
      mkdir -p "$out"
      # The engine logs to stdout too, so the figures are taken from the output file.
      if ! "$build/bench/$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
          --benchmark_format=json --benchmark_out="$out/$program.json" --benchmark_out_format=json "$@" \
          > "$out/$program.log" 2>&1; then
        echo "compare-trees: $side $program failed; the end of its output:" >&2
        tail -n 20 "$out/$program.log" >&2
        failed=1
      fi
    done
  done
done

python3 - "$results" "$rounds" <<'PYTHON' || failed=1
import glob, json, os, re, statistics, sys

results, rounds = sys.argv[1], int(sys.argv[2])
NS_PER = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
PAIR = re.compile(r"^BM_(.+)_(Ours|Anchor)((?:/.*)?)$")

# times[side][name] = the median real time (ns) of each round
times = {"old": {}, "new": {}}
for side in times:
    for round in range(1, rounds + 1):
        for path in sorted(glob.glob(os.path.join(results, "%s-%d" % (side, round), "*.json"))):
            # A program none of whose benchmarks the filter selects writes an empty report.
            if os.path.getsize(path) == 0:
                continue
            try:
                with open(path, encoding="utf-8") as f:
                    report = json.load(f)
            except (OSError, ValueError) as error:
                print("compare-trees: %s: unreadable report (%s)" % (path, error), file=sys.stderr)
                continue
            for b in report.get("benchmarks", []):
                if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                    continue
                if b.get("error_occurred"):
                    continue
                ns = b["real_time"] * NS_PER[b.get("time_unit", "ns")]
                times[side].setdefault(b.get("run_name", b["name"]), []).append(ns)

def time_text(ns):
    for scale, unit in ((1e9, "s"), (1e6, "ms"), (1e3, "us")):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns

def cell(values):
    if not values:
        return "-"
    return "%s (%s)" % (time_text(statistics.median(values)), " ".join(time_text(v) for v in values))

names = sorted(set(times["old"]) | set(times["new"]))
rows = [(n, cell(times["old"].get(n, [])), cell(times["new"].get(n, []))) for n in names]
header = ("benchmark", "old: median (rounds)", "new: median (rounds)")

def ratio_cell(side, ours, anchor):
    o, a = times[side].get(ours, []), times[side].get(anchor, [])
    if not o or not a:
        return "-"
    each = [x / y for x, y in zip(o, a) if y > 0]
    return "%.3g (%s)" % (statistics.median(o) / statistics.median(a), " ".join("%.3g" % r for r in each))

pairs = []
for n in names:
    m = PAIR.match(n)
    if m and m.group(2) == "Ours":
        anchor = "BM_%s_Anchor%s" % (m.group(1), m.group(3))
        pairs.append((m.group(1) + m.group(3), ratio_cell("old", n, anchor), ratio_cell("new", n, anchor)))
pair_header = ("pair", "old ratio (rounds)", "new ratio (rounds)")

def table(head, body):
    widths = [max(len(r[i]) for r in body + [head]) for i in range(len(head))]
    for row in [head] + body:
        print("  ".join(c.ljust(widths[i]) for i, c in enumerate(row)).rstrip())

table(header, rows)
if pairs:
    print()
    table(pair_header, pairs)
PYTHON

echo "load before: $loadBefore"
echo "load after:  $(uptime)"
exit $failed
