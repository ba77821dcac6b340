"""The screen always shows the current state. A seeded random history of
edits, angle changes, moves, scrolls, resizes, bars, New and Open, other
windows and dialogs runs on one program; after each step a second, fresh
program is brought straight to the same state (same window, bars and
scrolling, the angle set, a click at the anchor, the lines typed and the
caret put in place with arrows) and both windows must show the same pixels,
caret on and caret off alike. Fixed histories check the leftovers found so
far. Run one with `python3 e2e/differential.py PROGRAM NAME`; the history's
seed comes from SLANTPAD_DIFF_SEED, or else from the date, and is printed."""
import datetime
import hashlib
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, Timeout, run_scenarios, stop, wait_for  # noqa: E402
from scenarios import SILVER, check, ink, open_angle_dialog, wide_canvas_origin  # noqa: E402

ANGLE_DIALOG = '请输入角度'
LETTERS = 'abcdefghijklmnopqrstuvwxyzHW'
SAMPLE_SECONDS = 1.3  # two blinks of the caret, so both of its pictures show


def out_folder():
    folder = os.environ.get('SLANTPAD_DIFF_OUT') or os.path.join(tempfile.gettempdir(), 'slantpad-differential')
    os.makedirs(folder, exist_ok=True)
    return folder


def save_region(rows, width, path):
    """Writes the rows of a region as a PNG."""
    data = b'P6\n%d %d\n255\n' % (width, len(rows)) + b''.join(rows)
    subprocess.run(['convert', 'ppm:-', path], input=data, check=True)


class Program:
    """The program on a display of its own, at scale k, in a window of
    `size` units at the top-left of the screen."""

    def __init__(self, program, k, size, args=()):
        self.k = k
        env = {'QT_SCALE_FACTOR': str(k)} if k != 1 else None
        self.s = Session(program, args=args, env=env, size=(1100 * k, 880 * k))
        self.size = size
        self.other = None
        try:
            self.s.start()
            self.wid = self.s.wait_window('Slantpad', timeout=20)
            self.resize(*size)
            img = self.s.wait_pixels(lambda i: wide_canvas_origin(i, k) is not None, timeout=20,
                                     what='the canvas')
            self.origin = wide_canvas_origin(img, k)
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.other:
            stop(self.other)
        self.s.close()

    # Where things are, in screen pixels.
    def canvas_point(self, x, y):
        """A canvas point, in units, of the unscrolled view with both bars."""
        return self.origin[0] + x * self.k, self.origin[1] + y * self.k

    def window_rect(self):
        _, _, width, height = self.s.geometry(self.wid)
        return 0, 0, width, height

    def focus(self):
        self.s.x('windowfocus', '--sync', self.wid, check=False)

    def rest_pointer(self):
        """The pointer over the middle of the view, where it lights up nothing."""
        _, _, w, h = self.window_rect()
        self.s.x('mousemove', '--sync', w // 2, h // 2)

    # What a user does.
    def click(self, x, y):
        self.s.click(x, y)

    def type(self, text):
        self.s.type(text)

    def key(self, *keys):
        self.s.key(*keys)

    def resize(self, width, height):
        self.size = (width, height)
        self.s.x('windowsize', '--sync', self.wid, width * self.k, height * self.k)
        wait_for(lambda: self.window_rect()[2:] == (width * self.k, height * self.k), timeout=10,
                 what='the new window size')

    def angle(self, value):
        """Settings > Angle; None cancels it with Esc."""
        open_angle_dialog(self.s, self.wid)
        if value is None:
            self.key('Escape')
        else:
            self.key('Tab')
            self.key('ctrl+a')
            if value < 0:
                self.key('minus')  # xdotool would take "-30" for an option
            self.type(str(abs(value)))
            self.key('Return')
        wait_for(lambda: not self.s.windows(ANGLE_DIALOG), timeout=10, what='the angle dialog to close')
        self.focus()

    def menu(self, *keys):
        self.focus()
        for key in keys:
            self.key(key)

    def new(self):
        self.focus()
        self.key('ctrl+n')

    def open(self, path):
        self.focus()
        self.key('ctrl+o')
        dialog = wait_for(lambda: [w for w in self.s.windows('.') if w != self.wid and self.s.window_name(w)
                                   and 'Slantpad' not in self.s.window_name(w)], timeout=15, what='the file dialog')
        self.s.wait_focus(dialog[0])
        self.type(path)
        self.key('Return')
        name = os.path.basename(path)
        wait_for(lambda: self.s.window_name(self.wid) == f'{name} - Slantpad', timeout=15, what='the opened file')
        self.focus()

    def wheel(self, button, times):
        self.rest_pointer()
        for _ in range(times):
            self.s.x('click', button)

    def scroll_bar(self, where):
        """Clicks the vertical scroll bar's trough near its top or bottom end,
        if the window shows one there."""
        _, _, w, h = self.window_rect()
        x = w - 7 * self.k
        img = self.s.screenshot()
        for y in (range(h // 4, h // 2) if where == 'top' else range(3 * h // 4, h // 2, -1)):
            p = img.at(x, y)
            # The trough: light grey, neither the canvas, the white beyond
            # it, the border, nor the bar's darker thumb.
            if p != SILVER and p not in ((255, 255, 255), (0, 0, 0)) and min(p) > 215 and p[0] == p[1] == p[2]:
                self.click(x, y)
                return True
        return False

    def cover(self):
        """Another client's window put over the view, then taken away."""
        size = f'{220 * self.k}x{160 * self.k}+{150 * self.k}+{150 * self.k}'
        self.other = subprocess.Popen(['xev', '-name', 'covering-client', '-geometry', size],
                                      env=self.s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.s.wait_window('covering-client', timeout=15)
        stop(self.other)
        self.other = None
        wait_for(lambda: not self.s.windows('covering-client'), timeout=10, what='the other window to go')
        self.focus()

    # What it shows.
    def shot(self):
        left, top, right, bottom = self.window_rect()
        return self.s.screenshot().region((left, top, right, bottom))


# Spaces the samples unevenly: a screenshot that takes as long as half a
# blink would otherwise catch each program's caret in the same phase every
# time. Its own generator leaves the history's seeded one alone.
_JITTER = random.Random()


def pictures(a, b):
    """The distinct pictures each program shows over two blinks, sampled in
    turn."""
    seen = ({}, {})
    deadline = time.monotonic() + SAMPLE_SECONDS
    while time.monotonic() < deadline:
        for program, found in zip((a, b), seen):
            rows = program.shot()
            found.setdefault(hashlib.sha1(b''.join(rows)).hexdigest(), rows)
        time.sleep(_JITTER.uniform(0, 0.15))
    return seen


class Model:
    """The editor's state as the history leaves it: the lines, the caret's
    line and column, the angle, and how to come back to the anchor and the
    view (the view actions before the click, and those since)."""

    def __init__(self):
        self.lines = ['']
        self.line = 0
        self.column = 0
        self.angle = 45
        self.dialog = 0
        self.tracking = False
        self.clicked = None  # the click's screen point, once the text has an anchor
        self.before = []  # view actions before the click
        self.after = []  # view actions since
        self.keyed = False  # a key came since the click: the caret stands at its place

    def view_action(self, action):
        (self.after if self.clicked else self.before).append(action)

    def new(self):
        self.lines, self.line, self.column, self.angle = [''], 0, 0, 45
        self.before = self.before + self.after + [('new',)]
        self.after = []
        self.clicked = None

    def click(self, point):
        self.before = self.before + self.after
        self.after = []
        self.clicked = point
        self.tracking = True
        self.keyed = False

    def letter(self, c):
        line = self.lines[self.line]
        self.lines[self.line] = line[:self.column] + c + line[self.column:]
        self.column += 1
        self.keyed = True

    def enter(self):
        line = self.lines[self.line]
        self.lines[self.line] = line[:self.column]
        self.lines.insert(self.line + 1, line[self.column:])
        self.line += 1
        self.column = 0
        self.keyed = True

    def backspace(self):
        # Backspace at the very start changes nothing and places no caret.
        if self.column > 0:
            line = self.lines[self.line]
            self.lines[self.line] = line[:self.column - 1] + line[self.column:]
            self.column -= 1
            self.keyed = True
        elif self.line > 0:
            self.column = len(self.lines[self.line - 1])
            self.lines[self.line - 1] += self.lines.pop(self.line)
            self.line -= 1
            self.keyed = True

    def describe(self):
        where = 'editing' if self.tracking else 'idle'
        return f'{where}, angle {self.angle}, caret {self.line}:{self.column}, lines {self.lines!r}'


def replay(p, actions):
    for action in actions:
        kind = action[0]
        if kind == 'resize':
            p.resize(*action[1:])
        elif kind == 'bar':
            p.menu('alt+v', action[1])
        elif kind == 'wheel':
            p.wheel(*action[1:])
        elif kind == 'scroll_bar':
            p.scroll_bar(action[1])
        elif kind == 'new':
            p.new()
        else:
            raise AssertionError(f'no replay for {action}')


def arrows_to(model):
    """The arrow keys that take the caret from the end of the typed text to
    the model's line and column."""
    keys = ['Up'] * (len(model.lines) - 1 - model.line)
    column = len(model.lines[-1])
    for line in range(len(model.lines) - 2, model.line - 1, -1):
        column = min(column, len(model.lines[line]))
    keys += ['Left'] * max(0, column - model.column) + ['Right'] * max(0, model.column - column)
    return keys


def fresh(program, k, size, model):
    """A new program brought to the model's state the plain way."""
    p = Program(program, k, size)
    try:
        replay(p, model.before)
        if model.clicked:
            if model.angle != 45:
                p.angle(model.angle)
            p.click(*model.clicked)
            for i, line in enumerate(model.lines):
                if i:
                    p.key('Return')
                if line:
                    p.type(line)
            keys = arrows_to(model)
            if keys:
                p.key(*keys)
            if not model.tracking:
                p.key('Escape')
                replay(p, model.after)
        elif model.angle != 45:
            p.angle(model.angle)
        p.rest_pointer()
        return p
    except BaseException:
        p.close()
        raise


def difference(a, b, width):
    """How many pixels two pictures of the same size differ in, and where."""
    n, box = 0, None
    for y, (ra, rb) in enumerate(zip(a, b)):
        if ra == rb:
            continue
        for x in range(width):
            if ra[3 * x:3 * x + 3] != rb[3 * x:3 * x + 3]:
                n += 1
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x),
                                                         max(box[3], y))
    return n, box


def compare(history, reference, label, seed, step):
    """Both programs show the same set of pictures. A picture that has not
    settled yet (a repaint on its way) shows in one sampling only, so the
    sampling is repeated for a while before a difference counts."""
    history.rest_pointer()
    last = [None]
    # Everything each has shown over all samplings: on a loaded machine one
    # sampling may catch a caret in one phase only.
    shown = ({}, {})

    def same():
        a, b = pictures(history, reference)
        last[0] = (a, b)
        shown[0].update(a)
        shown[1].update(b)
        return set(a) == set(b) or set(shown[0]) == set(shown[1])
    try:
        wait_for(same, timeout=6, interval=0.1, what='the same pictures')
        return None
    except Timeout:
        a, b = last[0]
        width = history.window_rect()[2]
        base = os.path.join(out_folder(), f'{label}-seed{seed}-step{step}')
        for name, found in (('history', a), ('fresh', b)):
            for i, rows in enumerate(found.values()):
                save_region(rows, width, f'{base}-{name}-{i}.png')
        nearest = []
        for key in set(a) - set(b):
            if b:
                nearest.append(min((difference(a[key], rows, width) for rows in b.values()),
                                   key=lambda d: d[0]))
        where = ', '.join(f'{n} pixels within {box}' for n, box in nearest)
        return (f'{len(set(a) - set(b))} of the history\'s {len(a)} pictures are not among the fresh '
                f'program\'s {len(b)} (nearest: {where}); saved as {base}-*.png')


def random_letters(rng, n):
    return ''.join(rng.choice(LETTERS) for _ in range(n))


def history_plan(rng):
    """The kinds of step, in trackings: a few view actions, a click (somewhere
    or near an edge), some edits or none, Esc."""
    idle = ['angle', 'angle_esc', 'new', 'open', 'wheel', 'scroll_bar', 'resize', 'bar', 'cover']
    while True:
        for kind in rng.choices(idle, [4, 1, 1, 1, 2, 1, 2, 1, 1], k=rng.randint(0, 2)):
            yield kind
        yield rng.choices(['move', 'edge'], [3, 1])[0]
        if rng.random() < 0.25:
            # A move only: the caret may be on at its click point at Esc.
            yield 'esc'
            continue
        yield 'letters'
        for kind in rng.choices(['letters', 'long', 'enter', 'backspace', 'cover'], [3, 1, 2, 1, 1],
                                k=rng.randint(0, 2)):
            yield kind
        yield 'esc'


def run_history(program, k, seed, steps=12):
    rng = random.Random(seed)
    label = f'scale{k}'
    print(f'history at scale {k}, seed {seed} (SLANTPAD_DIFF_SEED={seed} repeats it)', flush=True)
    size = (700, 520)
    model = Model()
    p = Program(program, k, size)
    try:
        files = os.path.join(p.s.tmp, 'notes.txt')
        with open(files, 'w') as f:
            f.write('notes')
        failures = []
        plan = history_plan(random.Random(f'{seed} plan'))  # the same steps whatever their details
        for step in range(1, steps + 1):
            _, _, w, h = p.window_rect()
            kind = next(plan)
            if kind in ('letters', 'long'):
                text = random_letters(rng, rng.randint(1, 4) if kind == 'letters' else rng.randint(8, 14))
                p.type(text)
                for c in text:
                    model.letter(c)
                what = f'typed {text!r}'
            elif kind == 'enter':
                p.key('Return')
                model.enter()
                what = 'Enter'
            elif kind == 'backspace':
                n = rng.randint(1, 3)
                p.key(*['BackSpace'] * n)
                for _ in range(n):
                    model.backspace()
                what = f'{n} x Backspace'
            elif kind == 'esc':
                p.key('Escape')
                model.tracking = False
                what = 'Esc'
            elif kind in ('move', 'edge'):
                if kind == 'move':
                    point = (rng.randint(60 * k, w - 140 * k), rng.randint(140 * k, h - 90 * k))
                else:  # near the right or bottom edge, so the text runs past it
                    point = rng.choice([(w - rng.randint(40, 70) * k, rng.randint(180 * k, h - 90 * k)),
                                        (rng.randint(60 * k, w - 140 * k), h - rng.randint(50, 60) * k)])
                p.click(*point)
                model.click(point)
                caret = rng.random() < 0.5
                what = f'click at {point}'
                if caret:
                    # Wait until the caret has shown once at the click point.
                    area = (point[0] - 6 * k, point[1] - 6 * k, point[0] + 20 * k, point[1] + 20 * k)
                    before = p.s.screenshot().region(area)
                    try:
                        wait_for(lambda: p.s.screenshot().region(area) != before, timeout=3, interval=0.05,
                                 what='the caret')
                        what += ', the caret shown'
                    except Timeout:
                        what += ', the caret not seen'
            elif kind in ('angle', 'angle_esc'):
                value = rng.choice([0, 30, 90, -30, 60, 45, 120]) if kind == 'angle' else None
                p.angle(value)
                if value is not None:
                    model.angle = value
                what = f'angle {value}' if value is not None else 'angle dialog cancelled'
            elif kind in ('new', 'open'):
                if kind == 'new':
                    p.new()
                else:
                    p.open(files)
                model.new()
                what = 'File > New' if kind == 'new' else 'File > Open'
            elif kind == 'wheel':
                button = rng.choice([4, 5, 5, 6, 7, 7])
                times = rng.randint(1, 4)
                p.wheel(button, times)
                model.view_action(('wheel', button, times))
                what = f'wheel {button} x {times}'
            elif kind == 'scroll_bar':
                where = rng.choice(['top', 'bottom'])
                p.scroll_bar(where)
                model.view_action(('scroll_bar', where))
                what = f'scroll bar near its {where}'
            elif kind == 'resize':
                new = (rng.randint(520, 1000), rng.randint(420, 800))
                p.resize(*new)
                model.view_action(('resize',) + new)
                what = f'window {new[0]} x {new[1]}'
            elif kind == 'bar':
                key = rng.choice(['t', 's'])
                p.menu('alt+v', key)
                model.view_action(('bar', key))
                what = 'toolbar toggled' if key == 't' else 'status bar toggled'
            else:
                p.cover()
                what = 'another window over the view and away'
            print(f'step {step}: {what}; {model.describe()}', flush=True)
            if model.tracking and not model.keyed:
                # The caret starts at the click point, not at its line and
                # column: no fresh program shows that until a key places it.
                continue
            reference = fresh(program, k, size, model)
            try:
                difference = compare(p, reference, label, seed, step)
            finally:
                reference.close()
            if difference:
                failures.append(f'step {step} ({what}; {model.describe()}): {difference}')
                print(f'seed {seed}, step {step}: DIFFERENT: {difference}', flush=True)
        check(not failures, f'seed {seed} at scale {k}: the screen differs from a fresh program at '
              + '; '.join(failures))
    finally:
        p.close()


def history_seed():
    value = os.environ.get('SLANTPAD_DIFF_SEED')
    if value:
        return int(value)
    return int(datetime.date.today().strftime('%Y%m%d'))


# Fixed histories of the leftovers found so far.

def not_silver(p):
    return p != SILVER


def old_text_after_angle(program, k):
    """Text turned by the angle command, then a click elsewhere and a letter:
    nothing of the text stays at its old place."""
    p = Program(program, k, (800, 600))
    try:
        old = p.canvas_point(150, 300)
        p.click(*old)
        p.type('HelloHello')
        p.key('Return')
        p.type('Worldabc')
        p.key('Escape')
        around_old = (old[0] - 40 * k, old[1] - 130 * k, old[0] + 70 * k, old[1] + 40 * k)
        p.s.wait_pixels(lambda i: ink(i, around_old) is not None, what='the text at its first place')
        p.angle(90)
        # The view shows the text upright at its old place.
        p.s.wait_pixels(lambda i: (lambda b: b is not None and b[3] - b[1] > 60 * k)(ink(i, around_old)),
                        what='the text turned at its old place')
        new = p.canvas_point(550, 420)
        type_elsewhere_and_check_old_place(p, new, (40 * k, 130 * k, 70 * k, 40 * k), around_old)
    finally:
        p.close()


def type_elsewhere_and_check_old_place(p, new, reach, around_old):
    """Clicks at `new`, types a letter, and checks that no ink of the text is
    left within `around_old`; `reach` is how far the new text may reach
    left, up, right and down of the click."""
    p.click(*new)
    p.type('x')
    around_new = (new[0] - reach[0], new[1] - reach[1], new[0] + reach[2], new[1] + reach[3])
    p.s.wait_pixels(lambda i: ink(i, around_new) is not None, what='the text at its new place')
    try:
        p.s.wait_pixels(lambda i: ink(i, around_old) is None, timeout=3, what='the old place clear')
    except Timeout:
        left = ink(p.s.screenshot(), around_old)
        raise AssertionError(f'{left[4]} ink pixels of the text stay at its old place, within {left[:4]}')


def caret_mark_after_move(program, k):
    """A caret shown at a click point when editing ends there leaves no mark
    once the text moves on."""
    p = Program(program, k, (800, 600))
    try:
        first = p.canvas_point(150, 250)
        p.click(*first)
        p.type('abc')
        p.key('Escape')
        second = p.canvas_point(450, 250)
        caret_area = (second[0] - 8 * k, second[1] - 8 * k, second[0] + 24 * k, second[1] + 24 * k)
        p.s.wait_pixels(lambda i: i.count(caret_area, not_silver) == 0, what='a clear second place')
        p.click(*second)
        p.s.wait_pixels(lambda i: i.count(caret_area, not_silver) > 10 * k, timeout=5,
                        what='the caret shown at the second place')
        p.key('Escape')
        third = p.canvas_point(300, 450)
        p.click(*third)
        p.type('d')
        around_third = (third[0] - 40 * k, third[1] - 80 * k, third[0] + 70 * k, third[1] + 40 * k)
        p.s.wait_pixels(lambda i: ink(i, around_third) is not None, what='the text at the third place')
        try:
            p.s.wait_pixels(lambda i: i.count(caret_area, not_silver) == 0, timeout=3,
                            what='the second place clear')
        except Timeout:
            left = p.s.screenshot().count(caret_area, not_silver)
            raise AssertionError(f'{left} pixels of a caret mark stay at the second place')
    finally:
        p.close()


def settled_box(p, area, grown):
    """The ink box of the text within area once two screenshots in a row
    agree on it and `grown` accepts it."""
    last = [None]

    def probe():
        box = ink(p.s.screenshot(), area)
        steady = box is not None and box == last[0] and grown(box)
        last[0] = box
        return box if steady else None
    return wait_for(probe, timeout=15, interval=0.1, what='the whole text shown')


def old_text_past_edge(program, k, reveal):
    """Text that ran past the edge of a small window, the hidden part then
    shown (a larger window, scrolling, the status bar hidden), then a click
    elsewhere and a letter: nothing of the text stays behind."""
    p = Program(program, k, (600, 450))
    try:
        _, _, w, h = p.window_rect()
        inside = (p.origin[0] + k, p.origin[1] + k, w - 20 * k, h - 40 * k)
        img = p.s.screenshot()
        if reveal == 'status_bar':
            # Just above the bottom of the view: the text's first letters
            # hang below it.
            x = p.origin[0] + 20 * k
            bottom = next(y for y in range(p.origin[1] + k, h) if img.at(x, y) != SILVER)
            old = (p.origin[0] + 250 * k, bottom - 6 * k)
        else:
            old = p.canvas_point(540, 200)
        p.click(*old)
        p.type('abcdefghij')
        p.key('Escape')
        band = (inside[0], old[1] - 110 * k, inside[2], min(inside[3], old[1] + 30 * k))
        cut = settled_box(p, band, lambda b: True)
        if reveal == 'resize':
            p.resize(1000, 800)
            grown = lambda b: b[2] > cut[2]  # noqa: E731
        elif reveal == 'scroll':
            p.wheel(7, 3)
            grown = lambda b: b[2] - b[0] > cut[2] - cut[0]  # noqa: E731
        else:
            p.menu('alt+v', 's')
            grown = lambda b: b[3] > cut[3]  # noqa: E731
        _, _, w, h = p.window_rect()
        band = (inside[0], old[1] - 110 * k, w - 20 * k, old[1] + 30 * k)
        shown = settled_box(p, band, grown)
        around_old = (shown[0] - 3 * k, shown[1] - 3 * k, shown[2] + 3 * k, shown[3] + 3 * k)
        new = (p.origin[0] + 60 * k, p.origin[1] + 120 * k)
        type_elsewhere_and_check_old_place(p, new, (20 * k, 40 * k, 40 * k, 20 * k), around_old)
    finally:
        p.close()


class Runner:
    def __init__(self, program):
        self.program = program


SCENARIOS = {
    'history': lambda r: run_history(r.program, 1, history_seed()),
    'history_scale2': lambda r: run_history(r.program, 2, history_seed()),
    'old_text_after_angle': lambda r: old_text_after_angle(r.program, 1),
    'old_text_after_angle_scale2': lambda r: old_text_after_angle(r.program, 2),
    'caret_mark_after_move': lambda r: caret_mark_after_move(r.program, 1),
    'caret_mark_after_move_scale2': lambda r: caret_mark_after_move(r.program, 2),
    'old_text_past_edge': lambda r: old_text_past_edge(r.program, 1, 'resize'),
    'old_text_past_edge_scale2': lambda r: old_text_past_edge(r.program, 2, 'resize'),
    'old_text_scrolled_into_view': lambda r: old_text_past_edge(r.program, 1, 'scroll'),
    'old_text_below_status_bar': lambda r: old_text_past_edge(r.program, 1, 'status_bar'),
}

if __name__ == '__main__':
    run_scenarios(SCENARIOS, Runner)
