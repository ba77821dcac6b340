"""Bad files, bad settings and a vanishing display, with the real program
under Xvfb. Run one with `python3 e2e/reliability.py PROGRAM NAME`."""
import fcntl
import os
import random
import select
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, Skipped, Timeout, kill_xvfb, run_scenarios, stop, wait_for  # noqa: E402
import xclose  # noqa: E402
from scenarios import Scenario, check, focus, canvas_origin, ink, type_text  # noqa: E402

TITLE_NEW = 'Untitled - Slantpad'
SETTINGS_DIR = '应用程序向导生成的本地应用程序'


def others(s, wid):
    return [w for w in s.windows('.') if w != wid and s.window_name(w) != '']


def boxes(s, wid):
    return [w for w in s.windows('Slantpad') if w != wid]


def main_window(s):
    """The main window, once it shows its canvas; dialogs have no canvas."""
    def probe():
        for w in s.windows('Slantpad'):
            if s.window_name(w).endswith(' - Slantpad'):
                return w
        return None
    return wait_for(probe, timeout=20, what='the main window')


def answer_box(s, wid, what):
    """Waits for exactly one message box, closes it with Enter and checks
    that no second one follows."""
    box = wait_for(lambda: boxes(s, wid), timeout=15, what=what)
    check(len(box) == 1, f'one message for {what}, not {len(box)}')
    s.x('windowfocus', '--sync', box[0], check=False)
    s.key('Return')
    wait_for(lambda: not boxes(s, wid), timeout=10, what=f'the message for {what} to close')
    time.sleep(0.3)
    check(not boxes(s, wid), f'only one message for {what}')


def still_works(s, wid):
    """The program goes on: it edits, and File > New answers."""
    check(s.proc.poll() is None, 'the program is still running')
    focus(s, wid)
    img = s.wait_pixels(lambda i: canvas_origin(i) is not None, timeout=15, what='the canvas')
    cx, cy = canvas_origin(img)
    type_text(s, cx, cy, (200, 300), ['ok'])
    s.key('Escape')
    area = (cx + 100, cy + 150, cx + 400, cy + 400)
    s.wait_pixels(lambda i: ink(i, area) is not None, what='typed text')
    check(s.proc.poll() is None, 'still running after editing')


def message_before_main_window(s, what):
    """A message that comes while the program starts, before its main window
    shows: exactly one, closed with Enter; then the main window."""
    box = wait_for(lambda: [w for w in s.windows('.') if 'Slantpad' in s.window_name(w)
                            and not s.window_name(w).endswith(' - Slantpad')], timeout=20, what=what)
    check(len(box) == 1, f'one message for {what}')
    s.x('windowfocus', '--sync', box[0], check=False)
    s.key('Return')
    return main_window(s)


def open_fails(sc, path, what, unprivileged=False):
    """File > Open of a bad path in a running program: one message, the
    document keeps its title and path, and the program goes on."""
    with sc.session() as s:
        keep = os.path.join(s.tmp, 'kept.txt')
        with open(keep, 'wb'):
            pass
        if callable(path):
            path = path(s)
        if unprivileged and not s.unprivileged():
            raise Skipped('the program cannot run as an unprivileged user here')
        s.args = [keep]
        s.start()
        wid = main_window(s)
        title = s.window_name(wid)
        focus(s, wid)
        s.key('ctrl+o')
        dialog = wait_for(lambda: others(s, wid), timeout=15, what='the file dialog')
        s.wait_focus(dialog[0])
        s.type(path)
        s.key('Return')
        answer_box(s, wid, what)
        check(s.window_name(wid) == title, f'{what}: the title stays {title!r}, not {s.window_name(wid)!r}')
        still_works(s, wid)
        # The path stays: Save writes the old file without asking.
        focus(s, wid)
        s.key('ctrl+s')
        time.sleep(1.0)
        check(not boxes(s, wid) and os.path.getsize(keep) == 0, f'{what}: Save still goes to the old path')


def start_fails(sc, path, what):
    """`slantpad PATH` with a bad path: one message, then the program ends
    by itself, without a hang or a crash (a failed start-up open ends the
    program, as in the class library)."""
    with sc.session(args=[path]) as s:
        s.start()
        box = wait_for(lambda: [w for w in s.windows('Slantpad')], timeout=20, what=what)
        check(len(box) == 1, f'one message for {what}')
        check(not s.window_name(box[0]).endswith(' - Slantpad'), 'no main window behind the message')
        s.x('windowfocus', '--sync', box[0], check=False)
        s.key('Return')
        code = s.exit_code(timeout=15)
        check(code > 0, f'{what}: the program ends with a failure code, not {code}')


def scenario_open_directory(sc):
    with sc.session() as s:
        folder = os.path.join(s.tmp, 'a folder')
        os.makedirs(folder)
        start_fails(sc, folder, 'opening a folder')


def scenario_open_pipe(sc):
    with sc.session() as s:
        pipe = os.path.join(s.tmp, 'fifo')
        os.mkfifo(pipe)
        start_fails(sc, pipe, 'opening a named pipe at start')
        open_fails(sc, pipe, 'opening a named pipe')


def scenario_open_device(sc):
    open_fails(sc, '/dev/zero', 'opening /dev/zero')


def scenario_open_unreadable(sc):
    # Permission bits do not stop root: the program runs as another user.
    def unreadable(s):
        path = os.path.join(s.tmp, 'secret.txt')
        with open(path, 'wb') as f:
            f.write(b'x')
        os.chmod(path, 0)
        return path
    open_fails(sc, unreadable, 'opening an unreadable file', unprivileged=True)


def scenario_open_huge_sparse(sc):
    with sc.session() as s:
        path = os.path.join(s.tmp, 'huge.bin')
        with open(path, 'wb') as f:
            f.truncate(64 * 1024 ** 3)
        s.args = [path]
        start = time.monotonic()
        s.start()
        wid = main_window(s)
        wait_for(lambda: s.window_name(wid) == 'huge.bin - Slantpad', timeout=10, what='the title of the huge file')
        check(time.monotonic() - start < 15, 'a huge sparse file opens at once')
        check(not boxes(s, wid), 'no message for a huge file')
        check(os.path.getsize(path) == 64 * 1024 ** 3, 'the huge file is untouched')
        still_works(s, wid)


def scenario_open_non_utf8_path(sc):
    """A name whose bytes are not UTF-8 opens from the command line, shows
    with U+FFFD in the title, goes into the recent list so that the same
    bytes come back, reopens from there, and Save writes that very file.
    (Qt's own file dialog lists no such name at all.)"""
    with sc.session() as s:
        folder = os.fsencode(s.tmp)
        path = os.path.join(folder, b'bad\xff\xfe.txt')
        open(path, 'wb').close()
        title = 'bad\ufffd\ufffd.txt - Slantpad'
        s.args = [path]
        s.start()
        wid = main_window(s)
        check(s.window_name(wid) == title, f'the title shows the name readably: {s.window_name(wid)!r}')
        check(not boxes(s, wid), 'no message')
        focus(s, wid)
        s.key('alt+f')
        s.key('x')
        check(s.exit_code(timeout=15) == 0, 'ends cleanly')
        text = open(settings_file(s), 'rb').read()
        check(text.decode('utf-8', errors='strict') is not None, 'the settings file stays UTF-8')
        check(b'bad\\xdcff\\xdcfe.txt' in text, f'the entry keeps the bytes: {text!r}')

        # From the recent list, in a new instance.
        s.args = []
        s.start()
        wid = main_window(s)
        focus(s, wid)
        s.key('alt+f')
        s.key('1')
        wait_for(lambda: s.window_name(wid) == title, timeout=15, what='the recent entry to open the file')
        check(not boxes(s, wid), 'no message when reopened from the list')
        # Save replaces that file, and no other appears.
        inode = os.stat(path).st_ino
        focus(s, wid)
        s.key('ctrl+s')
        wait_for(lambda: os.stat(path).st_ino != inode, timeout=15, what='Save to write the file')
        check(not boxes(s, wid), 'no message for Save')
        named = [n for n in os.listdir(folder) if n.startswith(b'bad') or n.startswith(b'.bad')]
        check(named == [b'bad\xff\xfe.txt'], f'no other file: {named}')

        still_works(s, wid)


def save_as(s, wid, target):
    focus(s, wid)
    s.key('alt+f')
    s.key('a')
    dialog = wait_for(lambda: [w for w in s.windows('.') if w != wid and 'Slantpad' not in s.window_name(w)
                               and s.window_name(w) != ''], timeout=15, what='the file dialog')
    s.wait_focus(dialog[0])
    s.type(target)
    s.key('Return')


def save_fails(sc, target, what, existing=None, via_dialog=True):
    with sc.session() as s:
        keep = os.path.join(s.tmp, 'kept.txt')
        with open(keep, 'wb'):
            pass
        s.args = [existing or keep]
        if callable(target):
            target = target(s)
        s.start()
        wid = main_window(s)
        title = s.window_name(wid)
        before = open(existing, 'rb').read() if existing else None
        if via_dialog:
            save_as(s, wid, target)
            if os.path.exists(target):
                # The file dialog asks before replacing what exists: yes.
                deadline = time.monotonic() + 10
                while not boxes(s, wid) and time.monotonic() < deadline:
                    if others(s, wid):
                        s.key('alt+y')
                    time.sleep(0.5)
        else:
            focus(s, wid)
            s.key('ctrl+s')
        answer_box(s, wid, what)
        check(s.window_name(wid) == title, f'{what}: the title stays {title!r}, not {s.window_name(wid)!r}')
        if existing:
            check(open(existing, 'rb').read() == before, f'{what}: the file keeps its bytes')
        # The path stays too: Save goes where it went before.
        focus(s, wid)
        s.key('ctrl+s')
        time.sleep(1.0)
        if existing is None:
            check(not boxes(s, wid), 'Save afterwards still writes the old path')
        else:
            for _ in range(2):
                if boxes(s, wid):
                    s.x('windowfocus', '--sync', boxes(s, wid)[0], check=False)
                    s.key('Escape')
                    time.sleep(0.5)
            check(open(existing, 'rb').read() == before, f'{what}: the file still keeps its bytes')
        check(s.window_name(wid) == title, f'{what}: the title is still {title!r}')
        still_works(s, wid)


def scenario_save_read_only_folder(sc):
    # /proc takes no new files, whoever asks. It is reached through a link, so
    # that the file dialog's completion never lists the thousands of entries
    # of /proc itself while the path is typed.
    def through_link(s):
        link = os.path.join(s.tmp, 'ro')
        os.symlink('/proc/self', link)
        return os.path.join(link, 'slantpad-new.txt')
    save_fails(sc, through_link, 'saving into a read-only folder')


def scenario_save_full_disk(sc):
    save_fails(sc, '/dev/full', 'saving to a full disk')


def scenario_save_over_read_only_file(sc):
    with sc.session() as s:
        path = os.path.join(s.tmp, 'locked.txt')
        with open(path, 'wb'):
            pass
        os.chmod(path, 0o444)
        # Made empty so that no question comes before the save itself.
        save_fails(sc, path, 'saving over a read-only file', existing=path, via_dialog=False)


def settings_file(s):
    folder = os.path.join(s.config, SETTINGS_DIR)
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, 'Slantpad.conf')


def start_with_settings_message(s, what):
    s.start()
    wid = message_before_main_window(s, what)
    time.sleep(0.3)
    check(not boxes(s, wid), f'only one message for {what}')
    check(s.window_name(wid) == TITLE_NEW, f'{what}: title {s.window_name(wid)!r}')
    still_works(s, wid)
    return wid


def scenario_settings_corrupt(sc):
    with sc.session() as s:
        path = settings_file(s)
        text = b'\x00\xff[Recent File List\nFile1=\x80\x81"unterminated\n\x00\x00=\n[[[\n' * 50
        with open(path, 'wb') as f:
            f.write(text)
        start_with_settings_message(s, 'a corrupt settings file')
        check(os.path.isfile(path + '.bak') and open(path + '.bak', 'rb').read() == text,
              'the corrupt file is kept beside, whole')


def unreadable_settings():
    huge = b'[Settings]\nPreviewPages=2\n' + (b'; ' + b'x' * 77 + b'\n') * (1024 * 1024 // 80 + 1)
    return [
        (b'just some words\nand more of them\n', "no '='"),
        (b'[Recent File List\nFile1=/tmp/a.txt\n', "an unclosed '['"),
        (b'[Recent%20File%20List]\nFile1=/tmp/a\x00b.txt\n', 'a NUL byte'),
        (bytes((i * 131 + 7) % 256 for i in range(4096)), 'a binary file'),
        (huge, 'over the size bound'),
    ]


def scenario_settings_kept_whole(sc):
    """A settings file the program cannot read is renamed beside it, whole,
    and a fresh one takes its place; the program goes on and keeps its list."""
    for text, what in unreadable_settings():
        with sc.session() as s:
            path = settings_file(s)
            with open(path, 'wb') as f:
                f.write(text)
            (opened,) = touch_files(s, 'opened.txt')
            s.args = [opened]
            s.start()
            wid = message_before_main_window(s, what)
            check(os.path.isfile(path + '.bak'), f'{what}: the file is kept beside: {os.listdir(os.path.dirname(path))}')
            check(open(path + '.bak', 'rb').read() == text, f'{what}: the whole text is in the backup')
            focus(s, wid)
            s.key('alt+f')
            s.key('x')
            check(s.exit_code(timeout=15) == 0, f'{what}: ends cleanly')
            check(open(path + '.bak', 'rb').read() == text, f'{what}: the backup stays as it was')
            check(recent_entries(path) == [opened], f'{what}: the fresh file holds the list: {recent_entries(path)}')


def scenario_settings_symlink(sc):
    """Settings linked elsewhere (a dotfile manager): the link is written
    through when it names the program's own settings, and a file that is not
    them is never touched."""
    with sc.session() as s:
        path = settings_file(s)
        dotfiles = os.path.join(s.tmp, 'dotfiles')
        os.makedirs(dotfiles)
        own = os.path.join(dotfiles, 'slantpad.conf')
        (old, new) = touch_files(s, 'old.txt', 'new.txt')
        write_recent(own, [old])
        os.symlink(own, path)
        s.args = [new]
        s.start()
        wid = main_window(s)
        check(not boxes(s, wid), 'no message for linked settings')
        focus(s, wid)
        s.key('alt+f')
        s.key('x')
        check(s.exit_code(timeout=15) == 0, 'ends cleanly')
        check(os.path.islink(path), 'the link stays a link')
        check(recent_entries(own) == [new, old], f'written through the link: {recent_entries(own)}')

        foreign = os.path.join(dotfiles, 'bashrc')
        text = b'export EDITOR=vi\nalias ll="ls -l"\n'
        with open(foreign, 'wb') as f:
            f.write(text)
        os.utime(foreign, (1000000000, 1000000000))
        os.unlink(path)
        os.symlink(foreign, path)
        s.start()
        wid = message_before_main_window(s, 'a link to a file that is not the settings')
        focus(s, wid)
        s.key('alt+f')
        s.key('x')
        check(s.exit_code(timeout=15) == 0, 'ends cleanly')
        check(open(foreign, 'rb').read() == text, 'the linked file keeps its text')
        check(os.stat(foreign).st_mtime == 1000000000, 'the linked file was not written at all')
        check(os.readlink(path + '.bak') == foreign, 'the link itself is kept beside')


def scenario_settings_huge(sc):
    """A settings file of 100 MB under a 300 MB address-space limit: the
    program starts (it reads at most 1 MiB), says where the file went, and
    the file is kept."""
    with sc.session() as s:
        path = settings_file(s)
        with open(path, 'wb') as f:
            line = b'File1=' + b'x' * 1000 + b'\n'
            f.write(b'[Recent%20File%20List]\n')
            for _ in range(100 * 1024):
                f.write(line)
        size = os.path.getsize(path)
        s.wrapper = ['prlimit', f'--as={300000 * 1024}', '--']
        s.start()
        wid = message_before_main_window(s, 'a settings file of 100 MB')
        still_works(s, wid)
        check(os.path.getsize(path + '.bak') == size, 'the large file is kept whole')


def scenario_settings_unreadable(sc):
    with sc.session() as s:
        path = settings_file(s)
        if os.geteuid() == 0:
            # Permission bits do not stop root: a folder in the file's place
            # cannot be read by anyone.
            os.makedirs(path)
        else:
            with open(path, 'w') as f:
                f.write('[Recent%20File%20List]\nFile1=/tmp/x\n')
            os.chmod(path, 0)
        start_with_settings_message(s, 'an unreadable settings file')


def scenario_settings_read_only(sc):
    with sc.session() as s:
        path = settings_file(s)
        real = os.path.join(s.tmp, 'real.txt')
        with open(real, 'wb'):
            pass
        with open(path, 'w') as f:
            f.write('[Recent%20File%20List]\nFile1=' + real + '\n')
        folder = os.path.dirname(path)
        # Root writes through permission bits: the program runs as another user.
        if not s.unprivileged():
            raise Skipped('the program cannot run as an unprivileged user here')
        os.chmod(path, 0o444)
        os.chmod(folder, 0o555)
        s.args = [real]
        s.start()
        wid = main_window(s)
        check(s.window_name(wid) == 'real.txt - Slantpad', f'title {s.window_name(wid)!r}')
        still_works(s, wid)
        # The list cannot be written: said when it is tried, at the latest on exit.
        focus(s, wid)
        s.key('alt+f')
        s.key('x')
        answer_box(s, wid, 'a read-only settings file')
        code = s.exit_code(timeout=15)
        check(code == 0, f'exit code {code}')


def scenario_recent_files_gone(sc):
    with sc.session() as s:
        path = settings_file(s)
        gone = os.path.join(s.tmp, 'gone.txt')
        with open(path, 'w') as f:
            f.write('[Recent%20File%20List]\nFile1=' + gone + '\nFile2=/nonexistent/folder/b.txt\n')
        s.start()
        wid = main_window(s)
        check(not boxes(s, wid), 'missing recent files are no reason for a message at start')
        # Choosing the first entry says the file is gone and drops it.
        focus(s, wid)
        s.key('alt+f')
        s.key('1')
        answer_box(s, wid, 'a recent file that is gone')
        check(s.window_name(wid) == TITLE_NEW, f'title {s.window_name(wid)!r}')
        still_works(s, wid)
        focus(s, wid)
        s.key('alt+f')
        s.key('x')
        s.exit_code(timeout=15)
        text = open(path, encoding='utf-8', errors='replace').read()
        check(gone not in text, f'the entry that is gone was dropped: {text!r}')


def scenario_display_gone(sc):
    with sc.session() as s:
        wid, (cx, cy) = sc.start(s)
        type_text(s, cx, cy, (200, 300), ['Hello'])
        time.sleep(0.3)
        kill_xvfb(s.xvfb, s.display)
        start = time.monotonic()
        try:
            s.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise AssertionError('the program hangs after the display went away')
        check(time.monotonic() - start < 10, 'the program ended within a few seconds')
        check(s.proc.returncode != -signal.SIGSEGV and s.proc.returncode != -signal.SIGABRT,
              f'no crash: {s.proc.returncode}')


def no_crash_report(s, what):
    """The program's log holds no sanitizer or crash report."""
    s.log.flush()
    text = open(os.path.join(s.tmp, 'program.log'), errors='replace').read()
    for sign in ('Sanitizer', 'runtime error:', 'Segmentation fault', 'Aborted'):
        check(sign not in text, f'{what}: no crash report, but the log says: {text[-2000:]!r}')


def start_up_message_display_gone(sc, args, what):
    """The display goes while a message box of the start-up is open: the
    program ends with a failure code, without a crash."""
    with sc.session() as s:
        s.args = args(s)
        s.start()
        wait_for(lambda: s.windows('Slantpad'), timeout=20, what=f'the message for {what}')
        kill_xvfb(s.xvfb, s.display)
        try:
            code = s.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise AssertionError(f'{what}: the program hangs after the display went away')
        check(code == 1, f'{what}: exit code 1 after the display went away, not {code}')
        no_crash_report(s, what)


def folder_argument(s):
    folder = os.path.join(s.tmp, 'a folder')
    os.makedirs(folder)
    return [folder]


START_UP_MESSAGES = [
    (lambda s: ['/nonexistent/x.txt'], 'a missing file on the command line'),
    (folder_argument, 'a folder on the command line'),
    (lambda s: ['-p'], 'printing with no file named'),
]


def scenario_display_gone_during_start_up_message(sc):
    for args, what in START_UP_MESSAGES:
        start_up_message_display_gone(sc, args, what)


def recent_entries(path):
    """The recent-file list as the settings file holds it, read with Qt's
    layout rules for the plain paths the tests use."""
    entries, section = {}, None
    for line in open(path, encoding='utf-8').read().splitlines():
        if line.startswith('['):
            section = line.strip('[]')
        elif section == 'Recent%20File%20List' and '=' in line:
            key, value = line.split('=', 1)
            entries[key] = value
    return [entries[f'File{i}'] for i in range(1, 5) if f'File{i}' in entries]


def write_recent(path, files):
    with open(path, 'w') as f:
        f.write('[Recent%20File%20List]\n' + ''.join(f'File{i + 1}={p}\n' for i, p in enumerate(files)))


def touch_files(s, *names):
    out = []
    for name in names:
        path = os.path.join(s.tmp, name)
        open(path, 'wb').close()
        out.append(path)
    return out


def scenario_recent_files_killed_during_exit(sc):
    """kill -9 at random points of the exit: the list is always whole."""
    with sc.session() as s:
        path = settings_file(s)
        old = touch_files(s, 'old1.txt', 'old2.txt', 'old3.txt')
        (new,) = touch_files(s, 'new.txt')
        rng = random.Random(21)
        for run in range(20):
            write_recent(path, old)
            s.args = [new]
            s.start()
            wid = main_window(s)
            xclose.close_window(f':{s.display}', int(wid))
            time.sleep(rng.uniform(0, 0.03))  # where the exit is cut, not a wait
            s.proc.kill()
            s.proc.wait(timeout=10)
            check(os.path.isfile(path), f'run {run}: the settings file is there')
            got = recent_entries(path)
            check(got == [new] + old, f'run {run}: the list is whole: {got}')
            check(not [f for f in os.listdir(os.path.dirname(path)) if f != 'Slantpad.conf'],
                  f'run {run}: no lock or temporary file stays: {os.listdir(os.path.dirname(path))}')


def scenario_recent_files_two_instances(sc):
    """Two instances at once: the one that ends last keeps the other's file."""
    with sc.session() as s:
        path = settings_file(s)
        old = touch_files(s, 'old1.txt', 'old2.txt', 'old3.txt')
        write_recent(path, old)
        a, b = touch_files(s, 'a.txt', 'b.txt')
        s.args = [a]
        s.start()
        first = s.proc
        wid_a = main_window(s)
        s.args = [b]
        s.start()
        second = s.proc
        wid_b = wait_for(lambda: [w for w in s.windows('b.txt - Slantpad')], timeout=20, what='the second window')[0]
        xclose.close_window(f':{s.display}', int(wid_b))
        check(second.wait(timeout=15) == 0, 'the second instance ends')
        xclose.close_window(f':{s.display}', int(wid_a))
        check(first.wait(timeout=15) == 0, 'the first instance ends')
        got = recent_entries(path)
        check(got == [b, a, old[0], old[1]], f'both instances\' files, most recent first, at most four: {got}')


def print_at_once(s, files):
    """`slantpad -p FILE` for each file, all started together; waits until
    every one has ended and returns their exit codes."""
    procs = []
    for i, name in enumerate(files):
        s.args = ['-p', name]
        s.start(extra_env={'SLANTPAD_PRINT_TO_FILE': os.path.join(s.tmp, f'out{i}.pdf')})
        procs.append(s.proc)
    return [p.wait(timeout=60) for p in procs]


def scenario_recent_files_four_instances(sc):
    """Four instances started at once, ten rounds: every file each opened is
    in the list, at most four, each once, none from an earlier round."""
    with sc.session() as s:
        path = settings_file(s)
        write_recent(path, touch_files(s, 'old1.txt', 'old2.txt'))
        for run in range(10):
            files = touch_files(s, *[f'r{run}-{i}.txt' for i in range(4)])
            codes = print_at_once(s, files)
            check(codes == [0, 0, 0, 0], f'round {run}: every instance ends cleanly: {codes}')
            got = recent_entries(path)
            check(sorted(got) == sorted(files), f'round {run}: every entry lands: {got}')
            check(not [f for f in os.listdir(os.path.dirname(path)) if f != 'Slantpad.conf'],
                  f'round {run}: no lock or temporary file stays: {os.listdir(os.path.dirname(path))}')


def scenario_recent_files_stale_lock(sc):
    """A lock left by a process killed with kill -9 holds nothing: the next
    instances write their entries at once and the lock file goes."""
    with sc.session() as s:
        path = settings_file(s)
        lock = path + '.lock'
        holder = subprocess.Popen([sys.executable, '-c', (
            'import fcntl, os, sys, time\n'
            f'fd = os.open({lock!r}, os.O_RDWR | os.O_CREAT, 0o600)\n'
            'fcntl.flock(fd, fcntl.LOCK_EX)\n'
            'print("held", flush=True)\n'
            'while True: time.sleep(60)\n')], stdout=subprocess.PIPE, text=True)
        try:
            check(holder.stdout.readline().strip() == 'held', 'the lock is held')
        finally:
            holder.kill()
            holder.wait(timeout=10)
        check(os.path.exists(lock), 'the killed holder left its lock file')
        files = touch_files(s, 'a.txt', 'b.txt', 'c.txt', 'd.txt')
        start = time.monotonic()
        codes = print_at_once(s, files)
        check(codes == [0, 0, 0, 0], f'every instance ends cleanly: {codes}')
        check(time.monotonic() - start < 30, 'no instance waited for the dead holder')
        got = recent_entries(path)
        check(sorted(got) == sorted(files), f'every entry lands: {got}')
        check(not os.path.exists(lock), 'the stale lock file is gone')


END_SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]


def scenario_recent_files_after_signal(sc):
    """A logout's SIGTERM (and Ctrl+C, a closed terminal): the program ends at
    once, without asking, and the file it opened is in the list."""
    for sig in END_SIGNALS:
        with sc.session() as s:
            path = settings_file(s)
            (opened,) = touch_files(s, 'opened.txt')
            s.args = [opened]
            s.start()
            wid = main_window(s)
            still_works(s, wid)  # the document is modified now
            s.proc.send_signal(sig)
            try:
                code = s.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                raise AssertionError(f'{sig.name}: the program did not end')
            check(code == 0, f'{sig.name}: exit code {code}')
            check(recent_entries(path) == [opened], f'{sig.name}: the list: {recent_entries(path)}')


def scenario_file_after_double_dash(sc):
    """`slantpad -- -dash.txt` opens the file "-dash.txt": after "--" a word
    that begins with "-" is a name."""
    with sc.session() as s:
        touch_files(s, '-dash.txt')
        s.args = ['--', '-dash.txt']
        s.start()
        wid = main_window(s)
        check(s.window_name(wid) == '-dash.txt - Slantpad', f'the title: {s.window_name(wid)!r}')


def program_log(s):
    with open(os.path.join(s.tmp, 'program.log'), encoding='utf-8', errors='replace') as f:
        return f.read()


BAD_SCALES = ['0', 'nan', 'inf', '1e9']


def scenario_bad_display_scale(sc):
    """A display scale of 0, NaN, infinity or a billion: the program warns
    once and starts with its main window at scale 1 (800 by 600 pixels, a
    canvas border one pixel wide), and edits."""
    for value in BAD_SCALES:
        with sc.session(env={'QT_SCALE_FACTOR': value}) as s:
            s.start()
            wid = main_window(s)
            check(s.geometry(wid)[2:] == (800, 600), f'{value}: the window is {s.geometry(wid)[2:]}')
            still_works(s, wid)
            warnings = [line for line in program_log(s).splitlines() if 'QT_SCALE_FACTOR' in line]
            check(len(warnings) == 1 and f'“{value}”' in warnings[0], f'{value}: the warning: {warnings}')


def scenario_few_file_descriptors(sc):
    """A soft limit of 14 open files (the hard one higher) is raised: File >
    Open, which froze the toolkit at 14, opens its dialog and the program goes
    on. A hard limit of 14 or 8 ends the start with one sentence and code 1."""
    with sc.session() as s:
        s.wrapper = ['prlimit', '--nofile=14:4096', '--']
        s.start()
        wid = main_window(s)
        focus(s, wid)
        s.key('ctrl+o')
        dialog = wait_for(lambda: others(s, wid), timeout=15, what='the file dialog')
        s.wait_focus(dialog[0])
        s.key('Escape')
        wait_for(lambda: not others(s, wid), timeout=10, what='the file dialog to close')
        still_works(s, wid)
    for limit in (14, 8):
        with sc.session() as s:
            s.wrapper = ['prlimit', f'--nofile={limit}:{limit}', '--']
            s.start()
            code = s.exit_code(timeout=15)
            check(code == 1, f'{limit} files: exit code {code}')
            lines = [line for line in program_log(s).splitlines() if not line.startswith('QStandardPaths:')]
            check(len(lines) == 1 and f' {limit} ' in lines[0], f'{limit} files: the message: {lines}')
            check(not s.windows('Slantpad'), f'{limit} files: no window')


# Debug output the toolkit writes from the main thread at every key.
CHATTY = 'qt.nativeinterface.debug=true;qt.qpa.events.debug=true'
WRITE_SYSCALL = {'x86_64': 1, 'aarch64': 64}.get(os.uname().machine)


def writing_to_stderr(pid):
    """Whether the main thread is blocked writing to its standard error."""
    try:
        with open(f'/proc/{pid}/wchan') as f:
            if f.read().strip() == 'pipe_write':
                return True
        with open(f'/proc/{pid}/syscall') as f:
            fields = f.read().split()
    except OSError:
        return False
    return len(fields) > 1 and fields[0] == str(WRITE_SYSCALL) and int(fields[1], 16) == 2


def scenario_signal_while_blocked(sc):
    """A termination signal while the main thread is stuck where the event
    loop cannot run (here: writing the toolkit's debug output to a standard
    error nobody reads any more): the program still ends within 2 s."""
    for sig in END_SIGNALS:
        with sc.session(env={'QT_LOGGING_RULES': CHATTY}) as s:
            read_end, write_end = os.pipe()
            fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
            draining = threading.Event()
            draining.set()

            def drain():
                while draining.is_set():
                    if select.select([read_end], [], [], 0.1)[0] and not os.read(read_end, 65536):
                        return
            drainer = threading.Thread(target=drain)
            drainer.start()
            try:
                s.proc = subprocess.Popen([s.program], env=s.env, cwd=s.tmp, stdout=subprocess.DEVNULL,
                                          stderr=write_end)
                os.close(write_end)
                wid = main_window(s)
            finally:
                draining.clear()
                drainer.join()
            focus(s, wid)
            img = s.wait_pixels(lambda i: canvas_origin(i) is not None, timeout=15, what='the canvas')
            cx, cy = canvas_origin(img)
            s.click(cx + 200, cy + 300)

            def blocked():
                s.x('type', '--delay', 5, 'abcdefghij', check=False)
                return writing_to_stderr(s.proc.pid)
            wait_for(blocked, timeout=30, what='the main thread to block on its standard error')
            check(s.proc.poll() is None, 'still running while blocked')
            start = time.monotonic()
            s.proc.send_signal(sig)
            try:
                code = s.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                raise AssertionError(f'{sig.name}: the blocked program did not end')
            finally:
                os.close(read_end)
            took = time.monotonic() - start
            check(took < 2.0, f'{sig.name}: ended after {took:.2f} s')
            check(code == 0, f'{sig.name}: exit code {code}')


def scenario_settings_fifo(sc):
    """A named pipe in the settings file's place: the program starts, says so
    once and goes on."""
    with sc.session() as s:
        os.mkfifo(settings_file(s))
        start = time.monotonic()
        start_with_settings_message(s, 'a settings file that is a named pipe')
        check(time.monotonic() - start < 30, 'started within seconds')


def scenario_start_up_message_destroyed(sc):
    """The start-up message box destroyed by another client: as if dismissed."""
    with sc.session(args=['/nonexistent/x.txt']) as s:
        s.start()
        box = wait_for(lambda: s.windows('Slantpad'), timeout=20, what='the message for a missing file')
        xclose.destroy_window(f':{s.display}', int(box[0]))
        try:
            code = s.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise AssertionError('the program waits for a message box that is gone')
        check(code == 1, f'a failed start ends with code 1, not {code}')


def read_only_pdf(s):
    path = os.path.join(s.tmp, 'kept.pdf')
    with open(path, 'wb') as f:
        f.write(b'kept')
    os.chmod(path, 0o444)
    return path


def folder_pdf(s):
    path = os.path.join(s.tmp, 'folder.pdf')
    os.mkdir(path)
    return path


PRINT_TARGETS_THAT_FAIL = [
    ('/dev/full', 'printing to a full disk'),
    ('/nonexistent/folder/out.pdf', 'printing into a missing folder'),
    (read_only_pdf, 'printing over a read-only file'),
    (folder_pdf, 'printing onto a folder'),
]


def scenario_print_fails(sc):
    """`slantpad -p FILE` whose output cannot be written: one message, exit 1,
    and a file that was there is left as it was."""
    for target, what in PRINT_TARGETS_THAT_FAIL:
        with sc.session() as s:
            path = target(s) if callable(target) else target
            before = open(path, 'rb').read() if os.path.isfile(path) else None
            s.env['SLANTPAD_PRINT_TO_FILE'] = path
            (doc,) = touch_files(s, 'doc.txt')
            s.args = ['-p', doc]
            s.start()
            box = wait_for(lambda: s.windows('Slantpad'), timeout=20, what=f'the message for {what}')
            check(len(box) == 1, f'one message for {what}')
            s.x('windowfocus', '--sync', box[0], check=False)
            s.key('Return')
            code = s.exit_code(timeout=15)
            check(code == 1, f'{what}: exit code 1, not {code}')
            if before is not None:
                check(open(path, 'rb').read() == before, f'{what}: the file keeps its bytes')
            folder = os.path.dirname(path)
            names = os.listdir(folder) if os.path.isdir(folder) else []
            left = [n for n in names if n.startswith('.') and n.endswith('.tmp')]
            check(not left, f'{what}: nothing left behind: {left}')


def scenario_print_two_instances(sc):
    """Two `slantpad -p` at once onto one PDF file: both succeed without a
    message, and the file is one whole PDF titled with one of the two
    documents."""
    with sc.session() as s:
        pdf = os.path.join(s.tmp, 'shared.pdf')
        s.env['SLANTPAD_PRINT_TO_FILE'] = pdf
        docs = touch_files(s, 'first.txt', 'second.txt')
        for attempt in range(5):
            procs = []
            try:
                for doc in docs:
                    s.args = ['-p', doc]
                    s.start()
                    procs.append(s.proc)
                codes = []
                for proc in procs:
                    try:
                        codes.append(proc.wait(timeout=30))
                    except subprocess.TimeoutExpired:
                        raise AssertionError(f'round {attempt}: a job did not end; messages: '
                                             f'{[s.window_name(w) for w in s.windows(".")]}')
            finally:
                for proc in procs:
                    stop(proc)
            check(codes == [0, 0], f'round {attempt}: both jobs succeed, not {codes}')
            out = subprocess.run(['pdfinfo', '-enc', 'UTF-8', pdf], capture_output=True, text=True)
            check(out.returncode == 0, f'round {attempt}: a whole PDF: {out.stderr}')
            titles = [line.partition(':')[2].strip() for line in out.stdout.splitlines() if line.startswith('Title:')]
            check(titles and titles[0] in ('first.txt', 'second.txt'), f'round {attempt}: titled {titles}')
            left = [n for n in os.listdir(s.tmp) if n.endswith('.tmp') and n.startswith('.')]
            check(not left, f'round {attempt}: nothing left behind: {left}')


SCENARIOS = {
    'open_directory': scenario_open_directory,
    'open_pipe': scenario_open_pipe,
    'open_device': scenario_open_device,
    'open_unreadable': scenario_open_unreadable,
    'open_huge_sparse': scenario_open_huge_sparse,
    'open_non_utf8_path': scenario_open_non_utf8_path,
    'save_read_only_folder': scenario_save_read_only_folder,
    'save_full_disk': scenario_save_full_disk,
    'save_over_read_only_file': scenario_save_over_read_only_file,
    'settings_corrupt': scenario_settings_corrupt,
    'settings_unreadable': scenario_settings_unreadable,
    'settings_read_only': scenario_settings_read_only,
    'recent_files_gone': scenario_recent_files_gone,
    'display_gone': scenario_display_gone,
    'display_gone_during_start_up_message': scenario_display_gone_during_start_up_message,
    'recent_files_killed_during_exit': scenario_recent_files_killed_during_exit,
    'recent_files_two_instances': scenario_recent_files_two_instances,
    'recent_files_after_signal': scenario_recent_files_after_signal,
    'signal_while_blocked': scenario_signal_while_blocked,
    'file_after_double_dash': scenario_file_after_double_dash,
    'bad_display_scale': scenario_bad_display_scale,
    'few_file_descriptors': scenario_few_file_descriptors,
    'settings_fifo': scenario_settings_fifo,
    'settings_kept_whole': scenario_settings_kept_whole,
    'settings_symlink': scenario_settings_symlink,
    'settings_huge': scenario_settings_huge,
    'recent_files_four_instances': scenario_recent_files_four_instances,
    'recent_files_stale_lock': scenario_recent_files_stale_lock,
    'start_up_message_destroyed': scenario_start_up_message_destroyed,
    'print_fails': scenario_print_fails,
    'print_two_instances': scenario_print_two_instances,
}

if __name__ == '__main__':
    run_scenarios(SCENARIOS, Scenario)
