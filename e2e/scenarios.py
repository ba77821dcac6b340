"""End-to-end scenarios: the built program under Xvfb, driven with real X
input and checked on the screen and on disk. Run one with
`python3 e2e/scenarios.py PROGRAM NAME`."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, Timeout, run_scenarios, wait_for  # noqa: E402
import xclose  # noqa: E402

SILVER = (192, 192, 192)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
FRAME = (63, 63, 63)  # a black pen under NOT-XOR on silver


def is_silver(p):
    return p == SILVER


def is_text(p):
    # Text is black, antialiased onto silver: clearly darker than the canvas
    # but not the frame's inverted grey.
    return p != FRAME and max(p) < 110


def is_frame(p):
    return p == FRAME


def frame_pixels(img, rect):
    # Antialiased text has a few pixels of the frame's grey; the frame itself
    # is a closed outline of many.
    return img.count(rect, is_frame)


def has_frame(img, rect):
    return frame_pixels(img, rect) > 40


def no_frame(img, rect):
    return frame_pixels(img, rect) < 12


def canvas_origin(img):
    """The top-left pixel of the canvas's black border: the first black pixel
    whose right and lower neighbours continue the border and whose diagonal
    neighbour is silver."""
    for y in range(0, min(img.height - 2, 300)):
        for x in range(0, min(img.width - 2, 300)):
            if (img.at(x, y) == BLACK and img.at(x + 1, y) == BLACK and img.at(x, y + 1) == BLACK
                    and img.at(x + 1, y + 1) == SILVER and img.at(x + 2, y + 2) == SILVER):
                return x, y
    return None


def wide_canvas_origin(img, k):
    """canvas_origin at k pixels per unit: the border is k pixels wide."""
    for y in range(0, min(img.height - k - 1, 300 * k)):
        for x in range(0, min(img.width - k - 1, 300 * k)):
            if (img.at(x, y) == BLACK and img.at(x + k - 1, y + k - 1) == BLACK and img.at(x + k, y + k) == SILVER
                    and img.at(x + 1, y) == BLACK and img.at(x, y + 1) == BLACK):
                return x, y
    return None


class Scenario:
    def __init__(self, program):
        self.program = program

    def session(self, args=(), env=None, size=(1280, 1024)):
        return Session(self.program, args=args, env=env, size=size)

    @staticmethod
    def start(s):
        s.start()
        wid = s.wait_window('Slantpad', timeout=20)
        img = s.wait_pixels(lambda i: canvas_origin(i) is not None, timeout=20, what='the canvas')
        return wid, canvas_origin(img)


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def scenario_startup(sc):
    with sc.session(size=(1400, 1200)) as s:
        wid, (cx, cy) = sc.start(s)
        check(s.window_name(wid) == 'Untitled - Slantpad', f'title is {s.window_name(wid)!r}')
        check(len(s.windows('Slantpad')) == 1, 'exactly one main window')
        # Docks match the window to its desktop entry by these.
        props = subprocess.run(['xprop', '-id', wid, 'WM_CLASS', '_GTK_APPLICATION_ID', '_KDE_NET_WM_DESKTOP_FILE'],
                               env=s.env, capture_output=True, text=True).stdout
        for line in ('WM_CLASS(STRING) = "slantpad", "slantpad"',
                     '_GTK_APPLICATION_ID(UTF8_STRING) = "org.slantpad.slantpad"',
                     '_KDE_NET_WM_DESKTOP_FILE(UTF8_STRING) = "org.slantpad.slantpad"'):
            check(line in props, f'{line} among the window properties: {props}')
        img = s.screenshot()
        check(img.at(cx + 500, cy) == BLACK and img.at(cx, cy + 500) == BLACK, 'black border')
        check(img.at(cx + 10, cy + 10) == SILVER, 'silver canvas')
        # Make the window larger than the canvas: white beyond it, no scroll bars.
        s.x('windowsize', '--sync', wid, 1300, 1150)
        # The part a resize uncovers is white until the view has painted it,
        # so wait for the borders as well as for the white beyond them.
        s.wait_pixels(lambda i: i.at(cx + 1005, cy + 100) == WHITE and i.at(cx + 999, cy + 100) == BLACK and
                      i.at(cx + 100, cy + 999) == BLACK and i.at(cx + 100, cy + 1003) == WHITE,
                      what='the right and bottom borders at 999 with white beyond them')


def ink(img, rect, predicate=is_text):
    left, top, right, bottom = rect
    xs, ys = [], []
    for y in range(max(0, top), min(img.height, bottom)):
        for x in range(max(0, left), min(img.width, right)):
            if predicate(img.at(x, y)):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs), max(ys), len(xs)


def type_text(s, cx, cy, at, lines):
    s.click(cx + at[0], cy + at[1])
    for i, line in enumerate(lines):
        if i:
            s.key('Return')
        s.type(line)


def scenario_editing(sc):
    with sc.session() as s:
        wid, (cx, cy) = sc.start(s)
        ax, ay = cx + 200, cy + 300
        type_text(s, cx, cy, (200, 300), ['Hello', 'World'])
        around = (ax - 40, ay - 80, ax + 120, ay + 60)
        img = s.wait_pixels(lambda i: has_frame(i, around)
                            and (ink(i, around) or (0,) * 5)[4] > 60, what='frame and text while editing')
        text_box = ink(img, around)
        # At 45 degrees the first line climbs to the upper right of the anchor.
        check(text_box[2] - ax > 25 and ay - text_box[1] > 12, f'text runs up and right: {text_box}')
        # The caret blinks: the pixels near its end change and come back.
        caret_area = (text_box[0] - 5, text_box[1] - 5, text_box[2] + 25, text_box[3] + 25)
        states = caret_states(s, caret_area)
        distinct = set(states)
        check(len(distinct) >= 2, 'the caret blinks')
        changes = sum(1 for a, b in zip(states, states[1:]) if a != b)
        check(changes >= 3, f'the caret blinks on and off repeatedly ({changes} changes)')
        s.key('Escape')
        img = s.wait_pixels(lambda i: no_frame(i, around) and ink(i, around) is not None,
                            what='text without frame after Esc')
        # A second click elsewhere moves the whole text there.
        bx, by = cx + 450, cy + 380
        s.click(bx, by)
        s.key('Escape')
        img = s.wait_pixels(lambda i: ink(i, around) is None
                            and ink(i, (bx - 40, by - 80, bx + 120, by + 60)) is not None,
                            what='text moved to the second click')
        check(s.proc.poll() is None, 'still running')


def focus(s, wid):
    # Without a window manager nobody gives the focus back to the main
    # window when a dialog closes.
    s.x('windowfocus', '--sync', wid, check=False)


def open_angle_dialog(s, wid):
    focus(s, wid)
    s.key('alt+s')
    s.key('a')
    dialog = s.wait_window('请输入角度', timeout=10)
    s.wait_focus(dialog)
    return dialog


def scenario_angle(sc):
    with sc.session() as s:
        wid, (cx, cy) = sc.start(s)
        ax, ay = cx + 300, cy + 300
        type_text(s, cx, cy, (300, 300), ['Slanted text', 'at any angle'])
        s.key('Escape')
        area = (ax - 150, ay - 150, ax + 150, ay + 150)
        s.wait_pixels(lambda i: no_frame(i, area) and ink(i, area), what='text at 45')
        # The first use shows 0 and the OK button has the focus: Enter sets 0 degrees.
        open_angle_dialog(s, wid)
        s.key('Return')
        img = s.wait_pixels(lambda i: not s.windows('请输入角度') and (lambda b: b and b[3] - b[1] < 45
                            and b[2] - b[0] > 70)(ink(i, area)), what='horizontal text at 0 degrees')
        # Type 90: the text turns to run upward.
        open_angle_dialog(s, wid)
        s.key('Tab')
        s.key('ctrl+a')
        s.type('90')
        s.key('Return')
        img = s.wait_pixels(lambda i: not s.windows('请输入角度') and (lambda b: b and b[2] - b[0] < 45
                            and b[3] - b[1] > 70)(ink(i, area)), what='upright text at 90 degrees')
        before = img.region(area)
        # Esc leaves everything as it was.
        open_angle_dialog(s, wid)
        s.key('Escape')
        wait_for(lambda: not s.windows('请输入角度'), what='the dialog to close')
        time.sleep(0.5)
        check(s.screenshot().region(area) == before, 'Esc changes nothing')


def scenario_files(sc):
    with sc.session() as s:
        content = os.path.join(s.tmp, 'notes.txt')
        with open(content, 'wb') as f:
            f.write(b'keep these bytes')
        s.args = [content]
        wid, (cx, cy) = sc.start(s)
        check(s.window_name(wid) == 'notes.txt - Slantpad', f'title {s.window_name(wid)!r}')
        # Saving over a file with content asks first; the default answer keeps it.
        s.key('ctrl+s')
        wait_for(lambda: any(w != wid for w in s.windows('Slantpad')), what='the question before emptying')
        s.key('Return')
        wait_for(lambda: s.windows('Slantpad') == [wid], what='the question to close')
        check(open(content, 'rb').read() == b'keep these bytes', 'the file keeps its bytes')
        # Save As to a new name writes an empty file.
        target = os.path.join(s.tmp, 'empty.slant')
        s.key('ctrl+n')
        wait_for(lambda: s.window_name(wid) == 'Untitled - Slantpad', what='a new document')
        s.key('ctrl+s')
        dialog = wait_for(lambda: [w for w in s.windows('.') if w != wid and 'Slantpad' not in s.window_name(w)],
                          what='the file dialog')
        s.wait_focus(dialog[0])
        s.type(target)
        s.key('Return')
        wait_for(lambda: os.path.exists(target), what='the saved file')
        check(os.path.getsize(target) == 0, 'Save As writes an empty file')
        wait_for(lambda: s.window_name(wid) == 'empty.slant - Slantpad', what='the new title')
        # New after editing shows an empty canvas.
        type_text(s, cx, cy, (200, 300), ['Hello'])
        s.key('Escape')
        area = (cx + 100, cy + 150, cx + 400, cy + 400)
        s.wait_pixels(lambda i: ink(i, area) is not None, what='text')
        s.key('ctrl+n')
        s.wait_pixels(lambda i: ink(i, area) is None, what='an empty canvas after New')


PAGE_DPI = 150  # a printed unit is about a pixel at this resolution


def print_to_pdf(s, wid, pdf):
    """Ctrl+P with the PDF file preselected; answers the print dialog and
    returns the first page at PAGE_DPI once the file reads whole."""
    focus(s, wid)
    s.key('ctrl+p')
    # The print dialog (or none, when printing straight to the file).
    deadline = time.monotonic() + 15
    while not os.path.exists(pdf) and time.monotonic() < deadline:
        if others_than(s, wid):
            s.key('Return')
        time.sleep(0.3)
    out = os.path.join(s.tmp, 'page')
    # The file shows before it is complete: it is read once it reads whole.
    wait_for(lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 0 and subprocess.run(
        ['pdftoppm', '-r', str(PAGE_DPI), '-f', '1', '-l', '1', '-singlefile', pdf, out],
        capture_output=True).returncode == 0, timeout=15, what='the complete PDF')
    wait_for(lambda: not others_than(s, wid), timeout=15, what='the print dialog to close')
    from harness import Image
    with open(out + '.ppm', 'rb') as f:
        return Image(f.read())


def others_than(s, wid):
    return [w for w in s.windows('.') if w != wid and s.window_name(w) != '' and 'Slantpad' not in s.window_name(w)]


def pdf_info(pdf):
    """pdfinfo's fields: Title, Page size..."""
    out = subprocess.run(['pdfinfo', '-enc', 'UTF-8', pdf], capture_output=True, text=True, check=True).stdout
    fields = {}
    for line in out.splitlines():
        key, _, value = line.partition(':')
        fields[key.strip()] = value.strip()
    return fields


def near_silver(p):
    return all(abs(c - 192) < 10 for c in p)


def canvas_on_page(page):
    """The canvas found from the page's centre by its silver runs: its box in
    pixels, and for each side whether its border and then paper follow."""
    x0, y0 = page.width // 2, page.height // 2
    check(near_silver(page.at(x0, y0)), f'silver at the middle of the page, not {page.at(x0, y0)}')
    left, right, top, bottom = x0, x0, y0, y0
    while left > 0 and near_silver(page.at(left - 1, y0)):
        left -= 1
    while right + 1 < page.width and near_silver(page.at(right + 1, y0)):
        right += 1
    while top > 0 and near_silver(page.at(x0, top - 1)):
        top -= 1
    while bottom + 1 < page.height and near_silver(page.at(x0, bottom + 1)):
        bottom += 1

    def edge(x, y, dx, dy):
        border = False
        for step in range(1, 8):
            px, py = x + dx * step, y + dy * step
            if not (0 <= px < page.width and 0 <= py < page.height):
                return 'off the page'
            gray = sum(page.at(px, py)) // 3
            if not border and gray < 150:
                border = True
            elif border and gray > 235:
                return 'border, then paper'
        return 'border without paper' if border else 'no border'
    mx, my = (left + right) // 2, (top + bottom) // 2
    sides = {'left': edge(left, my, -1, 0), 'right': edge(right, my, 1, 0),
             'top': edge(mx, top, 0, -1), 'bottom': edge(mx, bottom, 0, 1)}
    return (left, top, right, bottom), sides


def check_whole_canvas(page, landscape, what):
    check((page.width > page.height) == landscape, f'{what}: a {"landscape" if landscape else "portrait"} page, '
          f'{page.width} x {page.height}')
    (left, top, right, bottom), sides = canvas_on_page(page)
    check(all(v == 'border, then paper' for v in sides.values()), f'{what}: the canvas border on the page: {sides}')
    width_mm = (right - left + 1) * 25.4 / PAGE_DPI
    height_mm = (bottom - top + 1) * 25.4 / PAGE_DPI
    shorter_mm = min(page.width, page.height) * 25.4 / PAGE_DPI - 20  # 10 mm margins
    check(abs(width_mm - height_mm) < 1.5, f'{what}: a square canvas, {width_mm:.1f} x {height_mm:.1f} mm')
    check(abs(width_mm - shorter_mm) < 2.5,
          f'{what}: the canvas fills the shorter side, {width_mm:.1f} mm of {shorter_mm:.1f}')


def scenario_print(sc):
    with sc.session() as s:
        pdf = os.path.join(s.tmp, 'page.pdf')
        s.env['SLANTPAD_PRINT_TO_FILE'] = pdf
        wid, (cx, cy) = sc.start(s)
        type_text(s, cx, cy, (200, 300), ['Hello', 'World'])
        s.key('Escape')
        page = print_to_pdf(s, wid, pdf)
        dark = page.count((0, 0, page.width, page.height), lambda p: max(p) < 100)
        check(dark > 20, f'the page shows the text and border ({dark} px)')
        check_whole_canvas(page, False, 'portrait')
        title = pdf_info(pdf).get('Title')
        check(title == 'Untitled', f'the PDF is titled with the document: {title!r}')
        # Print preview opens and closes.
        focus(s, wid)
        s.key('alt+f')
        s.key('v')
        preview = wait_for(lambda: [w for w in s.windows('.') if w != wid and s.window_name(w) != ''],
                           timeout=15, what='the preview window')
        time.sleep(0.5)
        xclose.close_window(f':{s.display}', int(preview[0]))
        wait_for(lambda: s.windows('.') and all(w == wid or s.window_name(w) == '' for w in s.windows('.')),
                 timeout=15, what='the preview to close')
        check(s.proc.poll() is None, 'still running after the preview')


def scenario_print_landscape(sc):
    """Print setup > 横向 (landscape), then Ctrl+P to a PDF: the page is
    landscape and holds the whole canvas with its border."""
    with sc.session(size=(1400, 1200)) as s:
        pdf = os.path.join(s.tmp, 'landscape.pdf')
        s.env['SLANTPAD_PRINT_TO_FILE'] = pdf
        wid, (cx, cy) = sc.start(s)
        # Large enough to click near the canvas's bottom.
        s.x('windowsize', '--sync', wid, 1300, 1150)
        s.wait_pixels(lambda i: i.at(cx + 100, cy + 999) == BLACK, what='the bottom border')
        type_text(s, cx, cy, (200, 900), ['Bottom', 'line'])
        s.key('Escape')
        focus(s, wid)
        s.key('alt+f')
        s.key('r')
        setup = wait_for(lambda: others_than(s, wid), timeout=15, what='the print setup dialog')
        s.wait_focus(setup[0])
        # The orientation buttons have no mnemonics: past the units and the
        # paper size to the checked 纵向 (portrait), then down to 横向.
        s.key('Tab')
        s.key('Tab')
        s.key('Down')
        s.key('Return')
        wait_for(lambda: not others_than(s, wid), timeout=15, what='the print setup dialog to close')
        page = print_to_pdf(s, wid, pdf)
        check_whole_canvas(page, True, 'landscape')
        # The text near the canvas's bottom is printed too.
        (left, top, right, bottom), _ = canvas_on_page(page)
        lower = (left, top + (bottom - top) * 3 // 4, right, bottom)
        text = page.count(lower, lambda p: max(p) < 100)
        check(text > 20, f'the text near the bottom of the canvas is on the page ({text} px)')


def scenario_close_while_editing(sc):
    with sc.session() as s:
        wid, (cx, cy) = sc.start(s)
        type_text(s, cx, cy, (200, 300), ['Hello'])
        time.sleep(0.5)
        xclose.close_window(f':{s.display}', int(wid))
        code = s.exit_code(timeout=15)
        check(code == 0, f'exit code {code}')


def caret_states(s, area, seconds=4):
    """The pixels of `area` sampled for a few blink periods, in order."""
    states = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        states.append(bytes(b''.join(s.screenshot().region(area))))
        time.sleep(0.15)
    return states


def blockiness(img, rect):
    """Of the 2 x 2 pixel blocks (at even coordinates) in rect that hold
    ink, the share whose four pixels are all the same: 1 for a picture drawn
    at one pixel per unit and blown up, far less for one drawn at two."""
    left, top, right, bottom = rect
    inked = uniform = 0
    for y in range(top - top % 2, bottom - 1, 2):
        for x in range(left - left % 2, right - 1, 2):
            block = [img.at(x, y), img.at(x + 1, y), img.at(x, y + 1), img.at(x + 1, y + 1)]
            if any(max(p) < 110 for p in block):
                inked += 1
                uniform += all(p == block[0] for p in block)
    return uniform / inked if inked else None


def scenario_scale2(sc):
    """At a display scale of 2 the canvas, text, caret and frame are drawn at
    two pixels per unit, as sharp as Qt draws its own text."""
    with sc.session(env={'QT_SCALE_FACTOR': '2'}, size=(2200, 1700)) as s:
        s.start()
        wid = s.wait_window('Slantpad', timeout=20)

        # The canvas's one-unit border is two pixels wide.
        img = s.wait_pixels(lambda i: wide_canvas_origin(i, 2) is not None, timeout=20,
                            what='the canvas at scale 2')
        cx, cy = wide_canvas_origin(img, 2)
        check(img.at(cx + 2, cy + 200) == SILVER and img.at(cx + 1, cy + 200) == BLACK,
              'the border is one unit, two pixels, wide')
        focus(s, wid)
        ax, ay = cx + 2 * 200, cy + 2 * 300
        type_text(s, cx, cy, (2 * 200, 2 * 300), ['Hello Slantpad', 'World'])
        around = (ax - 80, ay - 260, ax + 360, ay + 120)
        img = s.wait_pixels(lambda i: has_frame(i, around) and (ink(i, around) or (0,) * 5)[4] > 400,
                            what='frame and text at scale 2')
        box = ink(img, around)
        check(box[2] - ax > 2 * 60 and ay - box[1] > 2 * 40, f'the text is drawn at twice the size: {box}')
        ours = blockiness(img, box[:4])
        # Qt's own text at this scale: the menu bar's.
        menus = ink(img, (0, 0, 600, 60))
        check(menus is not None, 'the menu bar shows text')
        theirs = blockiness(img, menus[:4])
        check(ours is not None and theirs is not None, 'blocks to measure')
        check(ours < 0.6 and ours < theirs + 0.25,
              f'text edges as sharp as Qt draws its own: {ours:.2f} of ink blocks uniform, Qt {theirs:.2f}')
        # The caret blinks at the end of the text.
        caret_area = (box[0] - 10, box[1] - 10, box[2] + 50, box[3] + 50)
        states = caret_states(s, caret_area)
        changes = sum(1 for a, b in zip(states, states[1:]) if a != b)
        check(len(set(states)) >= 2 and changes >= 3, f'the caret blinks on and off ({changes} changes)')
        s.key('Escape')
        img = s.wait_pixels(lambda i: no_frame(i, around) and ink(i, around) is not None,
                            what='text without frame after Esc')
        check(ink(img, around)[4] > 400, 'the text stays')
        check(s.proc.poll() is None, 'still running')


def scenario_horizontal_wheel_while_editing(sc):
    # A window smaller than the canvas, so the view could scroll either way.
    with sc.session() as s:
        wid, _ = sc.start(s)
        s.x('windowsize', '--sync', wid, 640, 520)
        img = s.wait_pixels(lambda i: canvas_origin(i) is not None and i.at(650, 200) == BLACK, what='the small window')
        cx, cy = canvas_origin(img)
        _, _, width, height = s.geometry(wid)
        window = (0, 0, width, height)
        type_text(s, cx, cy, (150, 250), ['Hello'])
        around = (cx + 100, cy + 150, cx + 300, cy + 300)
        before = s.wait_pixels(lambda i: has_frame(i, around) and ink(i, around) is not None,
                               what='the frame while editing')
        frame = frame_pixels(before, window)
        for button in (6, 7, 7, 6, 7):
            s.x('click', button)
        # Keys come after the wheel in the same queue: once this letter shows,
        # the wheel has been handled.
        s.type('W')
        after = s.wait_pixels(lambda i: (ink(i, around) or (0,) * 5)[4] > ink(before, around)[4],
                              what='the letter typed after the wheel')
        check(canvas_origin(after) == (cx, cy), f'the view did not scroll: {canvas_origin(after)}')
        shown = frame_pixels(after, window)
        check(shown < frame * 1.5, f'one frame: {shown} frame pixels after the wheel, {frame} before')
        s.key('Escape')
        s.wait_pixels(lambda i: no_frame(i, window) and ink(i, around) is not None,
                      what='the text without any frame after Esc')


def resident_mb(pid):
    with open(f'/proc/{pid}/status') as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1]) / 1024
    return 0


def scenario_memory_after_huge_window(sc):
    with sc.session() as s:
        wid, _ = sc.start(s)
        _, _, width, height = s.geometry(wid)
        pid = s.proc.pid
        # The first seconds still load fonts and the like; what one round trip
        # through a small size costs belongs to "before".
        s.x('windowsize', '--sync', wid, width - 100, height - 100)
        s.x('windowsize', '--sync', wid, width, height)
        s.wait_pixels(lambda i: canvas_origin(i) is not None, what='the canvas')
        before = resident_mb(pid)
        for big in ((3840, 2160), (16000, 16000)):
            s.x('windowsize', '--sync', wid, *big)
            _, _, bw, bh = s.geometry(wid)
            image_mb = bw * bh * 4 / 2 ** 20
            wait_for(lambda: resident_mb(pid) > before + image_mb / 2, timeout=60,
                     what=f'the {bw}x{bh} window painted')
            s.x('windowsize', '--sync', wid, width, height)
            s.key('ctrl+n')
            s.key('ctrl+n')
            s.wait_pixels(lambda i: canvas_origin(i) is not None, what='the canvas again')
            try:
                wait_for(lambda: resident_mb(pid) < before + 50, timeout=20,
                         what=f'memory back after {bw}x{bh}')
            except Timeout:
                raise AssertionError(f'after a {bw}x{bh} window {resident_mb(pid):.0f} MB stay resident, '
                                     f'{before:.0f} MB before')
        check(s.proc.poll() is None, 'still running')


def scenario_resize_paints_the_strip_before_showing_it(sc):
    """Each step of a live resize shows what the view newly uncovers already
    painted: no screenshot taken while the step is under way shows the
    window at its new size (its scroll bar moved out) with the strip that
    appeared inside the canvas still white."""
    with sc.session() as s:
        wid, (cx, cy) = sc.start(s)
        left, top, _, _ = s.client_rect(wid)
        y = cy + 200

        def row(x, width):
            data = subprocess.run(['import', '-window', 'root', '-depth', '8', '-crop', f'{width}x1+{x}+{y}', 'rgb:-'],
                                  env=s.env, capture_output=True, check=True).stdout
            return [tuple(data[i:i + 3]) for i in range(0, len(data) - 2, 3)]

        shown = white = 0
        for _ in range(12):
            s.x('windowsize', '--sync', wid, 700, 500)
            wait_for(lambda: row(left + 670, 1)[0] == SILVER, what='the canvas at 700 x 500')
            for step in range(1, 6):
                width = 700 + 40 * step
                s.x('windowsize', wid, width, 500 + 30 * step)
                strip_x = left + width - 30  # inside the canvas, right of the old scroll bar
                for _ in range(4):
                    pixels = row(strip_x, 24)
                    strip, bar = pixels[0], pixels[-1]  # the bar's new place, 7 pixels from the edge
                    if bar not in (WHITE, BLACK, SILVER):
                        shown += 1
                        white += strip == WHITE
                wait_for(lambda: row(strip_x, 1)[0] == SILVER, what=f'the strip painted at width {width}')
        check(shown >= 20, f'only {shown} screenshots caught a step on the screen')
        check(white == 0, f'{white} of {shown} screenshots show a resize step with the new strip still white')


SCENARIOS = {
    'resize_paints_the_strip_before_showing_it': scenario_resize_paints_the_strip_before_showing_it,
    'scale2': scenario_scale2,
    'startup': scenario_startup,
    'editing': scenario_editing,
    'angle': scenario_angle,
    'files': scenario_files,
    'print': scenario_print,
    'print_landscape': scenario_print_landscape,
    'close_while_editing': scenario_close_while_editing,
    'horizontal_wheel_while_editing': scenario_horizontal_wheel_while_editing,
    'memory_after_huge_window': scenario_memory_after_huge_window,
}

if __name__ == '__main__':
    run_scenarios(SCENARIOS, Scenario)
