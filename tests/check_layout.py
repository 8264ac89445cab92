#!/usr/bin/env python3
"""The include layout of the product's folders: no include cycle between units, and no folder
including a folder its library does not link; and no test of a layer below the user interface
linking Qt Widgets.

    tests/check_layout.py [project root [build folder]]

Prints each problem as file:line: error: text and exits 1 when there is any.

A unit is one job of a folder: X.h, X.cpp and its private header X_p.h. A file without a
partner of its name (a .cpp without X.h, like Unit1Load.cpp; a header without X.cpp, like
DiscToolParts.h or X_p.h) belongs to the unit of the longest other header name in its folder
that its own name starts with (Unit1, DiscTool, X). A .cpp that still has none belongs to the
unit of the first header of its folder it includes, the header it implements (Kopiuj.cpp to
Unit1, SourceBuild.cpp to Sources); anything else is a unit of its own. Units are what a cycle is
reported between: two units that include each other's headers cannot be read, tested or
moved one without the other.

A test of a layer below the user interface (WITHOUT_WIDGETS) runs under Qt's own application
object, so that it shows its layer works without widgets; the build folder's link lines
(build.ninja) prove that none of them links Qt Widgets or a layer that does.
"""

import re
import sys
from pathlib import Path

PRODUCT = ('core', 'content', 'system', 'stream', 'decoder', 'audio', 'pictures', 'desktop', 'skin', 'controls',
           'forms', 'app', 'author')

# What each folder's files may include besides their own folder: the folders its
# CMakeLists.txt links, and what those pass on as PUBLIC. The check below fails when this
# table and the link lines differ, so a new dependency is decided in both places at once.
MAY_USE = {
    'core': set(),
    'content': {'core'},
    'system': {'core', 'content'},
    'stream': set(),
    'decoder': {'stream'},
    'audio': {'core', 'stream'},
    'pictures': {'core', 'content', 'system'},
    'desktop': {'core', 'content'},
    'skin': {'core', 'content', 'pictures'},
    'controls': {'core', 'pictures', 'desktop'},
    'forms': {'core', 'content', 'system', 'pictures', 'desktop', 'skin', 'controls'},
    'app': {'core', 'content', 'system', 'audio', 'pictures', 'desktop', 'skin', 'controls',
            'forms'},
    'author': {'core', 'content', 'pictures', 'audio', 'skin'},
}

# The disc author's tool runs without a display: neither the table nor the link lines may give
# it the user interface or the window system. It shares skin/ with the player (Qt Gui, no
# widgets): the window's outline is made in one place for both.
AUTHOR_NEVER = {'desktop', 'controls', 'forms', 'app'}

# The layers below the user interface: their tests link no Qt Widgets, nor a layer of the
# user interface (tests/CMakeLists.txt keeps the same list as the tests it so links).
WITHOUT_WIDGETS = ('core', 'content', 'system', 'stream', 'decoder', 'audio', 'pictures', 'skin', 'author')
WIDGET_LAYERS = ('desktop', 'controls', 'forms', 'app')

# Cycles that are known and being removed, each as its exact set of units, with why it is
# still there. Delete an entry as soon as its cycle is gone (the check says so). None today.
KNOWN_CYCLES = []

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LINK_LINE = re.compile(r'target_link_libraries\s*\(\s*vornelle_(\w+)\s+([^)]*)\)')
LINK_BLOCK = re.compile(r'^# Link build statements for EXECUTABLE target (\S+)$')
WIDGETS_LIBRARY = re.compile(r'Qt\d*Widgets')


def group_units(folder_files, first_include):
    """Maps each file name of one folder to its unit's name. first_include gives a file's
    first include of a header of the same folder (a name), or None."""
    headers = {f[:-2] for f in folder_files if f.endswith('.h') and not f.endswith('_p.h')}
    sources = {f[:-4] for f in folder_files if f.endswith('.cpp')}
    units = {}
    for name in sorted(folder_files, key=lambda f: not f.endswith('.h')):
        stem, ext = name.rsplit('.', 1)
        partnered = stem in sources if ext == 'h' else stem in headers
        if partnered:
            units[name] = stem
            continue
        owners = [h for h in headers if h != stem and stem.startswith(h)]
        if owners:
            units[name] = max(owners, key=len)
        elif ext == 'cpp' and first_include(name) in units:
            units[name] = units[first_include(name)]
        else:
            units[name] = stem
    return units


def read_links(root):
    """Each product folder's linked folders from its CMakeLists.txt: (all, public)."""
    links = {}
    for folder in PRODUCT:
        linked, public = set(), set()
        text = (root / folder / 'CMakeLists.txt').read_text()
        for target, args in LINK_LINE.findall(text):
            if target != folder:
                continue
            scope = 'PUBLIC'  # a static library's plain link line passes everything on
            for word in args.split():
                if word in ('PUBLIC', 'PRIVATE', 'INTERFACE'):
                    scope = word
                elif word.startswith('vornelle_') and word[len('vornelle_'):] in PRODUCT:
                    linked.add(word[len('vornelle_'):])
                    if scope != 'PRIVATE':
                        public.add(word[len('vornelle_'):])
        links[folder] = (linked, public)
    return links


def usable(links):
    """What each folder's link line gives it: the folders it names and their PUBLIC closure."""
    def passed_on(folder, seen):
        for dep in links[folder][1]:
            if dep not in seen:
                seen.add(dep)
                passed_on(dep, seen)
        return seen

    result = {}
    for folder in PRODUCT:
        reach = set(links[folder][0])
        for dep in links[folder][0]:
            passed_on(dep, reach)
        reach.discard(folder)
        result[folder] = reach
    return result


def scan(root):
    """Units and the include edges between them: {(from, to): [(file, line, included)]}."""
    files = {}
    for folder in PRODUCT:
        names = sorted(p.name for p in (root / folder).iterdir()
                       if p.is_file() and p.suffix in ('.h', '.cpp'))

        def first_include(name, folder=folder, names=names):
            for line in (root / folder / name).read_text(errors='replace').splitlines():
                match = INCLUDE.match(line)
                if match:
                    included = match.group(1).removeprefix(folder + '/')
                    if '/' not in included and included in names and included.endswith('.h'):
                        return included
            return None

        for name, unit in group_units(names, first_include).items():
            files[f'{folder}/{name}'] = f'{folder}/{unit}'
    edges = {}
    includes = []
    for path, unit in sorted(files.items()):
        folder = path.split('/')[0]
        for number, line in enumerate((root / path).read_text(errors='replace').splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            if '/' not in included:
                # Generated files (ui_X.h, X.moc) are no unit; a plain name is the same folder.
                if f'{folder}/{included}' not in files:
                    continue
                included = f'{folder}/{included}'
            includes.append((path, number, included))
            if included in files and files[included] != unit:
                edges.setdefault((unit, files[included]), []).append((path, number, included))
    return files, edges, includes


def cycles(units, edges):
    """The strongly connected sets of more than one unit (Tarjan), each sorted."""
    graph = {u: sorted({b for (a, b) in edges if a == u}) for u in units}
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(u):
        index[u] = low[u] = len(index)
        stack.append(u)
        on_stack.add(u)
        for v in graph[u]:
            if v not in index:
                visit(v)
                low[u] = min(low[u], low[v])
            elif v in on_stack:
                low[u] = min(low[u], index[v])
        if low[u] == index[u]:
            component = []
            while True:
                v = stack.pop()
                on_stack.discard(v)
                component.append(v)
                if v == u:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(max(1000, 4 * len(graph)))
    for u in sorted(graph):
        if u not in index:
            visit(u)
    return sorted(found)


def one_cycle(component, edges):
    """A closed path through the component's first unit, for the message."""
    members = set(component)
    start = component[0]
    # Breadth-first back to the start, so the path shown is a shortest one.
    seen, previous, frontier = {start}, {}, [start]
    while frontier:
        following = []
        for u in frontier:
            for (a, b) in sorted(edges):
                if a != u or b not in members:
                    continue
                if b == start:
                    path = [u]
                    while path[-1] != start:
                        path.append(previous[path[-1]])
                    return list(reversed(path)) + [start]
                if b not in seen:
                    seen.add(b)
                    previous[b] = u
                    following.append(b)
        frontier = following
    raise AssertionError('a strongly connected set holds a cycle through each member')


def read_test_links(build):
    """Each executable's link libraries from a Ninja build's build.ninja: {target: [library]}."""
    links, target = {}, None
    text = (build / 'build.ninja').read_text(errors='replace').replace('$\n', '')
    for line in text.splitlines():
        if line.startswith('# ') and ' build statements for ' in line:
            header = LINK_BLOCK.match(line)
            target = header.group(1) if header else None
        elif target and line.strip().startswith('LINK_LIBRARIES ='):
            links[target] = line.split('=', 1)[1].split()
    return links


def widgets_in(libraries):
    """The libraries of a link line that are Qt Widgets or a layer of the user interface."""
    found = []
    for library in libraries:
        name = library.rsplit('/', 1)[-1]
        if WIDGETS_LIBRARY.search(name) or any(name == f'libvornelle_{layer}.a' for layer in WIDGET_LAYERS):
            found.append(name)
    return found


def check_test_links(root, build):
    """Every test of a layer below the user interface must have a link line in the build and
    link no widgets: (file, line, text) for each that does not."""
    problems = []
    if not (build / 'build.ninja').is_file():
        return [('tests/CMakeLists.txt', 1, f'no build.ninja in {build}: the tests\' link lines '
                 'cannot be checked (configure the build with -G Ninja)')]
    links = read_test_links(build)
    for layer in WITHOUT_WIDGETS:
        for source in sorted((root / 'tests' / layer).glob('test_*.cpp')):
            target = f'{layer}_{source.stem}'
            where = (f'tests/{layer}/{source.name}', 1)
            if target not in links:
                problems.append(where + (f'{target} has no link line in {build}/build.ninja', ))
                continue
            widgets = widgets_in(links[target])
            if widgets:
                problems.append(where + (f'{target} links {", ".join(widgets)}, but a test of {layer}/ '
                                         f'runs without widgets (tests/CMakeLists.txt, LowerTestMain.h)', ))
    return problems


def check(root, may_use=None, known_cycles=None, build=None):
    """Every problem as (file, line, text), and notes that are not problems. With a build
    folder, also the link lines of the tests of the layers below the user interface."""
    may_use = MAY_USE if may_use is None else may_use
    known_cycles = KNOWN_CYCLES if known_cycles is None else known_cycles
    problems, notes = [], []

    links = usable(read_links(root))
    for folder in PRODUCT:
        if may_use[folder] != links[folder]:
            problems.append((f'{folder}/CMakeLists.txt', 1,
                             f'{folder} links {", ".join(sorted(links[folder])) or "nothing"}, '
                             f'but tests/check_layout.py lets it use '
                             f'{", ".join(sorted(may_use[folder])) or "nothing"}: change both together'))
    for folder in sorted(AUTHOR_NEVER & may_use['author']):
        problems.append(('author/CMakeLists.txt', 1,
                         f'the disc author\'s tool must not use {folder}/'))

    files, edges, includes = scan(root)
    for path, number, included in includes:
        folder, target = path.split('/')[0], included.split('/')[0]
        if target == folder:
            if included not in files:
                problems.append((path, number, f'includes {included}, which does not exist'))
            continue
        if target not in PRODUCT:
            if (root / target).is_dir():
                problems.append((path, number, f'includes {included}: {target}/ is not product code'))
            continue
        if included not in files:
            problems.append((path, number, f'includes {included}, which does not exist'))
        elif target not in may_use[folder]:
            problems.append((path, number,
                             f'includes {included}, but {folder}/ may not use {target}/ '
                             f'(it links {", ".join(sorted(may_use[folder])) or "nothing"})'))

    components = cycles(set(files.values()), edges)
    for component in components:
        if set(component) in [set(k) for k in known_cycles]:
            notes.append('known include cycle, being removed: ' + ' <-> '.join(component))
            continue
        path = one_cycle(component, edges)
        where = edges[(path[0], path[1])][0]
        text = 'include cycle: ' + ' -> '.join(path)
        for a, b in zip(path, path[1:]):
            file, line, included = edges[(a, b)][0]
            text += f'\n  {file}:{line} includes {included}'
        if len(component) > len(path) - 1:
            text += '\n  (the cycle also holds ' + ', '.join(
                u for u in component if u not in path) + ')'
        problems.append((where[0], where[1], text))
    for known in known_cycles:
        if sorted(known) not in components:
            notes.append('the known cycle ' + ' <-> '.join(sorted(known)) +
                         ' is gone: delete it from KNOWN_CYCLES in tests/check_layout.py')
    if build is None:
        notes.append('no build folder given: the tests\' link lines were not checked')
    else:
        problems += check_test_links(root, build)
    return problems, notes


def main(argv):
    root = Path(argv[1] if len(argv) > 1 else Path(__file__).resolve().parent.parent)
    build = Path(argv[2]) if len(argv) > 2 else None
    problems, notes = check(root, build=build)
    for note in notes:
        print('note: ' + note)
    for file, line, text in problems:
        print(f'{file}:{line}: error: {text}')
    if problems:
        print(f'{len(problems)} layout problem(s)')
        return 1
    print('layout ok: no include cycle, every folder includes only what it links'
          + (', no test below the user interface links widgets' if build is not None else ''))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
