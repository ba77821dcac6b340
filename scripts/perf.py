#!/usr/bin/env python3
"""Slantpad against its peers, side by side under one Xvfb.

Each round starts Slantpad, the plain Qt main window and the Qt plain-text
editor in turn (the order rotates from round to round) and measures:
  * time to first frame: from just before the process is spawned until the
    centre of its window shows its painted colour (Slantpad's silver canvas,
    the peer's silver central widget, the editor's white page), seen from
    outside by first_frame_probe;
  * peak resident memory (VmHWM) once start-up has settled, and for the two
    editors again after typing LINES lines with xdotool;
  * CPU time (utime + stime) over IDLE seconds of editing with the caret or
    cursor blinking and no input;
  * resident memory (VmRSS) along CYCLES edits of one growing line (a click at
    a new point, two characters, Esc), for Slantpad and the text editor.
Then it times keystrokes end to end, as Typometer does: key_to_pixel_probe
types LINES_K lines of 40 characters into Slantpad (at 45 degrees), the Qt
plain-text editor and xterm running `cat`, then injects `a` and BackSpace in
turn with XTEST and polls a 90 x 100 pixel region at the caret with XGetImage
until it changes. In the two editors the keys go to the end of line 20 when
there are more lines, so the same text surrounds the edit; the terminal types
at its prompt. Then it runs editor_bench's typed-character benchmarks.
Last come the window figures, on a larger screen of their own under openbox
at each display scale (1 and 2 unless --scale names one): repaint_probe acts
on the window of Slantpad, of the text editor (empty, like the canvas, except
when scrolling: then about as tall as the canvas, with a steady cursor so
that it goes quiet) and of the plain main window, and reports the program's
CPU time until it is quiet (no drawing and no CPU for 200 ms) and the time
from the request to the last drawing the damage extension reports. The
actions: resizing from 800 x 600 to 1600 x 1200 in ten steps and back (as
large at scale 2 in Qt's units), covering the window with another and taking
that away, maximising and restoring, dragging the vertical scroll bar's thumb
in steps, wheel notches, clicks in the bar's trough and opening print preview
(Slantpad: File > 打印预览(&V), the editor: Ctrl+P). It prints medians,
ratios and whether each goal is met; --rows chooses the figures."""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'python'))
import xdisplay  # noqa: E402

SILVER = (192, 192, 192)
WHITE = (255, 255, 255)
TICK = os.sysconf('SC_CLK_TCK')


def read(path):
    with open(path) as f:
        return f.read()


def cpu_ticks(pid):
    # Fields after the command name, which is in parentheses and may hold spaces.
    fields = read(f'/proc/{pid}/stat').rsplit(')', 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def cpu_ns(pid):
    """Run time of every thread in nanoseconds, finer than the clock ticks."""
    total = 0
    for tid in os.listdir(f'/proc/{pid}/task'):
        try:
            total += int(read(f'/proc/{pid}/task/{tid}/schedstat').split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def status_kb(pid, key):
    for line in read(f'/proc/{pid}/status').splitlines():
        if line.startswith(key + ':'):
            return int(line.split()[1])
    raise KeyError(key)


class Display(xdisplay.Display):
    def __init__(self, size=(1280, 1024), scale=None):
        if scale:
            size = (int(size[0] * scale), int(size[1] * scale))
        super().__init__(size, prefix='slantpad-perf-')
        self.env.pop('QT_IM_MODULE', None)
        # One font cache for every program, warmed by the first start.
        self.env['XDG_CACHE_HOME'] = os.path.join(self.tmp, 'cache')
        if scale:
            self.env['QT_SCALE_FACTOR'] = f'{scale:g}'


class Program:
    def __init__(self, name, path, colour, editor):
        self.name, self.path, self.colour, self.editor = name, path, colour, editor


class Run:
    """One start of one program: first frame, then whatever the round asks."""

    def __init__(self, display, probe, program):
        self.display = display
        self.program = program
        self.home = tempfile.mkdtemp(prefix='home-', dir=display.tmp)
        env = dict(display.env)
        env.update({'HOME': self.home, 'XDG_CONFIG_HOME': os.path.join(self.home, 'config')})
        os.makedirs(env['XDG_CONFIG_HOME'])
        watcher = subprocess.Popen([probe, *map(str, program.colour)], env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True)
        if watcher.stdout.readline().strip() != 'ready':
            raise RuntimeError('first_frame_probe did not start')
        self.log = open(os.path.join(self.home, 'program.log'), 'w')
        start = time.monotonic_ns()
        self.proc = subprocess.Popen([program.path], env=env, cwd=self.home, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        watcher.stdin.write(f'{self.proc.pid}\n')
        watcher.stdin.flush()
        seen = watcher.stdout.readline().split()
        watcher.wait()
        if len(seen) != 2 or not all(t.isdigit() for t in seen):
            self.close()
            raise RuntimeError(f'{program.name}: no first frame ({" ".join(seen)})')
        self.mapped_ms = (int(seen[0]) - start) / 1e6
        self.first_frame_ms = (int(seen[1]) - start) / 1e6
        self.pid = self.proc.pid

    def settle(self, quiet=0.5, timeout=60):
        """Waits until the program has used less than 2 % of a core for
        `quiet` seconds: start-up or queued input is done."""
        deadline = time.monotonic() + timeout
        window = []
        while time.monotonic() < deadline:
            window.append((time.monotonic(), cpu_ns(self.pid)))
            while window and window[-1][0] - window[0][0] > quiet:
                window.pop(0)
            if len(window) > 1 and window[-1][0] - window[0][0] >= quiet * 0.8:
                used = (window[-1][1] - window[0][1]) / 1e9
                if used < 0.02 * (window[-1][0] - window[0][0]):
                    return
            time.sleep(0.05)
        raise RuntimeError(f'{self.program.name} did not settle')

    def window(self):
        wids = self.display.xdotool('search', '--onlyvisible', '--pid', self.pid).split()
        if not wids:
            raise RuntimeError(f'{self.program.name}: no visible window')
        out = self.display.xdotool('getwindowgeometry', '--shell', wids[0])
        v = dict(line.split('=', 1) for line in out.splitlines() if '=' in line)
        return wids[0], int(v['X']), int(v['Y']), int(v['WIDTH']), int(v['HEIGHT'])

    def dark_pixels(self, wid):
        """Pixels clearly darker than the page: the typed text arrived."""
        data = subprocess.run(['import', '-window', wid, '-depth', '8', 'gray:-'], env=self.display.env,
                              capture_output=True, check=True).stdout
        return sum(1 for b in data if b < 100)

    def type_lines(self, lines):
        wid, x, y, w, h = self.window()
        before = self.dark_pixels(wid)
        # Slantpad: the canvas's left half, below the bars; the editor: its page.
        point = (x + 120, y + h // 3) if self.program.name == 'slantpad' else (x + w // 2, y + h // 2)
        self.display.xdotool('mousemove', '--sync', *point)
        self.display.xdotool('click', 1)
        self.settle()
        # xdotool types a newline as Linefeed, not Return, and its `type`
        # takes the rest of the line as text: every key is named instead.
        names = {' ': 'space'}
        keys = []
        for i in range(lines):
            if i:
                keys.append('Return')
            keys += [names.get(c, c) for c in f'line {i:02d}']
        self.display.xdotool('key', '--delay', 4, *keys)
        self.settle()
        return self.dark_pixels(wid) - before

    def close(self):
        xdisplay.stop(self.proc)
        self.log.close()


def measure(display, probe, program, lines, idle):
    run = Run(display, probe, program)
    try:
        result = {'mapped_ms': run.mapped_ms, 'first_frame_ms': run.first_frame_ms}
        run.settle()
        result['hwm_start_kb'] = status_kb(run.pid, 'VmHWM')
        if program.editor:
            ink = run.type_lines(lines)
            if ink <= 0:
                raise RuntimeError(f'{program.name}: the typed text did not appear')
            result['hwm_edited_kb'] = status_kb(run.pid, 'VmHWM')
            t0, ticks0, ns0 = time.monotonic(), cpu_ticks(run.pid), cpu_ns(run.pid)
            time.sleep(idle)  # the measured interval itself
            t1, ticks1, ns1 = time.monotonic(), cpu_ticks(run.pid), cpu_ns(run.pid)
            result['idle_ticks_ms'] = (ticks1 - ticks0) * 1000 / TICK
            result['idle_cpu_ms'] = (ns1 - ns0) / 1e6
            result['idle_percent'] = 100 * (ns1 - ns0) / 1e9 / (t1 - t0)
        if run.proc.poll() is not None:
            raise RuntimeError(f'{program.name} ended during the round (exit {run.proc.returncode})')
        return result
    finally:
        run.close()


KEY_LINES = (1, 20, 100)
EDITED_LINE = 20  # the line the keys go to, counted from 1, when there are more


class Spawned:
    """A program started for the keystroke figures, with its window."""

    def __init__(self, display, name, argv):
        self.display = display
        self.name = name
        self.program = self  # what Run.settle names in its message
        self.home = tempfile.mkdtemp(prefix='home-', dir=display.tmp)
        self.env = dict(display.env)
        self.env.update({'HOME': self.home, 'XDG_CONFIG_HOME': os.path.join(self.home, 'config')})
        os.makedirs(self.env['XDG_CONFIG_HOME'])
        self.log = open(os.path.join(self.home, 'program.log'), 'w')
        self.proc = subprocess.Popen(argv, env=self.env, cwd=self.home, stdout=self.log, stderr=subprocess.STDOUT)
        self.pid = self.proc.pid
        deadline = time.monotonic() + 30
        self.wid = None
        while not self.wid:
            r = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(self.pid)], env=self.env,
                               capture_output=True, text=True)
            if r.stdout.split():
                self.wid = r.stdout.split()[0]
            elif time.monotonic() > deadline or self.proc.poll() is not None:
                self.close()
                raise RuntimeError(f'{name}: no window')
            else:
                time.sleep(0.05)
        Run.settle(self)

    def close(self):
        xdisplay.stop(self.proc)
        self.log.close()


def key_to_pixel(display, probe, name, argv, lines, keys):
    """Median of `keys` key-to-pixel times, in milliseconds, and the list."""
    program = Spawned(display, name, argv)
    try:
        # Slantpad: the canvas's left part, so that twenty lines at 45 degrees
        # stay in view; the others: anywhere on their page.
        point = (30, 300) if name == 'slantpad' else (300, 200)
        display.xdotool('mousemove', '--window', program.wid, *point)
        display.xdotool('click', 1)
        Run.settle(program)
        watcher = subprocess.Popen([probe, program.wid], env=program.env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True)
        try:
            ups = max(0, lines - EDITED_LINE) if name != 'xterm' else 0
            watcher.stdin.write(f'type {lines} {ups}\n')
            watcher.stdin.flush()
            if watcher.stdout.readline().strip() != 'typed':
                raise RuntimeError(f'{name}: key_to_pixel_probe could not type')
            # Lines typed out of view change no pixel: wait for the program.
            Run.settle(program)
            watcher.stdin.write(f'measure {keys}\n')
            watcher.stdin.flush()
            region = watcher.stdout.readline().split()
            times = watcher.stdout.readline().split()
        finally:
            watcher.stdin.close()
            watcher.wait()
        if region[1:2] == ['none']:
            raise RuntimeError(f'{name}: a typed key changed nothing on screen at {lines} lines')
        seen = [int(t) / 1e6 for t in times if t != 'timeout']
        if len(seen) < len(times) / 2:
            raise RuntimeError(f'{name}: {len(times) - len(seen)} of {len(times)} keys showed nothing')
        if program.proc.poll() is not None:
            raise RuntimeError(f'{name} ended during the keystrokes (exit {program.proc.returncode})')
        return statistics.median(seen), seen
    finally:
        program.close()


def cycle_run(display, probe, program, cycles, every=250,
              words='lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor '):
    """Resident memory (VmRSS, KiB) along a run of `cycles` edits: a click at a
    new point, two characters, Esc. The text is one line that grows by two
    characters a cycle (taken from `words` in turn) and, in Slantpad, moves to
    each click point. Returns [(cycle, kib), ...] from cycle 0 on, one figure
    every `every` cycles."""
    run = Run(display, probe, program)
    try:
        run.settle()
        wid, x, y, w, h = run.window()
        curve = [(0, status_kb(run.pid, 'VmRSS'))]
        names = {' ': 'space'}
        done = 0
        while done < cycles:
            args = []
            for i in range(done, min(cycles, done + every)):
                # A fixed walk over the canvas's left half, below the bars.
                px = x + 60 + (i * 37) % max(1, w // 2 - 60)
                py = y + h // 3 + (i * 53) % max(1, h // 2)
                chars = [words[(2 * i) % len(words)], words[(2 * i + 1) % len(words)]]
                args += ['mousemove', px, py, 'click', 1, 'key', '--delay', 1,
                         *[names.get(c, c) for c in chars], 'Escape']
            display.xdotool(*args)
            done = min(cycles, done + every)
            run.settle()
            curve.append((done, status_kb(run.pid, 'VmRSS')))
        if run.proc.poll() is not None:
            raise RuntimeError(f'{program.name} ended during the cycle run (exit {run.proc.returncode})')
        return curve
    finally:
        run.close()


def keystroke_figures(bench, repetitions, scale=None):
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    if scale:
        env['QT_SCALE_FACTOR'] = f'{scale:g}'
    out = subprocess.run(
        [bench, '--benchmark_filter=^BM_(Peer)?TypedCharacter/', '--benchmark_format=json',
         f'--benchmark_repetitions={repetitions}', '--benchmark_report_aggregates_only=true'],
        env=env, capture_output=True, text=True, check=True).stdout
    figures = {}
    for b in json.loads(out)['benchmarks']:
        # One repetition gives no aggregates: its own figure is the median.
        if b.get('aggregate_name', 'median') != 'median' or (repetitions > 1 and 'aggregate_name' not in b):
            continue
        name, arg = b['run_name'].split('/')[:2]
        scale = {'ns': 1e-3, 'us': 1.0, 'ms': 1e3}[b['time_unit']]
        figures[(name, int(arg))] = b['real_time'] * scale
    return figures


WINDOW_ROWS = ('resize', 'expose', 'maximise', 'scroll', 'preview')
RESIZE_STEPS = 10


class WindowDisplay(Display):
    """A screen large enough for a 1600 x 1200 window at the given scale, under
    openbox: maximising and restoring need a window manager, and resizing
    goes through one as it does on a desktop."""

    def __init__(self, scale):
        super().__init__(size=(1800, 1400), scale=scale)
        ready = os.path.join(self.tmp, 'wm-ready')
        self.wm = subprocess.Popen(['openbox', '--sm-disable', '--startup', f'touch {ready}'], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            xdisplay.wait_for(lambda: os.path.exists(ready) or self.wm.poll() is not None, timeout=20,
                              what='openbox')
            if self.wm.poll() is not None:
                raise RuntimeError('openbox did not start')
        except BaseException:
            self.close()
            raise

    def close(self):
        xdisplay.stop(self.wm)
        super().close()


class RepaintProbe:
    """repaint_probe on one program: each action gives the program's CPU time
    until it is quiet again and the time to the last drawing, in ms."""

    def __init__(self, path, program, wid=0):
        self.program = program
        self.proc = subprocess.Popen([path, str(program.pid), str(wid)], env=program.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != 'ready':
            self.close()
            raise RuntimeError('repaint_probe did not start')
        self('wait')  # what start-up left queued

    def ask(self, command):
        self.proc.stdin.write(command + '\n')
        self.proc.stdin.flush()
        return self.proc.stdout.readline().split()

    def __call__(self, command, drawn=False):
        answer = self.ask(command)
        if answer[:1] != ['done'] or len(answer) != 4:
            raise RuntimeError(f'{self.program.name}: repaint_probe answered {" ".join(answer) or "nothing"} '
                               f'to {command}')
        cpu, last, damages = int(answer[1]) / 1e6, int(answer[2]) / 1e6, int(answer[3])
        if drawn and not damages:
            raise RuntimeError(f'{self.program.name}: nothing was drawn after {command}')
        return cpu, max(last, 0.0)

    def where(self):
        answer = self.ask('where')
        return tuple(int(v) for v in answer[1:5])

    def close(self):
        if self.proc.stdin:
            self.proc.stdin.close()
        self.proc.wait()


def mean_of(figures):
    """Mean CPU and mean time to the last drawing of several actions."""
    return (statistics.fmean(c for c, _ in figures), statistics.fmean(t for _, t in figures))


def scroll_bar(display, wid, scale):
    """The vertical scroll bar at the window's right edge, from a picture of
    the window: its column and the ends of the up and the down arrow (y,
    relative to the window). Both programs use Qt's Fusion bars, whose arrows
    are the only dark pixels in that column below the bars above."""
    img = xdisplay.Image(subprocess.run(['import', '-window', wid, '-depth', '8', 'ppm:-'], env=display.env,
                                        capture_output=True, check=True).stdout)
    x = img.width - round(7 * scale)
    dark = [y for y in range(img.height) if max(img.at(x, y)) < 120]
    if not dark:
        raise RuntimeError('no vertical scroll bar found')
    up_end = dark[0]
    while up_end + 1 in dark:
        up_end += 1
    below = [y for y in dark if y > up_end + 100 * scale]
    if not below:
        raise RuntimeError('no down arrow found on the vertical scroll bar')
    return x, up_end, below[0]


def window_round(display, probe_path, name, argv, rows, scale):
    """One start of one program and the window figures it gives, in ms: CPU
    and time to the last drawing per resize step, expose, maximise, restore,
    drag step, wheel notch and trough click, and for opening print preview."""
    program = Spawned(display, name, argv)
    figures = {}
    try:
        probe = RepaintProbe(probe_path, program, program.wid)
        try:
            def size(w, h):
                return round(w * scale), round(h * scale)

            def start_size():
                probe('resize %d %d' % size(800, 600))
                if probe.where()[2:] != size(800, 600):
                    raise RuntimeError(f'{name}: the window did not take the size {size(800, 600)}')

            start_size()
            if 'resize' in rows:
                steps = [(800 + 80 * i, 600 + 60 * i) for i in range(1, RESIZE_STEPS + 1)]
                steps += steps[-2::-1] + [(800, 600)]
                figures['resize'] = mean_of([probe('resize %d %d' % size(w, h), drawn=w > 800) for w, h in steps])
                if probe.where()[2:] != size(800, 600):
                    raise RuntimeError(f'{name}: the resize steps did not end at 800 x 600')
            x, y, w, h = probe.where()
            if 'expose' in rows:
                exposes = []
                for _ in range(3):
                    probe(f'cover {x} {y} {w} {h}')
                    exposes.append(probe('uncover', drawn=True))
                figures['expose'] = mean_of(exposes)
            if 'maximise' in rows:
                maximised, restored = [], []
                for _ in range(2):
                    maximised.append(probe('maximise', drawn=True))
                    if probe.where()[2] <= w:
                        raise RuntimeError(f'{name}: the window was not maximised')
                    restored.append(probe('restore', drawn=True))
                figures['maximise'] = mean_of(maximised)
                figures['restore'] = mean_of(restored)
                start_size()
                x, y, w, h = probe.where()
            if 'scroll' in rows and name != 'peer_mainwindow':
                bar, up_end, down_start = scroll_bar(display, program.wid, scale)
                bx = x + bar
                # The thumb starts right below the up arrow while the view is at the top.
                grab = y + up_end + round(12 * scale)
                travel = round(0.3 * (down_start - up_end))
                drags = []
                for start, sign in ((grab, 1), (grab + travel, -1)):
                    probe(f'press {bx} {start}')
                    for i in range(1, 11):
                        drags.append(probe(f'motion {bx} {start + sign * travel * i // 10}', drawn=True))
                    probe('release')
                figures['drag'] = mean_of(drags)
                cx, cy = x + w // 2, y + h // 2
                wheel = [probe(f'click {cx} {cy} 5', drawn=True) for _ in range(3)]
                wheel += [probe(f'click {cx} {cy} 4', drawn=True) for _ in range(3)]
                figures['wheel'] = mean_of(wheel)
                # Page down in the trough's lower end, page up in its upper end.
                pages = []
                for _ in range(3):
                    pages.append(probe(f'click {bx} {y + down_start - round(10 * scale)} 1', drawn=True))
                    pages.append(probe(f'click {bx} {y + up_end + round(6 * scale)} 1', drawn=True))
                figures['page'] = mean_of(pages)
        finally:
            probe.close()
        if 'preview' in rows and name != 'peer_mainwindow':
            # The preview is a window of its own: watch the whole screen.
            screen = RepaintProbe(probe_path, program)
            try:
                if name == 'slantpad':
                    screen('key Alt_L+f', drawn=True)  # File menu open; then its 打印预览(&V)
                    figures['preview'] = screen('key v', drawn=True)
                else:
                    figures['preview'] = screen('key Control_L+p', drawn=True)
            finally:
                screen.close()
            windows = display.xdotool('search', '--onlyvisible', '--pid', program.pid).split()
            if len(windows) < 2:
                raise RuntimeError(f'{name}: no print preview window')
        if program.proc.poll() is not None:
            raise RuntimeError(f'{name} ended during the window figures (exit {program.proc.returncode})')
        return figures
    finally:
        program.close()


def window_figures(build, probe_path, scales, rounds, rows):
    """Medians over interleaved rounds of window_round, by scale and program."""
    # The text editor is empty, as Slantpad's canvas is, except for scrolling,
    # where it needs about as much to scroll as the canvas has.
    plaintext = os.path.join(build, 'bench', 'peers', 'peer_plaintext')
    programs = [
        ('slantpad', [[os.path.join(build, 'src', 'slantpad')]]),
        ('peer_plaintext', [[plaintext, '--steady'], [plaintext, '--steady', '--fill']]),
        ('peer_mainwindow', [[os.path.join(build, 'bench', 'peers', 'peer_mainwindow')]]),
    ]
    results = {}
    for scale in scales:
        display = WindowDisplay(scale)
        try:
            for name, argvs in programs:  # caches filled outside the figures
                Spawned(display, name, argvs[0]).close()
            for n in range(rounds):
                for name, argvs in programs[n % 3:] + programs[:n % 3]:
                    if len(argvs) == 1:
                        r = window_round(display, probe_path, name, argvs[0], rows, scale)
                    else:
                        r = window_round(display, probe_path, name, argvs[0], [k for k in rows if k != 'scroll'],
                                         scale)
                        if 'scroll' in rows:
                            r.update(window_round(display, probe_path, name, argvs[1], ['scroll'], scale))
                    for key, value in r.items():
                        results.setdefault((scale, name, key), []).append(value)
                    shown = ', '.join(f'{k} {c:.2f}/{t:.2f}' for k, (c, t) in r.items())
                    print(f'window round {n + 1}/{rounds} at scale {scale:g} {name} (CPU/last drawing ms): {shown}',
                          flush=True)
        finally:
            display.close()
    return {k: (statistics.median(c for c, _ in v), statistics.median(t for _, t in v)) for k, v in results.items()}


def med(results, key):
    values = [r[key] for r in results if key in r]
    return statistics.median(values) if values else None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', default=os.path.join(here, '..', 'build'))
    parser.add_argument('--rounds', type=int, default=7)
    parser.add_argument('--lines', type=int, default=100)
    parser.add_argument('--idle', type=float, default=10.0)
    parser.add_argument('--repetitions', type=int, default=5, help='editor_bench repetitions')
    parser.add_argument('--scale', type=float, default=None,
                        help='display scale (QT_SCALE_FACTOR) for every program, e.g. 2; the screen grows with it')
    parser.add_argument('--keys', type=int, default=40, help='keys per key-to-pixel measurement')
    parser.add_argument('--key-rounds', type=int, default=5, help='key-to-pixel measurements per program and size')
    parser.add_argument('--only-keys', action='store_true', help='measure key to pixel only')
    parser.add_argument('--cycles', type=int, default=2000, help='edits of the cycle run (0: none)')
    parser.add_argument('--rows', default='keys,start,window',
                        help='which figures, comma-separated: keys (key to pixel), start (first frame, memory, idle '
                             'CPU, cycle run, keystrokes), window (resize, expose, maximise, scrolling, print '
                             'preview); also the window figures alone, e.g. resize,scroll')
    parser.add_argument('--window-rounds', type=int, default=3, help='interleaved rounds of the window figures')
    parser.add_argument('--window-scales', default='1,2',
                        help='display scales of the window figures (--scale, when given, replaces them)')
    args = parser.parse_args()
    chosen = set(args.rows.split(','))
    if 'window' in chosen:
        chosen |= set(WINDOW_ROWS)
    unknown = chosen - {'keys', 'start', 'window', *WINDOW_ROWS}
    if unknown:
        parser.error(f'unknown rows: {", ".join(sorted(unknown))}')
    if args.only_keys:
        chosen = {'keys'}
    do_keys, do_start = 'keys' in chosen, 'start' in chosen
    window_rows = [r for r in WINDOW_ROWS if r in chosen]
    window_scales = [args.scale] if args.scale else [float(v) for v in args.window_scales.split(',')]
    build = os.path.abspath(args.build)
    probe = os.path.join(build, 'bench', 'peers', 'first_frame_probe')
    bench = os.path.join(build, 'bench', 'editor_bench')
    key_probe = os.path.join(build, 'bench', 'peers', 'key_to_pixel_probe')
    repaint_probe = os.path.join(build, 'bench', 'peers', 'repaint_probe')
    key_programs = [
        ('slantpad', [os.path.join(build, 'src', 'slantpad')]),
        ('plaintext', [os.path.join(build, 'bench', 'peers', 'peer_plaintext')]),
        ('xterm', [shutil.which('xterm') or 'xterm', '-geometry', '100x36', '-e', 'cat']),
    ]
    programs = [
        Program('slantpad', os.path.join(build, 'src', 'slantpad'), SILVER, True),
        Program('peer_mainwindow', os.path.join(build, 'bench', 'peers', 'peer_mainwindow'), SILVER, False),
        Program('peer_plaintext', os.path.join(build, 'bench', 'peers', 'peer_plaintext'), WHITE, True),
    ]
    needed = [p.path for p in programs]
    needed += [probe, key_probe, key_programs[2][1][0]] if do_keys else []
    needed += [probe, bench] if do_start else []
    needed += [repaint_probe] if window_rows else []
    for path in needed:
        if not os.access(path, os.X_OK):
            sys.exit(f'perf: {path} is missing; build it first')

    results = {p.name: [] for p in programs}
    key_times = {}
    cycles = {}
    display = Display(scale=args.scale) if do_keys or do_start else None
    try:
        # Font and shader caches are filled once, outside the figures.
        for p in programs if display else []:
            Run(display, probe, p).close()
        for n in range(args.key_rounds if do_keys else 0):
            for lines in KEY_LINES:
                for name, argv in key_programs:
                    median, _ = key_to_pixel(display, key_probe, name, argv, lines, args.keys)
                    key_times.setdefault((name, lines), []).append(median)
                    print(f'key to pixel {n + 1}/{args.key_rounds} {name} at {lines} lines: {median:.3f} ms',
                          flush=True)
        for n in range(args.rounds if do_start else 0):
            order = programs[n % len(programs):] + programs[:n % len(programs)]
            for p in order:
                r = measure(display, probe, p, args.lines, args.idle)
                results[p.name].append(r)
                figures = ', '.join(f'{k} {v:.1f}' for k, v in r.items())
                print(f'round {n + 1}/{args.rounds} {p.name}: {figures}', flush=True)
        if args.cycles > 0 and do_start:
            for p in (programs[0], programs[2]):
                cycles[p.name] = cycle_run(display, probe, p, args.cycles)
                curve = ', '.join(f'{c} {kb / 1024:.1f}' for c, kb in cycles[p.name])
                print(f'cycle run {p.name}: resident MiB at cycle {curve}', flush=True)
    finally:
        if display:
            display.close()
    keys = keystroke_figures(bench, args.repetitions, args.scale) if do_start else {}
    windows = window_figures(build, repaint_probe, window_scales, args.window_rounds, window_rows) \
        if window_rows else {}

    s, w, e = results['slantpad'], results['peer_mainwindow'], results['peer_plaintext']
    rows = []
    failed = []
    kt = {k: statistics.median(v) for k, v in key_times.items()}

    def row(label, ours, peer_name, peer, goal_ratio=None, extra_ok=True, unit='', digits=2, bar=None):
        ratio = ours / peer if peer else (1.0 if not ours else float('inf'))
        ok = extra_ok and (goal_ratio is None or ratio <= goal_ratio)
        goal = f'<= {goal_ratio:g} x' if goal_ratio is not None else ''
        verdict = 'ok' if ok else 'MISSED'
        if bar is not None:
            goal += f' (bar {bar:g} x)'
            if not ok and extra_ok and ratio <= bar:
                verdict = 'bar only'
        rows.append((label, f'{ours:.{digits}f}{unit}', peer_name, f'{peer:.{digits}f}{unit}', f'{ratio:.2f}', goal,
                     verdict))
        if verdict == 'MISSED':
            failed.append(label)

    for lines in KEY_LINES if do_keys else ():
        row(f'key to pixel at {lines} lines (ms)', kt[('slantpad', lines)], 'plaintext', kt[('plaintext', lines)], 1.0,
            digits=3)
        row(f'key to pixel at {lines} lines (ms)' + ('' if lines < 100 else ', info'), kt[('slantpad', lines)],
            'xterm', kt[('xterm', lines)], 1.5 if lines < 100 else None, digits=3)
    if do_keys:
        row(f'key to pixel at {KEY_LINES[-1]} lines (ms)', kt[('slantpad', KEY_LINES[-1])], 'slantpad at 1 line',
            kt[('slantpad', 1)], 1.2, digits=3)
    if do_start:
        row('first frame (ms)', med(s, 'first_frame_ms'), 'mainwindow', med(w, 'first_frame_ms'), 1.1)
        row('first frame (ms), info', med(s, 'first_frame_ms'), 'plaintext', med(e, 'first_frame_ms'))
        row('window mapped (ms), info', med(s, 'mapped_ms'), 'mainwindow', med(w, 'mapped_ms'))
        row('VmHWM at start (MiB)', med(s, 'hwm_start_kb') / 1024, 'mainwindow', med(w, 'hwm_start_kb') / 1024, 1.05,
            bar=1.1)
        row(f'VmHWM after {args.lines} lines (MiB), info', med(s, 'hwm_edited_kb') / 1024, 'mainwindow',
            med(w, 'hwm_start_kb') / 1024)
        row(f'VmHWM after {args.lines} lines (MiB), info', med(s, 'hwm_edited_kb') / 1024, 'plaintext',
            med(e, 'hwm_edited_kb') / 1024)
        idle_pct = med(s, 'idle_percent')
        row(f'idle CPU over {args.idle:g} s (ms)', med(s, 'idle_cpu_ms'), 'plaintext', med(e, 'idle_cpu_ms'), 1.0,
            extra_ok=idle_pct < 0.5)
        row(f'idle CPU in clock ticks (ms), info', med(s, 'idle_ticks_ms'), 'plaintext', med(e, 'idle_ticks_ms'))
        row('idle CPU (% of one core), goal < 0.5', idle_pct, 'plaintext', med(e, 'idle_percent'), None,
            extra_ok=idle_pct < 0.5)
        if cycles:
            ours, peer = cycles['slantpad'], cycles['peer_plaintext']
            row(f'VmRSS after {args.cycles} click-type-Esc cycles (MiB), goal <= 1.3 x start', ours[-1][1] / 1024,
                'plaintext', peer[-1][1] / 1024, None, extra_ok=ours[-1][1] <= 1.3 * ours[0][1])
        for lines in (1, 10, 100, 1000):
            ours, peer = keys.get(('BM_TypedCharacter', lines)), keys.get(('BM_PeerTypedCharacter', lines))
            if ours is not None and peer is not None:
                row(f'keystroke at {lines} lines (us)', ours, 'plaintext', peer, 1.0)
    # Goals only where the brief of the work gives them: resizing, exposing
    # and scrolling against the text editor; the rest is information.
    window_labels = [
        ('resize', f'resize step, {RESIZE_STEPS} up and back', 1.0),
        ('expose', 'expose after a cover goes', 1.0),
        ('maximise', 'maximise', None),
        ('restore', 'restore', None),
        ('drag', 'scroll-bar drag step', 1.0),
        ('wheel', 'wheel notch', 1.0),
        ('page', 'trough click (page)', 1.0),
        ('preview', 'open print preview', None),
    ]
    for scale in window_scales if window_rows else ():
        for key, label, goal in window_labels:
            ours = windows.get((scale, 'slantpad', key))
            if ours is None:
                continue
            for peer_name, short in (('peer_plaintext', 'plaintext'), ('peer_mainwindow', 'mainwindow')):
                peer = windows.get((scale, peer_name, key))
                if peer is None:
                    continue
                g = goal if short == 'plaintext' else None
                info = '' if g is not None else ', info'
                row(f'{label}: CPU at scale {scale:g} (ms){info}', ours[0], short, peer[0], g, bar=g and 1.2)
                row(f'{label}: to last drawing at scale {scale:g} (ms){info}', ours[1], short, peer[1], g,
                    bar=g and 1.2)

    print()
    if args.scale:
        print(f'Display scale {args.scale:g}')
    if do_keys:
        print(f'Key to pixel: median of {args.keys} keys, median of {args.key_rounds} measurements per program and '
              'size')
    if window_rows:
        print(f'Window figures: means per action, medians of {args.window_rounds} interleaved rounds, under openbox; '
              'CPU until quiet (200 ms without drawing or CPU), time from the request to the last drawing')
    if do_start:
        print(f'Medians of {args.rounds} rounds (keystrokes: median of {args.repetitions} repetitions of editor_bench)')
    header = ('measure', 'slantpad', 'peer', 'peer value', 'ratio', 'goal', '')
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for r in [header] + rows:
        print('  '.join(str(c).ljust(widths[i]) for i, c in enumerate(r)).rstrip())
    print()
    print('all goals met' if not failed else 'goals missed: ' + '; '.join(failed))
    return 0


if __name__ == '__main__':
    sys.exit(main())
