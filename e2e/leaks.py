"""An editing session of the sanitizer build of the program, checked by
LeakSanitizer at exit: no leak may come from the program's own code.
Run as `python3 e2e/leaks.py PROGRAM`."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Timeout, wait_for  # noqa: E402
from scenarios import Scenario, check, focus, type_text  # noqa: E402
import xclose  # noqa: E402

SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'lsan.supp')


def session_without_leaks(program):
    sc = Scenario(program)
    env = {'ASAN_OPTIONS': 'detect_leaks=1:exitcode=23',
           'LSAN_OPTIONS': f'suppressions={SUPPRESSIONS}'}
    with sc.session(env=env) as s:
        wid, (cx, cy) = sc.start(s)
        type_text(s, cx, cy, (200, 300), ['Hello', 'World'])
        s.key('Escape')
        type_text(s, cx, cy, (300, 200), ['again'])
        s.key('BackSpace', 'Return')
        s.type('x')
        s.key('Escape')
        focus(s, wid)
        s.key('ctrl+n')
        focus(s, wid)
        s.key('alt+s', 'a')
        s.wait_focus(s.wait_window('请输入角度', timeout=15))
        s.key('Escape')
        wait_for(lambda: not s.windows('请输入角度'), timeout=15, what='the angle dialog to close')
        xclose.close_window(f':{s.display}', int(wid))
        code = s.exit_code(timeout=60)
        s.log.flush()
        log = open(os.path.join(s.tmp, 'program.log'), errors='replace').read()
        check('LeakSanitizer' not in log, 'leaks reported:\n' + log[-4000:])
        check(code == 0, f'exit code {code}\n' + log[-2000:])


if __name__ == '__main__':
    try:
        session_without_leaks(os.path.abspath(sys.argv[1]))
    except (AssertionError, Timeout) as e:
        print(f'leaks: FAILED: {e}')
        sys.exit(1)
    print('leaks: passed')
