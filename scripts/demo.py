"""Shows Slantpad at work on a virtual display: Latin text at 45 degrees
over a few lines and Chinese typed as pinyin through IBus, then a screenshot
of the window.

    python3 scripts/demo.py PROGRAM [OUTPUT.png] [--editing] [--scale=2]

--editing takes the picture while the text is still being edited (frame and
caret visible) instead of after Esc; --scale=2 shows it at display scale 2
(QT_SCALE_FACTOR), as on a high-density screen."""
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'e2e'))
from harness import Session, wait_for  # noqa: E402
from ime import InputMethod, Unavailable  # noqa: E402
from scenarios import canvas_origin, focus, has_frame, ink, no_frame, wide_canvas_origin  # noqa: E402

LINES = ['Slantpad draws text', 'at any angle you like,', 'line after line.']
# Each pinyin run ends with a space that picks the first candidate.
PINYIN = ['nihao', 'shijie']
WINDOW = (720, 540)


def caret_visible(s, area, tries=20):
    """A screenshot taken while the blinking caret is on: of a few shots
    half a blink apart, the one with the most inverted pixels."""
    best, best_n = None, -1
    for _ in range(tries):
        img = s.screenshot()
        n = img.count(area, lambda p: p == (63, 63, 63))
        if n > best_n:
            best, best_n = img, n
        time.sleep(0.1)
    return best


def main(argv):
    editing = '--editing' in argv
    k = 1
    for a in argv:
        if a.startswith('--scale='):
            k = int(a.split('=', 1)[1])
    args = [a for a in argv if not a.startswith('--')]
    if not args or len(args) > 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program = os.path.abspath(args[0])
    output = os.path.abspath(args[1] if len(args) > 1 else os.path.join(ROOT, 'demo.png'))
    env = {'QT_SCALE_FACTOR': str(k)} if k != 1 else None
    with Session(program, size=(1024 * k, 768 * k), env=env) as s:
        try:
            ime = InputMethod(s.env, s.tmp)
        except Unavailable as e:
            print(f'demo: no input method ({e}); typing the Latin lines only', file=sys.stderr)
            ime = None
        try:
            s.start(ime.program_env() if ime else None)
            wid = s.wait_window('Slantpad', timeout=20)
            s.x('windowsize', '--sync', wid, WINDOW[0] * k, WINDOW[1] * k)
            s.x('windowmove', '--sync', wid, 0, 0)

            def origin(i):
                return canvas_origin(i) if k == 1 else wide_canvas_origin(i, k)
            img = s.wait_pixels(lambda i: origin(i) is not None, timeout=20, what='the canvas')
            cx, cy = origin(img)
            focus(s, wid)
            ax, ay = cx + 140 * k, cy + 300 * k
            s.click(ax, ay)
            area = (cx + 20 * k, cy + 20 * k, cx + (WINDOW[0] - 40) * k, cy + (WINDOW[1] - 160) * k)
            s.wait_pixels(lambda i: has_frame(i, area), what='the editing frame')
            if ime:
                ime.use('xkb:us::eng')
            for i, line in enumerate(LINES):
                if i:
                    s.key('Return')
                s.type(line)
            if ime:
                s.key('Return')
                ime.use('libpinyin')
                for word in PINYIN:
                    s.type(word)
                    s.key('space')
            # The last keys must have reached the screen before the picture.
            time.sleep(0.3)
            wait_for(lambda: ink(s.screenshot(), area), what='the text')
            if editing:
                img = caret_visible(s, area)
            else:
                s.key('Escape')
                img = s.wait_pixels(lambda i: no_frame(i, area) and ink(i, area), what='the repaint after Esc')
            x, y, w, h = s.geometry(wid)
            crop = f'{w}x{h}+{x}+{y}'
            ppm = os.path.join(s.tmp, 'screen.ppm')
            with open(ppm, 'wb') as f:
                f.write(b'P6\n%d %d\n255\n' % (img.width, img.height) + img.pixels)
            subprocess.run(['convert', ppm, '-crop', crop, '+repage', output], check=True)
        finally:
            if ime:
                ime.stop()
    print(output)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
