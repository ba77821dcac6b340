"""Editing beside other programs, under a real window manager (openbox): the
program never holds the pointer or the keyboard for itself, and whatever the
user does elsewhere ends the editing cleanly. Run one target with
`python3 e2e/desktop.py PROGRAM NAME`."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, run_scenarios, wait_for  # noqa: E402
from scenarios import canvas_origin, check, has_frame, ink, no_frame  # noqa: E402
import xclose  # noqa: E402

# Openbox's stock theme puts iconify, maximise and close at the right end of
# the title bar, 16 pixels apart; these are their centres, counted from the
# frame's right edge.
ICONIFY_FROM_RIGHT = 44
MAXIMISE_FROM_RIGHT = 28
CLOSE_FROM_RIGHT = 12

OTHER = (900, 600, 300, 200)  # where the other client asks to be: x, y, width, height


class Desktop:
    """The program, while editing, beside another X client that counts the
    button presses it receives."""

    def __init__(self, program):
        self.s = Session(program, window_manager=True)
        self.other = None
        try:
            self.open()
        except BaseException:
            self.close()
            raise

    def open(self):
        x, y, w, h = OTHER
        self.other_log = os.path.join(self.s.tmp, 'other.log')
        self.other = subprocess.Popen(['xev', '-name', 'other-client', '-geometry', f'{w}x{h}+{x}+{y}',
                                       '-event', 'button'],
                                      env=self.s.env, stdout=open(self.other_log, 'w'), stderr=subprocess.STDOUT)
        self.other_wid = self.s.wait_window('other-client', timeout=20)
        self.s.start()
        self.wid = self.s.wait_window('Slantpad', timeout=20)
        img = self.s.wait_pixels(lambda i: canvas_origin(i) is not None, timeout=20, what='the canvas')
        cx, cy = canvas_origin(img)
        left, top, _, _ = self.s.client_rect(self.wid)
        self.canvas_offset = (cx - left, cy - top)
        self.anchor = (200, 300)

    def canvas(self):
        left, top, _, _ = self.s.client_rect(self.wid)
        return left + self.canvas_offset[0], top + self.canvas_offset[1]

    def around_text(self):
        cx, cy = self.canvas()
        ax, ay = cx + self.anchor[0], cy + self.anchor[1]
        return ax - 40, ay - 80, ax + 120, ay + 60

    def start_editing(self, text='Hello'):
        cx, cy = self.canvas()
        self.s.click(cx + self.anchor[0], cy + self.anchor[1])
        self.s.type(text)
        self.s.wait_pixels(lambda i: has_frame(i, self.around_text()) and ink(i, self.around_text()),
                           what='the editing frame and the text')

    def wait_editing_over(self):
        """The frame is gone and the text stays, wherever the window now is."""
        return self.s.wait_pixels(lambda i: no_frame(i, self.around_text()) and ink(i, self.around_text()),
                                  what='the text without its editing frame')

    def presses_received(self):
        with open(self.other_log) as f:
            return f.read().count('ButtonPress event')

    def title_bar(self):
        """The title bar's middle and the frame's right edge, on the screen."""
        left, top, width, _ = self.s.client_rect(self.wid)
        extents = self.s.frame_extents(self.wid)
        check(extents is not None and extents[2] >= 10, f'the window manager decorates the window: {extents}')
        right_edge = left + width + extents[1]
        return (left + width // 3, top - extents[2] // 2), right_edge

    def title_button(self, from_right):
        (_, y), right_edge = self.title_bar()
        return right_edge - from_right, y

    def running(self):
        return self.s.proc.poll() is None

    def mapped_windows(self):
        """Every window on the screen that is shown, pop-ups and tool tips
        included (they are children of the root that nobody decorates)."""
        r = subprocess.run(['xdotool', 'search', '--onlyvisible', '--maxdepth', '1', '--name', ''],
                           env=self.s.env, capture_output=True, text=True)
        return set(r.stdout.split())

    def make_small(self):
        """A window smaller than the canvas, so that both scroll bars show."""
        self.s.x('windowsize', '--sync', self.wid, 640, 520)
        left, top, width, height = self.s.client_rect(self.wid)
        silver = (192, 192, 192)
        self.s.wait_pixels(lambda i: canvas_origin(i) is not None and i.at(left + width - 8, top + 120) != silver
                           and i.at(left + 100, top + height - 30) != silver,
                           what='the small window with its scroll bars')

    def places(self):
        """Where each kind of widget is, on the screen, in the small window:
        the menu bar, a tool bar button, the tool bar's empty end, both
        scroll bars, the status bar and the frame's own edge beside it."""
        left, top, width, height = self.s.client_rect(self.wid)
        view_top = self.canvas()[1] - top
        return {
            'menu bar': (left + 30, top + 8),
            'tool bar button': (left + 25, top + (view_top + 26) // 2),
            'tool bar end': (left + width - 120, top + (view_top + 26) // 2),
            'vertical scroll bar': (left + width - 8, top + view_top + 200),
            'horizontal scroll bar': (left + 250, top + height - 30),
            'status bar': (left + 200, top + height - 10),
            'frame': (left + width - 3, top + height - 3),
        }

    def close(self):
        if self.other and self.other.poll() is None:
            self.other.terminate()
            self.other.wait(timeout=5)
        self.s.close()


def size_of(box):
    return box[2] - box[0], box[3] - box[1]


def check_not_resumed(d):
    """Keys typed after editing ended do not reach the text: a new click
    carries the text, unchanged, to the new point."""
    old_place = d.around_text()
    before = size_of(ink(d.s.screenshot(), old_place))
    d.s.type('xyz')
    d.anchor = (450, 380)
    cx, cy = d.canvas()
    d.s.click(cx + d.anchor[0], cy + d.anchor[1])
    d.s.key('Escape')
    img = d.s.wait_pixels(lambda i: ink(i, old_place) is None and ink(i, d.around_text()),
                          what='the text at the new click')
    after = size_of(ink(img, d.around_text()))
    check(all(abs(a - b) <= 2 for a, b in zip(after, before)), f'the text is unchanged: {before} then {after}')
    check(d.running(), 'still running')


def target_other_client(d):
    check(d.presses_received() == 0, 'the other client starts with no press')
    d.start_editing()
    x, y, w, h = d.s.client_rect(d.other_wid)
    d.s.click(x + w // 2, y + h // 2)
    wait_for(lambda: d.presses_received() >= 1, timeout=10, what='the other client to receive the click')
    d.wait_editing_over()
    check(d.running(), 'still running after the click elsewhere')


def target_close_button(d):
    d.start_editing()
    d.s.click(*d.title_button(CLOSE_FROM_RIGHT))
    try:
        code = d.s.exit_code(timeout=15)
    except subprocess.TimeoutExpired:
        raise AssertionError('the program did not end after its close button')
    check(code == 0, f'exit code {code}')


def target_title_drag(d):
    d.start_editing()
    before = d.s.client_rect(d.wid)
    (x, y), _ = d.title_bar()
    d.s.x('mousemove', '--sync', x, y)
    d.s.x('mousedown', 1)
    for step in range(1, 9):
        d.s.x('mousemove', '--sync', x + 10 * step, y + 8 * step)
    d.s.x('mouseup', 1)
    wait_for(lambda: d.s.client_rect(d.wid)[:2] == (before[0] + 80, before[1] + 64), timeout=10,
             what=f'the window to follow the drag from {before[:2]}')
    d.wait_editing_over()
    check_not_resumed(d)


def target_minimise_restore(d):
    d.start_editing()
    d.s.click(*d.title_button(ICONIFY_FROM_RIGHT))
    wait_for(lambda: d.s.map_state(d.wid) == 'IsUnMapped', timeout=10, what='the window to be minimised')
    # Activating a minimised window asks the window manager to restore it.
    d.s.x('windowactivate', d.wid)
    wait_for(lambda: d.s.map_state(d.wid) == 'IsViewable', timeout=10, what='the window to come back')
    d.wait_editing_over()
    check(d.running(), 'still running after minimise and restore')


def target_maximise(d):
    d.start_editing()
    before = d.s.client_rect(d.wid)
    d.s.click(*d.title_button(MAXIMISE_FROM_RIGHT))
    wait_for(lambda: d.s.client_rect(d.wid)[2] > before[2] + 100, timeout=10, what='the window to be maximised')
    d.wait_editing_over()
    check(d.running(), 'still running after maximising')


def target_alt_tab(d):
    d.start_editing()
    d.s.key('alt+Tab')
    d.wait_editing_over()
    d.s.key('alt+Tab')
    wait_for(lambda: d.s.x('getactivewindow', check=False) == d.wid, timeout=10, what='the program active again')
    check_not_resumed(d)


def stays(condition, seconds, what):
    """Watches for a while that something does not happen."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        check(condition(), what)
        time.sleep(0.1)


def text_ink(d, area, seconds=0.7):
    """The most ink the text shows over a blink of its caret."""
    most = 0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        most = max(most, (ink(d.s.screenshot(), area) or (0,) * 5)[4])
    return most


def handled_after(d, area, before, shown):
    """A key sent after the mouse comes after it in the same queue: once the
    letter shows, the mouse before it has been handled. A pop-up that took
    the keyboard would keep the letter from the text."""
    d.s.type('W')
    wait_for(lambda: (ink(d.s.screenshot(), area) or (0,) * 5)[4] > before or d.mapped_windows() != shown,
             timeout=15, what='the letter typed after the mouse')


def target_nothing_reacts_while_editing(d):
    """While editing no widget of the program answers the mouse or the
    context-menu keys: no menu or tip opens, nothing scrolls or lights up.
    Then the window manager's close ends the program at once."""
    d.make_small()
    d.start_editing()
    cx, cy = d.canvas()
    ax, ay = cx + d.anchor[0], cy + d.anchor[1]
    area = (ax - 60, ay - 220, ax + 260, ay + 60)
    shown = d.mapped_windows()
    first = d.s.screenshot()
    left, top, width, height = d.s.client_rect(d.wid)
    bars = [(left, top, left + width, cy - 1),  # menu bar and tool bar
            (left + width - 16, cy, left + width, top + height),  # vertical scroll bar
            (left, top + height - 40, left + width, top + height)]  # horizontal scroll bar and status bar
    still = [first.region(r) for r in bars]

    def unchanged(img, what):
        check(d.mapped_windows() == shown, f'{what}: no window opens (now {d.mapped_windows() - shown})')
        check(canvas_origin(img) == (cx, cy), f'{what}: the view did not scroll: {canvas_origin(img)}')
        for r, pixels in zip(bars, still):
            check(img.region(r) == pixels, f'{what}: the bars {r} look as they did')

    for name, (x, y) in d.places().items():
        d.s.x('mousemove', '--sync', x, y)
        # Long enough for a tool tip and for hover highlighting to show.
        stays(lambda: d.mapped_windows() == shown, 1.5, f'hovering over the {name} opens no window')
        unchanged(d.s.screenshot(), f'hovering over the {name}')
        before = text_ink(d, area)
        for button in (3, 4, 5, 6, 7, 2, 1):
            d.s.x('click', button)
        handled_after(d, area, before, shown)
        unchanged(d.s.screenshot(), f'the buttons and the wheel over the {name}')
    for keys in (('Menu',), ('shift+F10',), ('alt',), ('F10',)):
        before = text_ink(d, area)
        d.s.key(*keys)
        handled_after(d, area, before, shown)
        unchanged(d.s.screenshot(), f'the key {keys[0]}')
    check(has_frame(d.s.screenshot(), area), 'still editing')
    d.s.click(*d.title_button(CLOSE_FROM_RIGHT))
    try:
        code = d.s.exit_code(timeout=10)
    except subprocess.TimeoutExpired:
        raise AssertionError('the program did not end after its close button')
    check(code == 0, f'exit code {code}')


def open_context_menu(d):
    d.make_small()
    x, y = d.places()['vertical scroll bar']
    d.s.x('mousemove', '--sync', x, y)
    d.s.x('click', 3)


def open_angle_dialog(d):
    d.s.key('alt+s')
    d.s.key('a')


def open_file_dialog(d):
    d.s.key('ctrl+o')


def close_during(open_loop, by_button):
    """A window manager's close ends the program with its exit code 0 while a
    loop of a menu or a dialog runs inside the main loop."""
    def target(d):
        shown = d.mapped_windows()
        open_loop(d)
        wait_for(lambda: d.mapped_windows() - shown, timeout=15, what='the menu or dialog to show')
        if by_button:
            d.s.click(*d.title_button(CLOSE_FROM_RIGHT))
        else:
            # A menu holds the pointer: its close comes as the close button
            # sends it, from the window manager's key binding say.
            xclose.close_window(f':{d.s.display}', int(d.wid))
        try:
            code = d.s.exit_code(timeout=10)
        except subprocess.TimeoutExpired:
            raise AssertionError('the program did not end after the close')
        check(code == 0, f'exit code {code}')
    return target


TARGETS = {
    'other_client': target_other_client,
    'close_button': target_close_button,
    'title_drag': target_title_drag,
    'minimise_restore': target_minimise_restore,
    'maximise': target_maximise,
    'alt_tab': target_alt_tab,
    'nothing_reacts_while_editing': target_nothing_reacts_while_editing,
    'close_during_context_menu': close_during(open_context_menu, by_button=False),
    'close_during_angle_dialog': close_during(open_angle_dialog, by_button=True),
    'close_during_file_dialog': close_during(open_file_dialog, by_button=True),
}


def with_desktop(target):
    def run(program):
        d = Desktop(program)
        try:
            target(d)
        finally:
            d.close()
    return run


if __name__ == '__main__':
    run_scenarios({name: with_desktop(t) for name, t in TARGETS.items()}, lambda program: program)
