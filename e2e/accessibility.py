"""What a screen reader reads, through AT-SPI as Orca does: the real program
under Xvfb, in a D-Bus session of its own with the accessibility bus. The
menu items are named without their shortcut text and report the shortcut
as their key binding; the canvas is editable text named after the document,
whose lines follow the typing; the angle dialog's edit is named by the
dialog's caption; F10 takes the keyboard to the menu bar. Run it with
`python3 e2e/accessibility.py PROGRAM`; it exits with 77 (skipped) only when
the accessibility bus cannot be started on this machine."""
import os
import subprocess
import sys
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, Timeout, wait_for  # noqa: E402
from ime import PrivateBus, Unavailable, run as run_tool  # noqa: E402
from scenarios import canvas_origin, check, open_angle_dialog  # noqa: E402

SKIP = 77
LAUNCHER = '/usr/libexec/at-spi-bus-launcher'


class AccessibilityBus(PrivateBus):
    """A private session bus and the accessibility bus launched from it."""
    LOG = 'atspi.log'

    def _start(self):
        if not os.path.exists(LAUNCHER):
            raise Unavailable(f'{LAUNCHER} is missing (at-spi2-core)')
        self.procs.append(subprocess.Popen([LAUNCHER, '--launch-immediately'], env=self.env,
                                           stdout=self.log, stderr=subprocess.STDOUT))
        # The bus starts no services, so the program must find the launcher
        # already there: it asks once, at start-up.
        try:
            wait_for(self.launched, timeout=20, interval=0.1, what='the accessibility bus')
        except Timeout:
            raise Unavailable('at-spi-bus-launcher did not come up on the session bus')

    def launched(self):
        if any(p.poll() is not None for p in self.procs):
            raise Timeout('at-spi-bus-launcher or dbus-daemon exited')
        r = run_tool(self.env, 'dbus-send', '--session', '--print-reply', '--dest=org.freedesktop.DBus',
                '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.a11y.Bus')
        return r.returncode == 0 and 'boolean true' in r.stdout


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


def system_python_if_needed():
    """The AT-SPI client library comes with Debian's python3 (python3-gi,
    gir1.2-atspi-2.0); another python3 first on PATH may lack it."""
    try:
        import gi  # noqa: F401
    except ImportError:
        system = '/usr/bin/python3'
        if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system):
            os.execv(system, [system] + sys.argv)


def main():
    system_python_if_needed()
    program = os.path.abspath(sys.argv[1])
    with Session(program) as s:
        try:
            bus = AccessibilityBus(s.env, s.tmp)
        except Unavailable as e:
            print(f'accessibility: SKIPPED: {e}')
            sys.exit(SKIP)
        try:
            # The client side talks to the same private bus.
            os.environ['DBUS_SESSION_BUS_ADDRESS'] = bus.env['DBUS_SESSION_BUS_ADDRESS']
            os.environ['DISPLAY'] = s.env['DISPLAY']
            try:
                import gi
                gi.require_version('Atspi', '2.0')
                from gi.repository import Atspi
            except (ImportError, ValueError) as e:
                print(f'accessibility: SKIPPED: the AT-SPI client library is missing: {e}')
                sys.exit(SKIP)
            s.env.update(bus.env)
            s.start(extra_env={'QT_LINUX_ACCESSIBILITY_ALWAYS_ON': '1', 'QT_ACCESSIBILITY': '1'})
            run(s, Atspi)
        except (AssertionError, Timeout) as e:
            print(f'accessibility: FAILED: {e}')
            print(open(os.path.join(s.tmp, 'program.log')).read())
            sys.exit(1)
        finally:
            bus.stop()
    print('accessibility: passed')


def run(s, Atspi):
    wid = s.wait_window('Slantpad', timeout=20)
    img = s.wait_pixels(lambda i: canvas_origin(i) is not None, timeout=20, what='the canvas')
    cx, cy = canvas_origin(img)

    def application():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == 'slantpad':
                return app
        return None

    app = wait_for(application, timeout=20, interval=0.2, what='the program on the accessibility bus')

    def nodes(role):
        return [n for n in walk(app) if n.get_role() == role]

    # Menu items: the label alone, the working shortcut as the key binding.
    items = {n.get_name(): n for n in nodes(Atspi.Role.MENU_ITEM)}
    for name in ('新建', '打开...', '保存', '另存为(A)...', '打印...', '撤消', '角度(A)'):
        check(name in items, f'menu item {name!r} among {sorted(items)}')
    check(not any('\t' in n for n in items), f'a name with its tab part: {sorted(items)}')
    for name, key in (('新建', 'Ctrl+N'), ('打开...', 'Ctrl+O'), ('撤消', 'Ctrl+Z')):
        binding = Atspi.Action.get_key_binding(items[name], 0)
        check(key in binding, f'{name}: key binding {binding!r}, not {key}')

    # The canvas: editable text named after the document.
    def canvas():
        found = [n for n in nodes(Atspi.Role.TEXT) if n.get_name() == 'Untitled']
        return found[0] if found else None

    view = wait_for(canvas, timeout=10, interval=0.2, what='the canvas as text named "Untitled"')
    check(Atspi.Text.get_character_count(view) == 0, 'an empty canvas has no text')

    # What a reader hears while typing: each insertion and caret move.
    from gi.repository import GLib
    inserted, carets = [], []

    def heard(event):
        if event.type.startswith('object:text-changed:insert'):
            inserted.append((event.detail1, event.any_data))
        elif event.type.startswith('object:text-caret-moved'):
            carets.append(event.detail1)

    listener = Atspi.EventListener.new(heard)
    listener.register('object:text-changed:insert')
    listener.register('object:text-caret-moved')

    def events_then(predicate):
        def probe():
            while GLib.MainContext.default().iteration(False):
                pass
            return predicate()
        return probe

    s.click(cx + 200, cy + 300)
    s.type('Hello')
    s.key('Return')
    s.type('world')

    def text():
        return Atspi.Text.get_text(view, 0, -1)

    wait_for(lambda: text() == 'Hello\nworld', timeout=10, interval=0.1,
             what=f'the typed lines in the accessible text (now {text()!r})')
    wait_for(events_then(lambda: ''.join(t for _, t in inserted) == 'Hello\nworld'), timeout=10, interval=0.1,
             what=f'one insertion event per key (heard {inserted!r})')
    check([offset for offset, _ in inserted] == list(range(len('Hello\nworld'))), f'insertion offsets {inserted!r}')
    wait_for(events_then(lambda: carets and carets[-1] == len('Hello\nworld')), timeout=10, interval=0.1,
             what=f'the caret event at the end (heard {carets!r})')
    listener.deregister('object:text-changed:insert')
    listener.deregister('object:text-caret-moved')
    warnings.simplefilter('ignore', DeprecationWarning)
    # Line by line, as a reader's "read current line" asks (GetTextAtOffset,
    # which Qt's bridge answers).
    first = Atspi.Text.get_text_at_offset(view, 2, Atspi.TextBoundaryType.LINE_START)
    second = Atspi.Text.get_text_at_offset(view, 8, Atspi.TextBoundaryType.LINE_START)
    check(first.content.rstrip('\n') == 'Hello', f'first line {first.content!r}')
    check(second.content == 'world', f'second line {second.content!r}')
    check(Atspi.Text.get_caret_offset(view) == len('Hello\nworld'), 'the caret at the end')
    s.key('Left', 'Left')
    wait_for(lambda: Atspi.Text.get_caret_offset(view) == len('Hello\nwor'), timeout=10, interval=0.1,
             what='the caret after two Left keys')
    s.key('Escape')

    # The angle dialog's edit is named by the dialog's caption.
    dialog = open_angle_dialog(s, wid)

    def angle_edit():
        for n in walk(app):
            if n.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY) and n.get_name() == '请输入角度':
                return n
        return None

    wait_for(angle_edit, timeout=10, interval=0.2, what='the angle edit named "请输入角度"')
    s.key('Escape')
    wait_for(lambda: not s.windows('请输入角度'), timeout=10, what='the angle dialog to close')
    del dialog

    # F10: the keyboard goes to the menu bar, whose first menu opens.
    def file_menu_open():
        for n in nodes(Atspi.Role.MENU_ITEM):
            if n.get_name() == '新建' and n.get_state_set().contains(Atspi.StateType.SHOWING):
                return n
        return None

    check(file_menu_open() is None, 'the File menu is closed before F10')
    s.x('windowfocus', '--sync', wid, check=False)
    s.key('F10')
    wait_for(file_menu_open, timeout=10, interval=0.2, what='the File menu open after F10')
    s.key('Escape')


if __name__ == '__main__':
    main()
