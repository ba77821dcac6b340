"""Builds the Debian package from a configured build tree and checks it as a
user's system would see it: its file list, its dependencies, lintian, an
installation by `cmake --install` into another prefix with the same files,
and the unpacked program starting under Xvfb and closing again.

Command line: BUILD_DIR SOURCE_DIR VERSION. Exits 77 (skipped) with a message where
the Debian tools are missing."""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
APP_ID = 'org.slantpad.slantpad'
EXPECTED_FILES = {
    'usr/bin/slantpad',
    f'usr/share/applications/{APP_ID}.desktop',
    f'usr/share/metainfo/{APP_ID}.metainfo.xml',
    f'usr/share/icons/hicolor/16x16/apps/{APP_ID}.png',
    f'usr/share/icons/hicolor/32x32/apps/{APP_ID}.png',
    f'usr/share/icons/hicolor/48x48/apps/{APP_ID}.png',
    f'usr/share/icons/hicolor/256x256/apps/{APP_ID}.png',
    f'usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg',
    'usr/share/man/man1/slantpad.1.gz',
    'usr/share/doc/slantpad/changelog.gz',
    'usr/share/doc/slantpad/copyright',
}


def fail(message):
    print(f'package: FAILED: {message}')
    sys.exit(1)


def check(cond, message):
    if not cond:
        fail(message)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def start_unpacked(root, e2e_dir):
    """The unpacked program under Xvfb: its first frame, its window's
    desktop identity, then a close that ends it with status 0."""
    sys.path.insert(0, e2e_dir)
    import harness
    import xclose
    from scenarios import Scenario
    with harness.Session(os.path.join(root, 'usr/bin/slantpad')) as s:
        wid, _ = Scenario.start(s)
        props = run(['xprop', '-id', wid, 'WM_CLASS', '_GTK_APPLICATION_ID'], env=s.env).stdout
        check('WM_CLASS(STRING) = "slantpad", "slantpad"' in props, f'window class: {props}')
        check(f'_GTK_APPLICATION_ID(UTF8_STRING) = "{APP_ID}"' in props, f'application id: {props}')
        xclose.close_window(f':{s.display}', int(wid))
        code = s.exit_code(timeout=20)
        check(code == 0, f'the unpacked program ended with {code}')


def main():
    build, source = map(os.path.abspath, sys.argv[1:3])
    for tool in ('dpkg-deb', 'dpkg-shlibdeps', 'lintian', 'cpack'):
        if not shutil.which(tool):
            print(f'package: SKIPPED: {tool} is not installed (scripts/setup installs it)')
            sys.exit(SKIP)
    tmp = tempfile.mkdtemp(prefix='slantpad-package-')
    try:
        out = os.path.join(tmp, 'out')
        r = run(['cpack', '-G', 'DEB', '--config', os.path.join(build, 'CPackConfig.cmake'), '-B', out])
        check(r.returncode == 0, f'cpack: {r.stdout}{r.stderr}')
        debs = [f for f in os.listdir(out) if f.endswith('.deb')]
        check(len(debs) == 1, f'one package expected, got {debs}')
        deb = os.path.join(out, debs[0])
        check(debs[0].startswith(f'slantpad_{sys.argv[3]}_'), f'package file {debs[0]}')

        root = os.path.join(tmp, 'root')
        r = run(['dpkg-deb', '-x', deb, root])
        check(r.returncode == 0, f'dpkg-deb -x: {r.stderr}')
        packaged = files_under(root)
        check(packaged == EXPECTED_FILES,
              f'files: missing {sorted(EXPECTED_FILES - packaged)}, unexpected {sorted(packaged - EXPECTED_FILES)}')
        listing = run(['dpkg-deb', '-c', deb]).stdout
        for line in listing.splitlines():
            check(' root/root ' in line, f'not owned by root: {line}')
        print(listing, end='')

        depends = run(['dpkg-deb', '-f', deb, 'Depends']).stdout
        # Computed from the program's libraries, plus what it loads at run time.
        for name in ('libqt6widgets6', 'libqt6printsupport6', 'libc6', 'qt6-qpa-plugins', 'qt6-translations-l10n'):
            check(name in depends, f'{name} is not a dependency: {depends}')
        check(run(['dpkg-deb', '-f', deb, 'Version']).stdout.strip() == sys.argv[3], 'version')

        r = run(['lintian', '--allow-root', '--fail-on', 'error,warning', deb])
        print('lintian:', r.stdout.strip() or '(nothing)', r.stderr.strip())
        check(r.returncode == 0, 'lintian found errors or warnings')

        # `cmake --install` into any prefix lays out the same files.
        prefix = os.path.join(tmp, 'prefix')
        r = run(['cmake', '--install', build, '--prefix', prefix])
        check(r.returncode == 0, f'cmake --install: {r.stdout}{r.stderr}')
        installed = {os.path.join('usr', f) for f in files_under(prefix)}
        check(installed == EXPECTED_FILES,
              f'cmake --install: missing {sorted(EXPECTED_FILES - installed)}, '
              f'unexpected {sorted(installed - EXPECTED_FILES)}')

        version = run([os.path.join(root, 'usr/bin/slantpad'), '--version'])
        check(version.returncode == 0 and version.stdout.startswith('Slantpad '), f'--version: {version}')
        start_unpacked(root, os.path.join(source, 'e2e'))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print('package: passed')


if __name__ == '__main__':
    main()
