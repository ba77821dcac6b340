#!/usr/bin/env python3
"""CPU per resize step: Slantpad against the Qt plain-text editor, side by side
under one Xvfb.

Each run starts the program, grows its window from 800 x 600 to 1600 x 1200
(logical pixels) in ten steps with xdotool and shrinks it back the same way,
waiting after every step until the process has used no CPU for QUIET
seconds. The CPU time of all its threads over a step, less the quiet tail, is
the step's cost. Runs of the two programs alternate; the script prints the
median per step of each program over all its runs and the ratio."""
import argparse
import os
import signal
import subprocess
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import perf  # noqa: E402

START = (800, 600)
END = (1600, 1200)
STEPS = 10


def sizes(scale):
    out = []
    for i in range(STEPS + 1):
        w = START[0] + (END[0] - START[0]) * i // STEPS
        h = START[1] + (END[1] - START[1]) * i // STEPS
        out.append((round(w * scale), round(h * scale)))
    return out + out[-2::-1]


def wait_quiet(pid, quiet, timeout=30):
    """Waits until the process has used no CPU for `quiet` seconds; returns its
    CPU time in nanoseconds at the start of that quiet stretch."""
    deadline = time.monotonic() + timeout
    last = perf.cpu_ns(pid)
    since = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.01)
        now = perf.cpu_ns(pid)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return last
    raise RuntimeError('the program did not go quiet')


def run_once(display, name, argv, scale, quiet, record=None, phase='both'):
    program = perf.Spawned(display, name, argv)
    try:
        steps = sizes(scale)
        display.xdotool('windowsize', program.wid, *steps[0])
        before = wait_quiet(program.pid, quiet)
        costs = []
        recorder = None

        def start_recording():
            nonlocal recorder
            recorder = subprocess.Popen(['perf', 'record', '-q', '-F', '4000', '--call-graph',
                                         os.environ.get('RESIZE_CALLGRAPH', 'fp'), '-p', str(program.pid),
                                         '-o', record], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)  # perf has no ready signal; a late start only loses samples

        for i, (w, h) in enumerate(steps[1:]):
            if record and not recorder and (phase != 'shrink' or i == STEPS):
                start_recording()
            if recorder and phase == 'grow' and i == STEPS:
                recorder.send_signal(signal.SIGINT)
                recorder.wait()
                recorder = None
                record = None
            display.xdotool('windowsize', program.wid, w, h)
            after = wait_quiet(program.pid, quiet)
            costs.append((after - before) / 1e6)
            before = after
        if recorder:
            recorder.send_signal(signal.SIGINT)
            recorder.wait()
        if program.proc.poll() is not None:
            raise RuntimeError(f'{name} ended during the run')
        return costs
    finally:
        program.close()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', default=os.path.join(here, '..', 'build'))
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--scale', type=float, default=1.0)
    parser.add_argument('--quiet', type=float, default=0.2, help='seconds without CPU that end a step')
    parser.add_argument('--only', choices=('slantpad', 'plaintext'), help='measure one program only')
    parser.add_argument('--phase', choices=('both', 'grow', 'shrink'), default='both', help='steps --record records')
    parser.add_argument('--record', help='perf data file prefix: each program\'s steps of the last run are recorded')
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    programs = [
        ('slantpad', [os.path.join(build, 'src', 'slantpad')]),
        ('plaintext', [os.path.join(build, 'bench', 'peers', 'peer_plaintext')]),
    ]
    if args.only:
        programs = [p for p in programs if p[0] == args.only]
    display = perf.Display(size=(END[0] + 100, END[1] + 100), scale=args.scale if args.scale != 1 else None)
    per_run = {name: [] for name, _ in programs}
    try:
        for name, argv in programs:  # fills font caches outside the figures
            perf.Spawned(display, name, argv).close()
        for n in range(args.runs):
            for name, argv in programs:
                record = f'{args.record}.{name}' if args.record and n == args.runs - 1 else None
                costs = run_once(display, name, argv, args.scale, args.quiet, record, args.phase)
                per_run[name].append(statistics.median(costs))
                print(f'run {n + 1}/{args.runs} {name}: median {statistics.median(costs):.2f} ms per step, '
                      f'grow {statistics.median(costs[:STEPS]):.2f}, shrink {statistics.median(costs[STEPS:]):.2f}',
                      flush=True)
    finally:
        display.close()
    medians = {name: statistics.median(v) for name, v in per_run.items()}
    for name, m in medians.items():
        print(f'{name}: {m:.2f} ms per resize step (scale {args.scale:g})')
    if len(medians) == 2:
        print(f'ratio slantpad / plaintext: {medians["slantpad"] / medians["plaintext"]:.2f}')


if __name__ == '__main__':
    main()
