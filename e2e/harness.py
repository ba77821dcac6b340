"""Drives the real program under Xvfb with xdotool and reads the screen.

Each Session has its own X display, its own settings folder and its own
working folder; it waits by polling for windows and pixels, never by fixed
sleeps alone."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


class Timeout(Exception):
    pass


class Skipped(Exception):
    """The scenario cannot run here; CTest reports it as skipped."""


SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests
NOBODY = 65534


def wait_for(predicate, timeout=30.0, interval=0.05, what='condition'):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f'timed out waiting for {what}')
        time.sleep(interval)


class Image:
    """A screenshot as RGB rows, from a binary PPM."""

    def __init__(self, data):
        parts = []
        pos = 0
        while len(parts) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b'#':
                pos = data.index(b'\n', pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            parts.append(data[pos:end])
            pos = end
        pos += 1
        assert parts[0] == b'P6' and parts[3] == b'255', parts
        self.width, self.height = int(parts[1]), int(parts[2])
        self.pixels = data[pos:pos + self.width * self.height * 3]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def count(self, rect, predicate):
        left, top, right, bottom = rect
        n = 0
        for y in range(max(0, top), min(self.height, bottom)):
            for x in range(max(0, left), min(self.width, right)):
                if predicate(self.at(x, y)):
                    n += 1
        return n

    def region(self, rect):
        left, top, right, bottom = rect
        return [self.pixels[(y * self.width + left) * 3:(y * self.width + right) * 3]
                for y in range(top, bottom)]


def start_xvfb(size=(1280, 1024)):
    """A new Xvfb and its display number. Xvfb picks a free display itself and
    tells its number once it accepts clients."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ['Xvfb', '-displayfd', str(write_fd), '-screen', '0', f'{size[0]}x{size[1]}x24', '-nolisten', 'tcp'],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_fd,))
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    if not number:
        raise RuntimeError('Xvfb did not start')
    return proc, int(number)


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


class Session:
    def __init__(self, program, args=(), size=(1280, 1024), env=None):
        self.program = program
        self.tmp = tempfile.mkdtemp(prefix='slantpad-e2e-')
        self.config = os.path.join(self.tmp, 'config')
        os.makedirs(self.config)
        self.xvfb, self.display = start_xvfb(size)
        self.env = dict(os.environ)
        self.env.update({
            'DISPLAY': f':{self.display}',
            'XDG_CONFIG_HOME': self.config,
            'XDG_RUNTIME_DIR': self.tmp,
            'QT_QPA_PLATFORM': 'xcb',
            'HOME': self.tmp,
        })
        self.env.pop('WAYLAND_DISPLAY', None)
        if env:
            self.env.update(env)
        self.proc = None
        self.args = list(args)
        self.wrapper = []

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
        r = subprocess.run(['xdotool', *map(str, args)], env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise RuntimeError(f'xdotool {args}: {r.stderr}')
        return r.stdout.strip()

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
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.xvfb.send_signal(signal.SIGTERM)
        try:
            self.xvfb.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
