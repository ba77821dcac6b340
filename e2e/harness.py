"""Drives the real program under Xvfb with xdotool and reads the screen.

Each Session has its own X display, its own settings folder and its own
working folder; it waits by polling for windows and pixels, never by fixed
sleeps alone."""
import os
import shutil
import subprocess
import sys

# The X display helpers live in a package of their own, shared with scripts/;
# scenarios keep importing them from here.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'python'))
from xdisplay import Display, Image, Timeout, kill_xvfb, start_xvfb, stop, wait_for, xdotool  # noqa: E402,F401


class Skipped(Exception):
    """The scenario cannot run here; CTest reports it as skipped."""


SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests
NOBODY = 65534


def run_scenarios(scenarios, make_scenario):
    """The command line of a scenario file: PROGRAM NAME."""
    program, name = os.path.abspath(sys.argv[1]), sys.argv[2]
    try:
        scenarios[name](make_scenario(program))
    except (AssertionError, Timeout) as e:
        print(f'{name}: FAILED: {e}')
        sys.exit(1)
    except Skipped as e:
        print(f'{name}: skipped: {e}')
        sys.exit(SKIP)
    print(f'{name}: passed')


def start_window_manager(env, folder):
    """Openbox on the session's display, with its stock configuration; returns
    once it manages windows. Its check window on the root comes too early for
    that: a window mapped in the middle of its start-up is never managed, so
    what it runs once started says when it is ready."""
    ready = os.path.join(folder, 'wm-ready')
    proc = subprocess.Popen(['openbox', '--sm-disable', '--startup', f'touch {ready}'], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def managing():
        if proc.poll() is not None:
            raise RuntimeError('openbox did not start')
        return os.path.exists(ready)
    wait_for(managing, timeout=20, what='the window manager')
    return proc


class Session:
    def __init__(self, program, args=(), size=(1280, 1024), env=None, window_manager=False):
        self.program = program
        self.screen = Display(size, prefix='slantpad-e2e-')
        self.tmp = self.screen.tmp
        self.config = os.path.join(self.tmp, 'config')
        os.makedirs(self.config)
        self.xvfb, self.display = self.screen.xvfb, self.screen.number
        self.env = self.screen.env
        self.env.update({
            'XDG_CONFIG_HOME': self.config,
            'HOME': self.tmp,
        })
        if env:
            self.env.update(env)
        self.proc = None
        self.args = list(args)
        self.wrapper = []
        self.wm = None
        if window_manager:
            try:
                self.wm = start_window_manager(self.env, self.tmp)
            except BaseException:
                self.close()
                raise

    def unprivileged(self):
        """Runs the program as the unprivileged user "nobody" from now on, for
        tests of what permissions forbid (they do not bind root). The
        session's folders become that user's. False where this cannot be
        done."""
        if os.geteuid() != 0:
            return True
        if not shutil.which('setpriv'):
            return False
        for root, dirs, files in os.walk(self.tmp):
            for name in dirs + files:
                os.lchown(os.path.join(root, name), NOBODY, NOBODY)
        os.chown(self.tmp, NOBODY, NOBODY)
        self.wrapper = ['setpriv', f'--reuid={NOBODY}', f'--regid={NOBODY}', '--clear-groups', '--']
        probe = subprocess.run(self.wrapper + ['test', '-x', self.program], capture_output=True)
        return probe.returncode == 0

    def start(self, extra_env=None):
        env = dict(self.env)
        if extra_env:
            env.update(extra_env)
        self.log = open(os.path.join(self.tmp, 'program.log'), 'w')
        self.proc = subprocess.Popen(self.wrapper + [self.program] + self.args, env=env, cwd=self.tmp,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        return self

    def x(self, *args, check=True):
        return xdotool(self.env, *args, check=check)

    def windows(self, name):
        r = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', name],
                           env=self.env, capture_output=True, text=True)
        return [w for w in r.stdout.split()]

    def wait_window(self, name, timeout=30):
        return wait_for(lambda: self.windows(name), timeout, what=f'window "{name}"')[0]

    def wait_focus(self, wid, timeout=15):
        """Waits until the window has the keyboard focus: keys sent from then
        on reach it (a dialog that shows is not yet one that types)."""
        return wait_for(lambda: self.x('getwindowfocus', check=False) == str(wid), timeout,
                        what=f'the focus in window {wid}')

    def window_name(self, wid):
        return self.x('getwindowname', wid)

    def geometry(self, wid):
        out = self.x('getwindowgeometry', '--shell', wid)
        values = dict(line.split('=', 1) for line in out.splitlines() if '=' in line)
        return int(values['X']), int(values['Y']), int(values['WIDTH']), int(values['HEIGHT'])

    def client_rect(self, wid):
        """Where a window's own area is on the screen, decorations excluded:
        left, top, width, height."""
        out = subprocess.run(['xwininfo', '-id', str(wid)], env=self.env, capture_output=True, text=True,
                             check=True).stdout
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(':')
            values[key] = value.strip()
        return (int(values['Absolute upper-left X']), int(values['Absolute upper-left Y']),
                int(values['Width']), int(values['Height']))

    def map_state(self, wid):
        out = subprocess.run(['xwininfo', '-id', str(wid)], env=self.env, capture_output=True, text=True).stdout
        for line in out.splitlines():
            if 'Map State:' in line:
                return line.split(':', 1)[1].strip()
        return None

    def frame_extents(self, wid):
        """The window manager's decoration widths: left, right, top, bottom."""
        out = subprocess.run(['xprop', '-id', str(wid), '_NET_FRAME_EXTENTS'], env=self.env, capture_output=True,
                             text=True).stdout
        if '=' not in out:
            return None
        return tuple(int(v) for v in out.split('=', 1)[1].split(','))

    def screenshot(self, path=None):
        data = subprocess.run(['import', '-window', 'root', '-depth', '8', 'ppm:-'], env=self.env,
                              capture_output=True, check=True).stdout
        if path:
            subprocess.run(['convert', 'ppm:-', path], input=data, check=True)
        return Image(data)

    def wait_pixels(self, predicate, timeout=30, what='pixels'):
        def probe():
            img = self.screenshot()
            return img if predicate(img) else None
        return wait_for(probe, timeout, interval=0.1, what=what)

    def click(self, x, y, button=1):
        self.x('mousemove', '--sync', x, y)
        self.x('click', button)

    def type(self, text):
        self.x('type', '--delay', 30, text)

    def key(self, *keys):
        self.x('key', '--delay', 30, *keys)

    def exit_code(self, timeout=10):
        return self.proc.wait(timeout=timeout)

    def close(self):
        if self.proc:
            stop(self.proc)
        if self.wm:
            stop(self.wm)
        self.screen.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
