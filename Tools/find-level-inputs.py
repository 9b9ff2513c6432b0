#!/usr/bin/env python3
"""Finds, for each level named, a recorded tilt that wins it, and writes it as
Assets/Content/Inputs/Level-<w>-<l>.win.events (an input for "-scene Level-<w>-<l>").

Re-run it when a level, a prop or the physics changes so that a recorded input no longer wins:
  python3 Tools/find-level-inputs.py [--jobs 4] [--force] Level-1-6 Level-2-7 ...
(no level named: every level of Assets/Content/Scenes.list). It plays the Release player of
build/ (bash Tools/build.sh --target ZelkoPlayer ZelkoData first) headless with the content
runs' random seed. A level's kept input that still wins is left as it is unless --force is given.

The search goes goal by goal: from the frame of the last goal for side A, it tries held tilts in
sixteen directions and three strengths, then two held tilts one after the other, and keeps the
candidate whose next goal is side A's and comes first; the input up to that goal is then fixed.
The first line of the file says at which frame the level is won and to which frame a run must go
to see its outcome (on the game's last level, the ending's load).
"""
import argparse
import concurrent.futures
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SEED = 7
# The level's scene loads at frame 1 (the engine's splash is off); its first goals come from about
# frame 280 on.
HORIZON = 1500
LIMIT = 9000


def player_path():
    build = os.environ.get("ZELKO_BUILD_DIR", os.path.join(ROOT, "build"))
    return os.path.join(build, "Classes")


def tilt_line(frame, angle, strength):
    x = strength * math.cos(angle)
    y = strength * math.sin(angle)
    z = -math.sqrt(max(0.0, 1.0 - strength * strength))
    return "%d tilt %.3f %.3f %.3f" % (frame, x, y, z)


class Run:
    def __init__(self, text):
        self.goals = []  # (frame, side)
        self.won = None
        self.lost = None
        self.ending = None
        self.errors = []
        for line in text.splitlines():
            m = re.match(r"Goal for side ([AB]): \d+-\d+ \(frame (\d+)\)", line)
            if m:
                self.goals.append((int(m.group(2)), m.group(1)))
            m = re.match(r"Level (won|lost): \d+-\d+ \(frame (\d+)\)", line)
            if m:
                if m.group(1) == "won":
                    self.won = int(m.group(2))
                else:
                    self.lost = int(m.group(2))
            m = re.match(r"Scene loaded: Credits \(frame (\d+)\)", line)
            if m:
                self.ending = int(m.group(1))
            if line.startswith("Logged "):
                self.errors.append(line)


def play(level, lines, frames):
    folder = tempfile.mkdtemp(prefix="find-inputs-")
    try:
        events = os.path.join(folder, "events.txt")
        with open(events, "w") as out:
            out.write("\n".join(lines) + "\n")
        home = os.path.join(folder, "home")
        os.makedirs(home)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/data", XDG_CONFIG_HOME=home + "/config", XDG_CACHE_HOME=home + "/cache")
        done = subprocess.run(["./ZelkoPlayer", "-nographics", "-no-frame-pacing", "-play-trace", "-scene", level, "-input-events", events,
                               "-random-seed", str(SEED), "-frame-count", str(frames)],
                              cwd=player_path(), env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        return Run(done.stdout.decode("utf-8", "replace"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def candidates(start):
    """Tilt plans from the start frame: one held tilt, then two in a row."""
    plans = []
    directions = [i * math.pi / 8 for i in range(16)]
    for strength in (0.45, 0.3, 0.65):
        for angle in directions:
            plans.append([tilt_line(start, angle, strength)])
    for hold in (45, 90, 180):
        for first in directions:
            for second in directions[::2]:
                if first != second:
                    plans.append([tilt_line(start, first, 0.5), tilt_line(start + hold, second, 0.45)])
    return plans


def score(run, goals_before, start):
    """The frame of the next side-A goal after start when no side-B goal comes first, else None."""
    for frame, side in run.goals[goals_before:]:
        if frame < start:
            continue
        return frame if side == "A" else None
    return None


def search(level, jobs, log):
    fixed = []  # tilt lines up to the last side-A goal
    start = 1
    goals = 0
    pool = concurrent.futures.ThreadPoolExecutor(jobs)
    while start < LIMIT:
        # The fixed input alone may already win from here on.
        whole = play(level, fixed, LIMIT)
        if wins(whole, level):
            return fixed, whole
        plans = candidates(start)
        best = None
        # Held tilts first; the two-step plans only when none of them scores.
        for batch in (plans[:48], plans[48:]):
            runs = list(pool.map(lambda plan: (plan, play(level, fixed + plan, start + HORIZON)), batch))
            for plan, run in runs:
                at = score(run, goals, start)
                if at is not None and (best is None or at < best[0]):
                    best = (at, plan, run)
            if best is not None:
                break
        if best is None:
            log("%s: no plan scores for side A after frame %d" % (level, start))
            return None, None
        at, plan, run = best
        fixed = fixed + [line for line in plan if int(line.split()[0]) <= at]
        goals = sum(1 for frame, side in run.goals if frame <= at)
        log("%s: goal %d for side A at frame %d" % (level, goals, at))
        start = at + 1
        # The plan that scored goes on to the end: it may win from here.
        whole = play(level, fixed + [line for line in plan if int(line.split()[0]) > at], LIMIT)
        if wins(whole, level):
            return fixed + [line for line in plan if int(line.split()[0]) > at], whole
    return None, None


def end_frame(run):
    return run.ending if run.ending is not None else run.won


def header_line(level, run):
    return "# %s: wins at frame %d; played to frame %d (random seed %d; Tools/find-level-inputs.py)\n" % (level, run.won, end_frame(run), SEED)


def write(level, lines, run, comment):
    path = os.path.join(ROOT, "Assets", "Content", "Inputs", level + ".win.events")
    with open(path, "w") as out:
        out.write(header_line(level, run))
        out.write("# %s\n" % comment)
        out.write("# <frame> tilt <x> <y> <z>: the accelerometer sample in g, held until the next line\n")
        out.write("\n".join(lines) + "\n")


def kept_lines(path):
    with open(path) as f:
        return [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]


def wins(run, level):
    if run.won is None or run.lost is not None:
        return False
    return level != "Level-7-10" or run.ending is not None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("levels", nargs="*")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--force", action="store_true", help="search again even when the kept input wins")
    args = parser.parse_args()
    levels = args.levels
    if not levels:
        with open(os.path.join(ROOT, "Assets", "Content", "Scenes.list")) as f:
            levels = [line.strip()[len("Scenes/"):-len(".scene")] for line in f if line.startswith("Scenes/Level-")]
    if not os.path.exists(os.path.join(player_path(), "ZelkoPlayer")):
        sys.exit("no player in %s: bash Tools/build.sh --target ZelkoPlayer ZelkoData first" % player_path())
    failed = []
    for level in levels:
        path = os.path.join(ROOT, "Assets", "Content", "Inputs", level + ".win.events")
        if os.path.exists(path) and not args.force:
            run = play(level, kept_lines(path), LIMIT)
            if wins(run, level):
                print("%s: the kept input wins at frame %d" % (level, run.won))
                with open(path) as f:
                    text = f.read()
                header = header_line(level, run)
                if not text.startswith(header):
                    if text.startswith("# %s: wins at frame " % level):
                        text = text[text.index("\n") + 1:]
                    with open(path, "w") as out:
                        out.write(header + text)
                continue
        forward = [tilt_line(1, 0.0, 0.45)]
        run = play(level, forward, LIMIT)
        if wins(run, level) and not args.force:
            write(level, forward, run, "the device held tipped toward the far goal")
            print("%s: held forward, wins at frame %d" % (level, run.won))
            continue
        lines, run = search(level, args.jobs, print)
        if lines is None or not wins(run, level):
            failed.append(level)
            continue
        write(level, lines, run, "steered goal by goal")
        print("%s: steered, wins at frame %d" % (level, run.won))
    if failed:
        print("no winning input found for: " + " ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
