"""Pinyin through IBus or fcitx5: the real program under Xvfb, in a D-Bus
session of its own with its own input-method daemon and pinyin engine.
While "nihao" is being composed, the composition shows beside the caret;
a space must insert "你好" once, and the composition is gone. Run it with
`python3 e2e/ime.py PROGRAM [ibus|fcitx5]`; it exits with 77 (skipped) only
when the input method itself cannot be started on this machine."""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, Timeout, wait_for  # noqa: E402
from scenarios import (canvas_origin, check, focus, has_frame, ink, is_silver, is_text, no_frame,  # noqa: E402
                       open_angle_dialog)

SKIP = 77
MEMCONF = '/usr/libexec/ibus-memconf'
GLYPH = 16  # the editor's font height; a CJK glyph is as wide as it is high


class Unavailable(Exception):
    """IBus cannot run here: the test is skipped, not failed."""


def run(env, *args, timeout=10):
    try:
        return subprocess.run(list(args), env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, 124, '', 'timed out')


def ensure_machine_id():
    # D-Bus and IBus name their address files after the machine id.
    if any(os.path.exists(p) and os.path.getsize(p) > 0 for p in ('/etc/machine-id', '/var/lib/dbus/machine-id')):
        return
    if os.geteuid() != 0:
        raise Unavailable('there is no machine id and only root may create one')
    if subprocess.run(['dbus-uuidgen', '--ensure'], capture_output=True).returncode != 0:
        raise Unavailable('dbus-uuidgen could not create a machine id')


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class PrivateBus:
    """A private session bus for one input-method daemon. Everything it
    starts, it stops."""
    TOOLS = ()
    LOG = 'im.log'

    def __init__(self, env, tmp):
        for tool in ('dbus-daemon',) + self.TOOLS:
            if not shutil.which(tool):
                raise Unavailable(f'{tool} is not installed')
        ensure_machine_id()
        self.env = dict(env)
        self.tmp = tmp
        self.procs = []
        self.log = open(os.path.join(tmp, self.LOG), 'w')
        try:
            self._start_bus()
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start_bus(self):
        # No service activation: a client asking for the daemon before it has
        # taken its name would otherwise start a second one with the user's
        # settings, which takes the name and leaves the test's daemon out.
        config = os.path.join(self.tmp, 'bus.conf')
        with open(config, 'w') as f:
            f.write(BUS_CONFIG)
        bus = subprocess.Popen(['dbus-daemon', f'--config-file={config}', '--nofork', '--nopidfile',
                                '--print-address=1'],
                               env=self.env, stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.procs.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            raise Unavailable('dbus-daemon did not start')
        self.env['DBUS_SESSION_BUS_ADDRESS'] = address

    def kill(self):
        """Kills the input-method daemon at once, as a crash would end it."""
        self.daemon.kill()
        self.daemon.wait()

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs = []
        self.log.close()


class InputMethod(PrivateBus):
    """IBus on the private bus, libpinyin selected."""
    TOOLS = ('ibus-daemon', 'ibus')
    LOG = 'ibus.log'

    def _start(self):
        if not os.path.exists(MEMCONF):
            raise Unavailable(f'{MEMCONF} is missing')
        self.daemon = subprocess.Popen(
            ['ibus-daemon', '--panel=disable', f'--config={MEMCONF}', '--verbose'],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.procs.append(self.daemon)
        try:
            ibus_address = wait_for(self.address, timeout=20, interval=0.1, what='ibus-daemon')
        except Timeout:
            raise Unavailable('ibus-daemon did not come up on the session bus')
        self.env['IBUS_ADDRESS'] = ibus_address
        engines = run(self.env, 'ibus', 'list-engine').stdout
        if 'libpinyin' not in engines:
            raise Unavailable('the libpinyin engine is not installed')
        # The engine may need a moment after the daemon answers.
        self.use('libpinyin')

    def address(self):
        if any(p.poll() is not None for p in self.procs):
            raise Timeout('ibus-daemon or dbus-daemon exited')
        r = run(self.env, 'ibus', 'address')
        out = r.stdout.strip()
        if r.returncode != 0 or not out or out == '(null)':
            return None
        # The address file is written before the daemon serves: wait until it answers.
        return out if run(self.env, 'ibus', 'list-engine').returncode == 0 else None

    def use(self, engine):
        """Makes ENGINE the one every input context types with."""
        def select():
            run(self.env, 'ibus', 'engine', engine)
            return run(self.env, 'ibus', 'engine').stdout.strip() == engine
        wait_for(select, timeout=20, interval=0.2, what=f'the {engine} engine')

    def ready(self):
        return True  # the engine was selected for every context before the program started

    def program_env(self):
        return {
            'DBUS_SESSION_BUS_ADDRESS': self.env['DBUS_SESSION_BUS_ADDRESS'],
            'IBUS_ADDRESS': self.env['IBUS_ADDRESS'],
            'QT_IM_MODULE': 'ibus',
            'GTK_IM_MODULE': 'ibus',
            'XMODIFIERS': '@im=ibus',
            'IBUS_ENABLE_SYNC_MODE': '1',
        }


FCITX_PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
"""


class Fcitx5(PrivateBus):
    """fcitx5 on the private bus with its pinyin engine, active from the start
    in every input context, with settings of its own."""
    TOOLS = ('fcitx5', 'fcitx5-remote')
    LOG = 'fcitx5.log'

    def _start(self):
        if not os.path.exists('/usr/share/fcitx5/addon/pinyin.conf'):
            raise Unavailable('the fcitx5 pinyin engine is not installed')
        self.config = os.path.join(self.tmp, 'fcitx5-config')
        os.makedirs(os.path.join(self.config, 'fcitx5'), exist_ok=True)
        with open(os.path.join(self.config, 'fcitx5', 'profile'), 'w') as f:
            f.write(FCITX_PROFILE)
        with open(os.path.join(self.config, 'fcitx5', 'config'), 'w') as f:
            f.write('[Behavior]\nActiveByDefault=True\n')
        self.env['XDG_CONFIG_HOME'] = self.config
        self._start_daemon()

    def _start_daemon(self):
        self.daemon = subprocess.Popen(['fcitx5', '--disable=wayland,waylandim,kimpanel,notificationitem'],
                                       env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.procs.append(self.daemon)

        def serving():
            if any(p.poll() is not None for p in self.procs):
                raise Timeout('fcitx5 or dbus-daemon exited')
            return run(self.env, 'fcitx5-remote').returncode == 0
        try:
            wait_for(serving, timeout=20, interval=0.1, what='fcitx5')
        except Timeout:
            raise Unavailable('fcitx5 did not come up on the session bus')

    def restart(self):
        """Starts the daemon again after kill(), on the same session bus."""
        self.procs.remove(self.daemon)
        self._start_daemon()

    def ready(self):
        """Whether the focused input context types pinyin now."""
        state = run(self.env, 'fcitx5-remote').stdout.strip()
        if state == '1':
            run(self.env, 'fcitx5-remote', '-o')  # a context made before the engine was loaded
            return False
        name = run(self.env, 'fcitx5-remote', '-n').stdout.strip()
        return state == '2' and name == 'pinyin'

    def program_env(self):
        return {
            'DBUS_SESSION_BUS_ADDRESS': self.env['DBUS_SESSION_BUS_ADDRESS'],
            'XDG_CONFIG_HOME': self.config,
            'QT_IM_MODULE': 'fcitx',
            'GTK_IM_MODULE': 'fcitx',
            'XMODIFIERS': '@im=fcitx',
        }


METHODS = {'ibus': InputMethod, 'fcitx5': Fcitx5}


def cells(box, img, predicate=is_text):
    """The ink of each glyph cell along a horizontal baseline: the number of
    text pixels in every GLYPH-wide column band from the left of the ink."""
    left, top, right, bottom, _ = box
    bands = []
    x = left
    while x <= right:
        bands.append(img.count((x, top, min(x + GLYPH, right + 1), bottom + 1), predicate))
        x += GLYPH
    return bands


def check_two_glyphs(img, area, when):
    box = ink(img, area)
    check(box is not None, f'{when}: no text')
    left, top, right, bottom, n = box
    width, height = right - left + 1, bottom - top + 1
    # Two CJK glyphs at 16 px: about 32 px wide and nearly as high as the
    # font. "nihao" in Latin letters would be wider and lower; four glyphs
    # (a commit inserted twice) about 64 px.
    check(2 * GLYPH - 10 <= width <= 2 * GLYPH + 2, f'{when}: ink {width} px wide, not two glyphs: {box}')
    check(height >= GLYPH - 5, f'{when}: ink {height} px high, lower than CJK glyphs: {box}')
    check(height <= GLYPH + 4, f'{when}: ink {height} px high, more than one line: {box}')
    bands = cells(box, img)
    check(len(bands) == 2 and min(bands) > 20, f'{when}: ink per glyph cell {bands}, not two glyphs')
    return box


def composition_ink(img, ax, ay):
    """Text pixels of the composition window below the caret's far end: at
    angle 0 the caret runs from (ax, ay) down one line, and the window
    opens under that line at its left edge."""
    return img.count((ax - 2, ay + GLYPH + 4, ax + 90, ay + 3 * GLYPH), is_text)


def start_program(s, ime):
    """Starts the program with the input method and waits for its canvas:
    the main window and the canvas's top-left corner on the screen."""
    s.start(ime.program_env())
    wid = s.wait_window('Slantpad', timeout=20)
    img = s.wait_pixels(lambda i: canvas_origin(i) is not None, timeout=20, what='the canvas')
    return wid, canvas_origin(img)


def set_angle_zero(s, wid):
    """Angle 0, so that glyphs lie along a horizontal baseline."""
    try:
        open_angle_dialog(s, wid)
    except Timeout:
        # The input method's daemon may still be loading its engine and hold
        # the keys back: ask once more.
        s.key('Escape')
        open_angle_dialog(s, wid)
    s.key('Return')
    wait_for(lambda: not s.windows('请输入角度'), what='the angle dialog to close')


def compose(s, ime, method, wid, at, area):
    """Clicks at AT to edit there and types "nihao" with the input method."""
    focus(s, wid)
    s.click(*at)
    s.wait_pixels(lambda i: has_frame(i, area), what='the editing frame')
    wait_for(ime.ready, timeout=30, interval=0.2, what=f'{method} to type pinyin in the program')
    s.type('nihao')


def shown_windows(s, pid):
    r = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(pid)], env=s.env, capture_output=True,
                       text=True)
    return r.stdout.split()


def descendants(s, wid):
    """The X windows inside a window (a view's own, its scroll bars'), as
    xdotool writes window ids."""
    r = subprocess.run(['xwininfo', '-tree', '-id', str(wid)], env=s.env, capture_output=True, text=True)
    return {str(int(m, 16)) for m in re.findall(r'^\s+(0x[0-9a-f]+) ', r.stdout, re.MULTILINE)}


def popups(s, wid):
    """The program's mapped windows besides its main one and those inside it."""
    inside = descendants(s, wid)
    return [w for w in shown_windows(s, s.proc.pid) if w != str(wid) and w not in inside]


def commit_and_check(s, area, when):
    s.key('space')
    try:
        s.wait_pixels(lambda i: (lambda b: b and b[2] - b[0] >= 2 * GLYPH - 10)(ink(i, area)),
                      timeout=15, what=f'the committed text {when}')
    except Timeout:
        log = open(os.path.join(s.tmp, 'program.log')).read()
        raise AssertionError(f'nothing was inserted {when}; program output:\n{log}')
    # Let a late second commit or stray letters show before measuring.
    time.sleep(0.5)
    img = s.screenshot()
    check(has_frame(img, area), f'still editing after the commit {when}')
    return img, check_two_glyphs(img, area, f'while editing {when}')


def start_composing(s, ime, method):
    """Starts the program with the input method, at angle 0, and composes at
    a canvas point; returns the window, that point and the area around it."""
    wid, (cx, cy) = start_program(s, ime)
    set_angle_zero(s, wid)
    ax, ay = cx + 300, cy + 300
    area = (ax - 60, ay - 60, ax + 200, ay + 60)
    compose(s, ime, method, wid, (ax, ay), area)
    return wid, (ax, ay), area


def scenario_input_method(program, method):
    with Session(program) as s:
        ime = METHODS[method](s.env, s.tmp)
        try:
            wid, (ax, ay), area = start_composing(s, ime, method)
            img = s.wait_pixels(lambda i: composition_ink(i, ax, ay) > 40, timeout=15,
                                what='the composition beside the caret')
            s.screenshot(os.path.join(s.tmp, f'{method}-composing.png'))
            check(ink(img, (ax - 60, ay - 60, ax + 200, ay + GLYPH)) is None,
                  'nothing is inserted while composing')
            img, editing = commit_and_check(s, area, '')
            check(composition_ink(img, ax, ay) == 0, 'the composition window is gone after the commit')
            s.key('Escape')
            img = s.wait_pixels(lambda i: no_frame(i, area) and ink(i, area) is not None,
                                what='the text without the frame after Esc')
            after = check_two_glyphs(img, area, 'after Esc')
            check(abs(after[0] - editing[0]) <= 1 and abs(after[2] - editing[2]) <= 1,
                  f'the repaint shows the same text: {editing} then {after}')
            check(s.proc.poll() is None, 'still running')
        finally:
            ime.stop()


def scenario_killed(program, method):
    """The input method's daemon dies while "nihao" is composed, and Esc ends
    editing: no composition window is left on the screen, none follows the
    caret to the next click, and (where the daemon can come back on the same
    bus) typing with it works again."""
    with Session(program) as s:
        ime = METHODS[method](s.env, s.tmp)
        try:
            wid, (ax, ay), area = start_composing(s, ime, method)
            s.wait_pixels(lambda i: composition_ink(i, ax, ay) > 40, timeout=15,
                          what='the composition beside the caret')
            shown = wait_for(lambda: popups(s, wid), what='the composition window')
            left, top, width, height = s.client_rect(shown[0])
            ime.kill()
            s.key('Escape')
            s.wait_pixels(lambda i: no_frame(i, area), what='the end of editing after Esc')
            try:
                wait_for(lambda: not popups(s, wid), timeout=10, what='no window but the main one')
            except Timeout:
                raise AssertionError(f'a window besides the main one is still shown: {popups(s, wid)}')
            spot = (left, top, left + width, top + height)
            s.wait_pixels(lambda i: i.count(spot, is_silver) == width * height, timeout=10,
                          what=f'the canvas where the composition window was, {spot}')
            # The next click must not bring an old pre-edit back beside the caret.
            bx, by = ax - 180, ay - 140  # the canvas point (120, 160)
            area2 = (bx - 60, by - 60, bx + 200, by + 60)
            s.click(bx, by)
            s.wait_pixels(lambda i: has_frame(i, area2), what='the editing frame at the second click')
            check(not popups(s, wid), f'a window shows beside the new caret: {popups(s, wid)}')
            check(composition_ink(s.screenshot(), bx, by) == 0, 'no composition beside the new caret')
            if hasattr(ime, 'restart'):
                ime.restart()
                wait_for(ime.ready, timeout=30, interval=0.2, what=f'{method} back in the program')
                s.type('nihao')
                s.wait_pixels(lambda i: composition_ink(i, bx, by) > 40, timeout=15,
                              what='the composition beside the caret once the daemon is back')
                commit_and_check(s, area2, 'once the daemon is back')
            check(s.proc.poll() is None, 'still running')
        finally:
            ime.stop()


SCALES = ('1', '1.25', '1.5', '2')


def cursor_locations(path):
    """Every rectangle the program gave IBus for its input context, in order,
    from a dbus-monitor log."""
    found = []
    lines = open(path).read().splitlines()
    for i, line in enumerate(lines):
        if 'interface=org.freedesktop.IBus.InputContext; member=SetCursorLocation' in line:
            values = [lines[j].split()[-1] for j in range(i + 1, min(i + 5, len(lines)))]
            if len(values) == 4 and all(v.lstrip('-').isdigit() for v in values):
                found.append(tuple(int(v) for v in values))
    return found


def covers(outer, inner, slack=2):
    ox, oy, ow, oh = outer
    ix, iy, iw, ih = inner
    return (ox <= ix + slack and oy <= iy + slack and ox + ow >= ix + iw - slack and oy + oh >= iy + ih - slack)


def scenario_candidate(program, method):
    """At each display scale the input method is told where the caret and the
    composition window are in the screen's own pixels, so that its candidate
    list opens beside them: IBus as the rectangle of SetCursorLocation, read
    from its bus; fcitx5 by where its candidate window appears."""
    for scale in SCALES:
        with Session(program, env={'QT_SCALE_FACTOR': scale}, size=(2200, 1700)) as s:
            ime = METHODS[method](s.env, s.tmp)
            monitor = None
            try:
                log = os.path.join(s.tmp, 'cursor.log')
                if method == 'ibus':
                    monitor = subprocess.Popen(['dbus-monitor', '--address', ime.env['IBUS_ADDRESS'],
                                                "interface='org.freedesktop.IBus.InputContext'"],
                                               env=s.env, stdout=open(log, 'w'), stderr=subprocess.STDOUT)
                wid, (cx, cy) = start_program(s, ime)
                ax, ay = cx + 300, cy + 300
                area = (ax - 60, ay - 60, ax + 200, ay + 200)
                compose(s, ime, method, wid, (ax, ay), area)
                shown = wait_for(lambda: popups(s, wid), what=f'the composition window at scale {scale}')
                comp = s.client_rect(shown[0])
                check(ax - 40 <= comp[0] <= ax + 40 and ay - 40 <= comp[1] <= ay + 80 * float(scale),
                      f'scale {scale}: the composition window {comp} is beside the caret at {(ax, ay)}')
                if method == 'ibus':
                    try:
                        wait_for(lambda: (lambda r: r and covers(r[-1], comp))(cursor_locations(log)), timeout=10,
                                 what='IBus told where the composition window is')
                    except Timeout:
                        raise AssertionError(f'scale {scale}: IBus was last told {cursor_locations(log)[-1:]}, '
                                             f'the composition window is at {comp}')
                    last = cursor_locations(log)[-1]
                    where = f'IBus told {last}'
                    check(last[2] <= comp[2] + 40 * float(scale) and last[3] <= comp[3] + 40 * float(scale),
                          f'scale {scale}: IBus was told {last}, far larger than the composition window {comp}')
                else:
                    listed = wait_for(lambda: shown_windows(s, ime.daemon.pid), timeout=15,
                                      what=f'the fcitx5 candidate list at scale {scale}')

                    # Below the composition window, at its left edge. Both
                    # follow the pre-edit as it is typed, so the two are read
                    # together until they settle.
                    def beside():
                        nonlocal comp, cand
                        now = popups(s, wid)
                        if not now:
                            return False
                        comp = s.client_rect(now[0])
                        cand = s.client_rect(listed[0])
                        return (abs(cand[0] - comp[0]) <= 30 * float(scale) and
                                comp[1] + comp[3] - 4 <= cand[1] <= comp[1] + comp[3] + 30 * float(scale))
                    cand = None
                    try:
                        wait_for(beside, timeout=10, what='the candidate list beside the composition window')
                    except Timeout:
                        raise AssertionError(f'scale {scale}: the candidate list {cand} is not beside the '
                                             f'composition window {comp}')
                    where = f'candidate list at {cand}'
                print(f'candidate: scale {scale}: composition window {comp}, {where}')
            finally:
                if monitor:
                    monitor.terminate()
                    monitor.wait()
                ime.stop()


SCENARIOS = {'input_method': scenario_input_method, 'killed': scenario_killed, 'candidate': scenario_candidate}


if __name__ == '__main__':
    program = os.path.abspath(sys.argv[1])
    method = sys.argv[2] if len(sys.argv) > 2 else 'ibus'
    name = sys.argv[3] if len(sys.argv) > 3 else 'input_method'
    try:
        SCENARIOS[name](program, method)
    except Unavailable as e:
        print(f'{name}: skipped: {e}')
        sys.exit(SKIP)
    except (AssertionError, Timeout) as e:
        print(f'{name}: FAILED: {e}')
        sys.exit(1)
    print(f'{name}: passed')
