"""The program on a Wayland compositor, with no X display of its own.
`python3 e2e/wayland.py PROGRAM` starts it on weston's headless back end and
sees its main window shown; `python3 e2e/wayland.py PROGRAM lock_keys` runs
weston's X11 back end on an Xvfb, whose keyboard reaches the Wayland clients,
and checks the status bar's lock indicators. Exits 77 (skipped) where weston
cannot start here."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, Timeout, wait_for  # noqa: E402
from scenarios import check, is_text  # noqa: E402


def read(path):
    with open(path, errors='replace') as f:
        return f.read()


def main(program):
    if not shutil.which('weston'):
        print('wayland: skipped, weston is not installed')
        return 77
    runtime = tempfile.mkdtemp(prefix='slantpad-wayland-')
    os.chmod(runtime, 0o700)
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY')}
    env.update({'XDG_RUNTIME_DIR': runtime, 'HOME': runtime, 'XDG_CONFIG_HOME': os.path.join(runtime, 'config')})
    compositor_log = os.path.join(runtime, 'weston.log')
    weston = subprocess.Popen(['weston', '--backend=headless-backend.so', '--socket=slantpad-0',
                               '--width=1024', '--height=768', '--idle-time=0'],
                              env=env, stdout=open(compositor_log, 'w'), stderr=subprocess.STDOUT)
    program_proc = None
    try:
        try:
            wait_for(lambda: weston.poll() is not None or os.path.exists(os.path.join(runtime, 'slantpad-0')),
                     timeout=20, what='weston')
        except Timeout:
            pass
        if weston.poll() is not None or not os.path.exists(os.path.join(runtime, 'slantpad-0')):
            print('wayland: skipped, weston did not start:', read(compositor_log)[-400:])
            return 77
        env.update({'WAYLAND_DISPLAY': 'slantpad-0', 'QT_QPA_PLATFORM': 'wayland', 'WAYLAND_DEBUG': 'client'})
        log = os.path.join(runtime, 'program.log')
        program_proc = subprocess.Popen([program], env=env, cwd=runtime, stdout=open(log, 'w'),
                                        stderr=subprocess.STDOUT)

        def shown():
            if program_proc.poll() is not None:
                raise AssertionError(f'the program ended with {program_proc.returncode}: {read(log)[-2000:]}')
            text = read(log)
            # The main window is a top-level surface with its title, with
            # pixels committed to it, that the compositor put on its output.
            m = re.search(r'xdg_toplevel@\d+\.set_title\("Untitled - Slantpad"\)', text)
            return (m and re.search(r'wl_surface@\d+\.attach\(wl_buffer@\d+', text[m.end():])
                    and re.search(r'wl_surface@\d+\.enter\(wl_output@\d+\)', text[m.end():]))
        wait_for(shown, timeout=30, what='the main window on the compositor')
        # Still running once its window is up: nothing on the way there (the
        # status bar's lock-key indicators among it) needs an X server.
        if program_proc.poll() is not None:
            raise AssertionError(f'the program ended with {program_proc.returncode}: {read(log)[-2000:]}')
        print('wayland: passed')
        return 0
    except (AssertionError, Timeout) as e:
        print(f'wayland: FAILED: {e}')
        return 1
    finally:
        for p in (program_proc, weston):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(runtime, ignore_errors=True)


def lock_keys(program):
    """Num Lock turned on in another Wayland client shows in the program's
    status bar at its next key, and a Num Lock press in the program then
    turns the indicator off, not on: the state is the compositor's, not a
    count of the lock keys the program saw."""
    if not shutil.which('weston'):
        print('wayland lock_keys: skipped, weston is not installed')
        return 77
    with Session(program, size=(1100, 800)) as s:
        runtime = os.path.join(s.tmp, 'runtime')
        os.makedirs(runtime, mode=0o700)
        env = dict(s.env, XDG_RUNTIME_DIR=runtime)
        compositor_log = os.path.join(runtime, 'weston.log')
        # The kiosk shell gives every new top-level the keyboard, and gives it
        # back to the one before when that one goes.
        weston = subprocess.Popen(['weston', '--backend=x11-backend.so', '--socket=slantpad-0', '--width=1024',
                                   '--height=768', '--idle-time=0', '--shell=kiosk-shell.so'],
                                  env=env, stdout=open(compositor_log, 'w'), stderr=subprocess.STDOUT)
        programs = []
        try:
            socket = os.path.join(runtime, 'slantpad-0')
            try:
                window = wait_for(lambda: weston.poll() is None and os.path.exists(socket) and
                                  re.search(r'x11 output \d+x\d+, window id (\d+)', read(compositor_log)),
                                  timeout=20, what='weston on X11')
            except Timeout:
                print('wayland lock_keys: skipped, weston did not start:', read(compositor_log)[-400:])
                return 77
            left, top, _, _ = s.client_rect(window.group(1))
            client_env = {k: v for k, v in env.items() if k != 'DISPLAY'}
            # The protocol log tells when a program gets the keyboard.
            client_env.update({'WAYLAND_DISPLAY': 'slantpad-0', 'QT_QPA_PLATFORM': 'wayland',
                               'WAYLAND_DEBUG': 'client'})

            def start(name):
                log = os.path.join(runtime, f'{name}.log')
                p = subprocess.Popen([program], env=client_env, cwd=runtime, stdout=open(log, 'w'),
                                     stderr=subprocess.STDOUT)
                programs.append(p)
                return p, log

            def keyboard_entered(log, times=1):
                def entered():
                    return len(re.findall(r'wl_keyboard@\d+\.enter\(', read(log))) >= times
                wait_for(entered, timeout=30, what=f'the keyboard in {os.path.basename(log)}')

            # The lock indicators are the three panes at the status bar's
            # right end, on the output's bottom row of pixels.
            strip = (left + 1024 - 150, top + 768 - 22, left + 1024, top + 768)

            def indicators(img):
                return img.count(strip, is_text)

            def settled(predicate, what):
                # The same count on two screenshots in a row: the frame is drawn.
                last = [None]

                def probe():
                    n = indicators(s.screenshot())
                    same, last[0] = n == last[0], n
                    return same and predicate(n) and (n,)
                return wait_for(probe, timeout=20, interval=0.2, what=what)[0]

            first, first_log = start('first')
            s.x('mousemove', left + 500, top + 400)
            keyboard_entered(first_log)
            bare = settled(lambda n: True, 'the first program with its status bar')
            s.key('shift')
            check(settled(lambda n: True, 'the status bar after a key') == bare,
                  'no lock is on before Num Lock: the indicators stay empty')
            other, other_log = start('other')
            keyboard_entered(other_log)
            s.key('shift')
            # The other program has the keyboard once its indicator changes with Num Lock.
            s.key('Num_Lock')
            settled(lambda n: n > bare + 10, 'NUM in the other program')
            other.terminate()
            other.wait(timeout=10)
            keyboard_entered(first_log, 2)
            s.key('shift')
            try:
                lit = settled(lambda n: n > bare + 10, 'NUM in the first program after its next key')
            except Timeout:
                raise AssertionError('Num Lock turned on in the other program does not show after a key')
            s.key('Num_Lock')
            try:
                settled(lambda n: abs(n - bare) <= 2, 'the indicators empty again after Num Lock')
            except Timeout:
                raise AssertionError(f'Num Lock pressed with NUM shown ({lit} text pixels) did not turn it off')
            check(first.poll() is None, 'the first program still runs')
            print('wayland lock_keys: passed')
            return 0
        except (AssertionError, Timeout) as e:
            print(f'wayland lock_keys: FAILED: {e}')
            return 1
        finally:
            for p in programs + [weston]:
                if p.poll() is None:
                    p.terminate()
                    try:
                        p.wait(timeout=5)
                    except subprocess.TimeoutExpired:
                        p.kill()


if __name__ == '__main__':
    if len(sys.argv) > 2 and sys.argv[2] == 'lock_keys':
        sys.exit(lock_keys(os.path.abspath(sys.argv[1])))
    sys.exit(main(os.path.abspath(sys.argv[1])))
