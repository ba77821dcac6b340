"""A private Xvfb, the environment that puts a program on it, and xdotool."""
import os
import shutil
import subprocess
import tempfile
import time


class Timeout(Exception):
    pass


def wait_for(predicate, timeout=30.0, interval=0.05, what='condition'):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f'timed out waiting for {what}')
        time.sleep(interval)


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


def stop(proc, timeout=5):
    """Ends a process that still runs: asked first, killed if it will not go."""
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def kill_xvfb(proc, number):
    """Takes a display away as a crash would (SIGKILL), then removes the lock
    and socket the dead server leaves behind. Left there, two servers that
    start at once may both take the stale lock as theirs and share the
    number, and one's clients then reach the other."""
    proc.kill()
    proc.wait(timeout=5)
    lock = f'/tmp/.X{number}-lock'
    try:
        with open(lock) as f:
            owner = int(f.read().strip() or 0)
    except (OSError, ValueError):
        return
    if owner == proc.pid:
        for path in (lock, f'/tmp/.X11-unix/X{number}'):
            try:
                os.unlink(path)
            except OSError:
                pass


def xdotool(env, *args, check=True):
    r = subprocess.run(['xdotool', *map(str, args)], env=env, capture_output=True, text=True)
    if check and r.returncode != 0:
        raise RuntimeError(f'xdotool {args}: {r.stderr.strip()}')
    return r.stdout.strip()


class Display:
    """An Xvfb of its own with a temporary folder for the runtime files; `env`
    puts a Qt program on it over X (never on a Wayland session around it)."""

    def __init__(self, size=(1280, 1024), prefix='slantpad-x-'):
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        try:
            self.xvfb, self.number = start_xvfb(size)
        except BaseException:
            shutil.rmtree(self.tmp, ignore_errors=True)
            raise
        self.name = f':{self.number}'
        self.env = dict(os.environ)
        self.env.pop('WAYLAND_DISPLAY', None)
        self.env.update({
            'DISPLAY': self.name,
            'QT_QPA_PLATFORM': 'xcb',
            'XDG_RUNTIME_DIR': self.tmp,
        })

    def xdotool(self, *args, check=True):
        return xdotool(self.env, *args, check=check)

    def close(self):
        stop(self.xvfb)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
