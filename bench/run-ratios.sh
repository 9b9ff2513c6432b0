#!/usr/bin/env bash
# Runs the benchmark programs of a Release build folder (each that has a benchmark the options select) and prints, for each pair of our code and
# its anchor, both medians, the pair's ratio (the median of its processes' ratios) and target, and
# the ratio in each process.
#   bench/run-ratios.sh [BUILD_DIR] [benchmark options...]
# BUILD_DIR defaults to build/ at the checkout's root; further options (e.g. --benchmark_filter=...)
# go to every program.
#
# Pairs: two benchmarks BM_<Pair>_Ours and BM_<Pair>_Anchor, optionally with the same suffix
# (BM_Find_Ours/1000 pairs with BM_Find_Anchor/1000). Each program runs in five processes, and in
# each process each side runs three repetitions of at least 0.17 s, fifteen a side in all. Within a
# process the repetitions of its benchmarks run interleaved in random order, so that a slow spell
# of the machine falls on both sides of a pair rather than on all repetitions of one side: the
# bench cores share the host's cores with the rest of the machine, and their speed moves in spells
# of seconds. A pair also moves with the process it runs in: where the heap and the stack put each
# side's data, and what that does to the caches (a copy whose destination lies a few bytes past its
# source modulo the page size; a record split over two lines), and how fast the process's threads
# and the driver's run, differ from one process to the next: some pairs read 1.0 in one process
# and 1.6 in the next on the same binary, and the material frame took 3.1 ms a side in one process
# and 4.5 ms in the next. So a process is the unit of comparison: its ratio is its ours median over
# its anchor median, both measured under the same placement and the same spells, and the pair's
# ratio is the median of the five processes' ratios, which two processes set apart cannot move.
# (Pooling the repetitions of all processes into one median a side compared a side's fast process
# with the other side's slow one.) The ours and anchor columns show each side's median over all
# fifteen repetitions. The processes run in five rounds over all programs, so that one long spell
# of the machine does not fall on all five of a program's. A program whose source fixes a
# benchmark's iteration count (a repetition as long as that count takes, however short the
# repetitions are asked to be) runs one repetition a process, five in all, which would otherwise
# cost three times as long.
# A program whose benchmarks build on state that the
# ones before them left (one scene set up in turn for each pair) says so with the line
#   // run-ratios: in-order
# in its source, and its repetitions run in the order of its benchmarks.
# A benchmark one of whose repetitions failed (SkipWithError) reads "error", with the message, and
# the script exits 1: a median of the repetitions that passed would hide the failed one.
# A target is a comment line in a source of bench/:
#   // ratio-target: <Pair> <= 1.5                  time ratio, lower is better
#   // ratio-target: <Pair> >= 0.5                  throughput ratio (bytes_per_second, else
#                                                   items_per_second), higher is better
#   // ratio-target: <Pair> <= 1.0 counter=<name>   ratio of that counter
# A target for <Pair> covers every suffix; one for <Pair>/<suffix> covers that one only.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="$root/build"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build="$1"
  shift
fi
if [ ! -d "$build/bench" ]; then
  echo "run-ratios: no benchmark programs in $build/bench (build the Release tree with Tools/build.sh first)" >&2
  exit 2
fi
buildType="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
if [ "$buildType" != "Release" ]; then
  echo "run-ratios: warning: $build is a '${buildType:-unknown}' build; the figures are meant for Release" >&2
fi

results="$(mktemp -d "${TMPDIR:-/tmp}/run-ratios.XXXXXX")"
trap 'rm -rf "$results"' EXIT
loadBefore="$(uptime)"
failed=0
readonly processes=5
# A program none of whose benchmarks the options select is left out of the rounds: with a filter,
# most programs would otherwise start five processes that run nothing. A program that cannot list
# its benchmarks stays in, so that its failure shows in the rounds.
programs=()
for program in "$build"/bench/*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  if listed="$("$program" --benchmark_list_tests=true "$@" 2>/dev/null)" && ! grep -q '^BM_' <<< "$listed"; then
    continue
  fi
  programs+=("$program")
done
for round in $(seq 1 $processes); do
  for program in "${programs[@]}"; do
    name="$(basename "$program")"
    order=--benchmark_enable_random_interleaving=true
    if grep -qs '^// run-ratios: in-order$' "$here/$name.cpp"; then
      order=--benchmark_enable_random_interleaving=false
    fi
    repetitions=(--benchmark_repetitions=3 --benchmark_min_time=0.17)
    if grep -qs -- '->Iterations(' "$here/$name.cpp"; then
      repetitions=(--benchmark_repetitions=1)
    fi
    # The engine logs to stdout too, so the figures are taken from the output file.
    if ! "$program" "${repetitions[@]}" "$order" --benchmark_display_aggregates_only=true --benchmark_format=json \
        --benchmark_out="$results/$name.$round.json" --benchmark_out_format=json "$@" > "$results/$name.$round.log" 2>&1; then
      echo "run-ratios: $name failed (process $round); the end of its output:" >&2
      tail -n 20 "$results/$name.$round.log" >&2
      failed=1
    fi
  done
done

filtered=0
for option in "$@"; do
  case "$option" in --benchmark_filter=*) filtered=1 ;; esac
done

python3 - "$here" "$results" "$filtered" <<'PYTHON' || failed=1
import glob, json, math, os, re, sys

sources, results, filtered = sys.argv[1], sys.argv[2], sys.argv[3] == "1"

TARGET = re.compile(r"^\s*//\s*ratio-target:\s*(\S+)\s*(<=|>=)\s*([0-9.eE+-]+)\s*(?:counter=(\S+))?\s*$")
targets = {}
problems = []
for path in sorted(glob.glob(os.path.join(sources, "*.cpp")) + glob.glob(os.path.join(sources, "*.h"))):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if "ratio-target:" not in line:
                continue
            m = TARGET.match(line)
            if not m:
                problems.append("%s:%d: unreadable ratio-target line" % (os.path.basename(path), number))
                continue
            targets[m.group(1)] = (m.group(2), float(m.group(3)), m.group(4))

NS_PER = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
PAIR = re.compile(r"^BM_(.+)_(Ours|Anchor)((?:/.*)?)$")
# Every repetition of every process, by benchmark; the compared values are their medians.
repetitions = {}
failures = {}
for path in sorted(glob.glob(os.path.join(results, "*.json"))):
    # A program none of whose benchmarks the filter selects writes an empty report.
    if filtered and os.path.getsize(path) == 0:
        continue
    try:
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
    except (OSError, ValueError) as error:
        problems.append("%s: unreadable report (%s)" % (os.path.basename(path), error))
        continue
    # A repetition that failed (SkipWithError) makes the pair read "error" rather than a figure
    # taken from the repetitions that happened to pass.
    process = os.path.basename(path).rsplit(".", 2)[1]
    for b in report.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            failures.setdefault(name, b.get("error_message", "failed"))
            continue
        b["process"] = process
        repetitions.setdefault(name, []).append(b)

def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2.0

# A record holding the median of each figure over the runs, the real time in nanoseconds.
def summary(runs):
    record = {"real_time": median(r["real_time"] * NS_PER[r.get("time_unit", "ns")] for r in runs), "time_unit": "ns"}
    for key in set().union(*runs):
        values = [r[key] for r in runs if isinstance(r.get(key), (int, float)) and not isinstance(r.get(key), bool)]
        if key not in record and len(values) == len(runs):
            record[key] = median(values)
    return record

# Over all repetitions (the table's side columns), and each process's own (the ratios).
medians = {}
process_medians = {}
for name, runs in repetitions.items():
    medians[name] = summary(runs)
    for process in sorted(set(r["process"] for r in runs)):
        process_medians.setdefault(process, {})[name] = summary([r for r in runs if r["process"] == process])
for name, message in failures.items():
    medians[name] = {"error_occurred": True, "error_message": message}
    problems.append("%s: a repetition failed: %s" % (name, message))

pairs = {}
side_names = {}
for name, b in medians.items():
    m = PAIR.match(name)
    if m:
        pairs.setdefault(m.group(1) + m.group(3), {})[m.group(2)] = b
        side_names[(m.group(1) + m.group(3), m.group(2))] = name

def ours_name(key):
    return side_names.get((key, "Ours"))

def anchor_name(key):
    return side_names.get((key, "Anchor"))

def target_of(key):
    if key in targets:
        return key, targets[key]
    base = key.split("/", 1)[0]
    if base in targets:
        return base, targets[base]
    return None, None

def human(value, unit):
    for scale, prefix in ((1e9, "G"), (1e6, "M"), (1e3, "k")):
        if abs(value) >= scale:
            return "%.3g %s%s" % (value / scale, prefix, unit)
    return "%.3g %s" % (value, unit) if unit else "%.3g" % value

def time_text(ns):
    for scale, unit in ((1e9, "s"), (1e6, "ms"), (1e3, "us")):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns

def measure(b, kind, counter):
    """The compared value of one benchmark and its text."""
    if b.get("error_occurred"):
        return None, "error"
    if kind == "time":
        ns = b["real_time"] * NS_PER[b.get("time_unit", "ns")]
        return ns, time_text(ns)
    value = b.get(counter)
    if value is None:
        return None, "no " + counter
    unit = "B/s" if counter == "bytes_per_second" else ("/s" if counter == "items_per_second" else "")
    return float(value), human(float(value), unit)

rows = []
used = set()
for key in sorted(pairs):
    pair = pairs[key]
    label, target = target_of(key)
    if label:
        used.add(label)
    ours, anchor = pair.get("Ours"), pair.get("Anchor")
    if ours is None or anchor is None:
        rows.append((key, "-" if ours is None else "present", "-" if anchor is None else "present", "-", "-", "unpaired", ""))
        continue
    kind, counter = "time", None
    if target and target[2]:
        kind, counter = "counter", target[2]
    elif target and target[0] == ">=":
        counter = "bytes_per_second" if "bytes_per_second" in ours and "bytes_per_second" in anchor else "items_per_second"
        kind = "counter"
    o, otext = measure(ours, kind, counter)
    a, atext = measure(anchor, kind, counter)
    # Each process's own ratio, both sides from its repetitions; the pair's is their median.
    spread, ratios = [], []
    for process in sorted(process_medians):
        po, pa = process_medians[process].get(ours_name(key)), process_medians[process].get(anchor_name(key))
        po, pa = (measure(po, kind, counter)[0] if po else None), (measure(pa, kind, counter)[0] if pa else None)
        if po is not None and pa:
            ratios.append(po / pa)
            spread.append("%.3g" % (po / pa))
        else:
            spread.append("-")
    if o is None or a is None or not ratios:
        ratio, rtext = None, "-"
    else:
        ratio = median(ratios)
        rtext = "%.3g" % ratio
    if target is None:
        ttext, status = "-", "-"
    else:
        ttext = "%s %g" % (target[0], target[1]) + (" (%s)" % counter if counter else "")
        if ratio is None:
            status = "short"
        elif target[0] == "<=":
            status = "ok" if ratio <= target[1] else "short"
        else:
            status = "ok" if ratio >= target[1] else "short"
    rows.append((key, otext, atext, rtext, ttext, status, " ".join(spread)))

if not filtered:
    for label in sorted(set(targets) - used):
        rows.append((label, "-", "-", "-", "%s %g" % targets[label][:2], "missing", ""))

header = ("pair", "ours", "anchor", "ratio", "target", "status", "by process")
widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
for row in [header] + rows:
    print("  ".join(str(cell).ljust(widths[i]) for i, cell in enumerate(row)).rstrip())
for problem in problems:
    print("run-ratios: " + problem, file=sys.stderr)
sys.exit(1 if problems or any(r[5] in ("unpaired", "missing") for r in rows) else 0)
PYTHON

echo "load before: $loadBefore"
echo "load after:  $(uptime)"
exit $failed
