"""The program on a Wayland compositor (weston's headless back end), with no X
display anywhere: it starts and shows its main window. Exits 77 (skipped)
where weston cannot start here."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Timeout, wait_for  # noqa: E402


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


if __name__ == '__main__':
    sys.exit(main(os.path.abspath(sys.argv[1])))
