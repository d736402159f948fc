#!/usr/bin/python3
"""Start-up of Quillon64.exe under Wine against the smallest Win32 window.

  startup_bench.py --wine-run W --prefix DIR [--base-prefix DIR]
                   --quillon Quillon64.exe --minimal minimal_window.exe [--runs N]
                   [--before OLD-Quillon64.exe] [--bare bare_form_window.exe]

Runs on an X display with a window manager (windows/x-session). Each program
reports on the system's debug output when its first paint is done (a timer
that fires only once no paint is pending); Wine prints that line on standard
error (WINEDEBUG=warn+seh). The time counts from just before the process is
started to that line: Wine's start of the process, the program's loading,
its window and every control, the form's Load handler and the first paint.
The two run alternately in one run, one warm-up start each first (Wine's
server and the prefix stay up, as for a user who starts the program again);
the table gives the median and the spread of each, the ratio of the medians
and each program's size. --before adds an earlier build of Quillon64.exe to
the same alternation, to compare a change under the same load. --bare adds
the floor: the form's controls as bare system windows (no behaviour, no
subclass, no owner drawing), as they are, with the labels painted by the
window instead of being windows, and with that and only the short window's
part made.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time


def start_to_first_paint(wine, exe, arguments=()):
    env = dict(os.environ, WINEDEBUG="warn+seh")
    started = time.monotonic()
    p = subprocess.Popen(wine + [exe, *arguments], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, env=env, cwd=os.path.dirname(exe))
    try:
        for line in p.stderr:
            if b"Quillon: first paint" in line:
                return time.monotonic() - started
        raise RuntimeError(f"{exe} ended without painting")
    finally:
        p.terminate()
        try:
            p.wait(timeout=20)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--wine-run", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--base-prefix")
    ap.add_argument("--quillon", required=True)
    ap.add_argument("--minimal", required=True)
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--before")
    ap.add_argument("--bare")
    args = ap.parse_args()
    # Each program starts in its own folder: every path is taken from here.
    for name in ("wine_run", "prefix", "base_prefix", "quillon", "minimal", "before", "bare"):
        if getattr(args, name) and (name != "wine_run" or os.sep in args.wine_run):
            setattr(args, name, os.path.abspath(getattr(args, name)))

    wine = [args.wine_run, f"--prefix={args.prefix}", "--keep-display"]
    if args.base_prefix:
        wine.append(f"--clone-of={args.base_prefix}")
    subprocess.run(wine + ["--init"], check=True)
    programs = [("Quillon64.exe", args.quillon, ()), ("minimal window", args.minimal, ())]
    if args.before:
        programs.append(("before", args.before, ()))
    if args.bare:
        programs += [("bare controls", args.bare, ()),
                     ("bare, labels", args.bare, ("labels-painted",)),
                     ("bare, short", args.bare, ("labels-painted", "short-only"))]
    times = {name: [] for name, _, _ in programs}
    for name, exe, arguments in programs:  # warm-up
        start_to_first_paint(wine, exe, arguments)
    for _ in range(args.runs):
        for name, exe, arguments in programs:
            times[name].append(start_to_first_paint(wine, exe, arguments))

    print(f"start to first paint under Wine, {args.runs} runs each, alternating:")
    print(f"{'program':<16} {'median ms':>10} {'min ms':>8} {'max ms':>8} {'size KiB':>9}")
    for name, exe, _ in programs:
        t = times[name]
        print(f"{name:<16} {statistics.median(t) * 1000:10.0f} {min(t) * 1000:8.0f} "
              f"{max(t) * 1000:8.0f} {os.path.getsize(exe) / 1024:9.0f}")
    minimal = statistics.median(times["minimal window"])
    ratio = statistics.median(times["Quillon64.exe"]) / minimal
    print(f"ratio of the medians: {ratio:.2f} (goal: at most 1.2)")
    for name, _, _ in programs[2:]:
        print(f"ratio of the medians, {name}: {statistics.median(times[name]) / minimal:.2f}")
    if args.bare:
        floor = statistics.median(times["bare controls"])
        print(f"Quillon64.exe against the bare controls: "
              f"{statistics.median(times['Quillon64.exe']) / floor:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
