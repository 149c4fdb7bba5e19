#!/usr/bin/env python3
"""Sorts a library's sources into unity groups for the build.

unity_groups.py [--tests] <size> <list file>
The list file holds one source path a line. Prints "<group>\t<path>" for every
source that joins a group; a source left out compiles on its own.

--tests groups test programs that become one program: each file's own
meta-object code comes along, and every name a file defines at file scope
counts, since the group links into one executable. Files that open
namespaces to the unit (using namespace) share it only with files opening
the same ones, so no file sees a namespace it did not ask for, and with files
opening none, which come first, when no name of theirs or of the tests'
headers they include is a word of theirs.

Files that each keep a helper of the same name to themselves (an anonymous
namespace, static, a constant, a local class or macro) would collide in one
unit, so they go to different groups. A name a file takes in from another
namespace (using A::Name at file scope) is seen by the files after it in the
unit, so it keeps apart from files that have a Name of their own too. A file
that opens a namespace to the whole unit (using namespace at file scope) or
has its own meta-object code stays on its own.
"""

import os
import re
import sys

DECLARED = re.compile(
    r'^(?:template\s*<[^>]*>\s*)?(?:(?:struct|class|union)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)'
    r'|enum(?:\s+class|\s+struct)?\s+(\w+)'
    r'|using\s+(\w+)\s*='
    r'|typedef\s+[^;]*?(\w+)\s*(?:\[[^\]]*\]\s*)?$'
    r'|[\w:<>,\s\*&]+?\b(\w+)\s*(?:\(|=|\{|\[|$))', re.S)
LOCAL = re.compile(r'(?:static|constexpr|const|inline\s+const|inline\s+constexpr)\b')


def strip_text(src):
    src = re.sub(r'/\*.*?\*/', ' ', src, flags=re.S)
    src = re.sub(r'//[^\n]*', '', src)
    src = re.sub(r'R"(\w*)\((.*?)\)\1"', '""', src, flags=re.S)
    src = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', src)
    src = re.sub(r"'(?:\\.|[^'\\\n])*'", "''", src)
    return src


TESTS = False


def record(head, anonymous, definition, names):
    head = ' '.join(head.split())
    if not head or head.startswith(('extern', 'friend', 'return', 'static_assert', 'template class')):
        return
    if re.match(r'namespace\b', head):
        return
    local = anonymous or TESTS or LOCAL.match(head)
    is_type = re.match(r'(?:template\s*<[^>]*>\s*)?(?:struct|class|union|enum)\b', head)
    if not local and not (is_type and definition):
        return
    if is_type and not definition and not re.search(r'\benum\b', head):
        return  # a forward declaration
    # A function type in a template argument (std::function<int(X)>) is no
    # parameter list: its parentheses would pass for the name's.
    while True:
        bare = re.sub(r'(<[^<>()]*)\([^()<>]*\)', r'\1', head)
        if bare == head:
            break
        head = bare
    m = DECLARED.match(head)
    if not m:
        return
    name = next((g for g in m.groups() if g), None)
    if not name or name in ('operator', 'const', 'static', 'constexpr'):
        return
    # A member defined out of its class is no file-local name.
    before = head.split('(')[0] if '(' in head else head
    if re.search(r'::\s*~?' + re.escape(name) + r'\b', before):
        return
    names.add(name)


def local_names(path, global_only=False):
    """The names a file keeps to itself, the names it takes in from other
    namespaces (name -> qualified name), and whether it must stay alone."""
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            raw = f.read()
    except OSError:
        return set(), {}, True
    # A source with its own meta-object code keeps it to itself.
    if not TESTS and re.search(r'#\s*include\s*"[^"]*\.moc"|\bQ_OBJECT\b|\bQ_GADGET\b', raw):
        return set(), {}, True
    src = strip_text(raw)
    names = set(re.findall(r'^\s*#\s*define\s+(\w+)', src, re.M))
    # A type's meta-type may be declared once in a unit.
    names.update('Q_DECLARE_METATYPE ' + re.sub(r'\s', '', m)
                 for m in re.findall(r'^\s*Q_DECLARE_METATYPE\s*\(([^\n]*)\)\s*;?\s*$', src, re.M))
    imported = {}
    opened = set()
    alone = False
    # Preprocessor lines are no statements, and neither is a macro called
    # without a semicolon (a registration, say).
    src = re.sub(r'^\s*#[^\n]*(?:\\\n[^\n]*)*', '', src, flags=re.M)
    src = re.sub(r'^[ \t]*[A-Z][A-Z0-9_]*[ \t]*\([^;{}\n]*\)[ \t]*$', '', src, flags=re.M)
    scopes = []  # 'anon', 'ns', 'enum' or 'other' for each open brace
    start = 0
    for i, c in enumerate(src):
        if c not in '{};':
            continue
        at_file_scope = all(s in (('anon',) if global_only else ('anon', 'ns')) for s in scopes)
        anonymous = 'anon' in scopes
        head = src[start:i]
        if c == '{':
            tail = ' '.join(head.split())
            if re.search(r'(?:^|\s)(?:inline\s+)?namespace$', tail):
                scopes.append('anon')
            elif re.search(r'(?:^|\s)(?:inline\s+)?namespace\s+[\w:]+$', tail):
                scopes.append('ns')
            elif re.search(r'extern\s*""$', tail):
                scopes.append('ns')
            else:
                if at_file_scope:
                    record(tail, anonymous, True, names)
                    enum = re.match(r'(?:typedef\s+)?enum(?!\s+(?:class|struct)\b)', tail)
                    if enum:
                        scopes.append('enum')
                        start = i + 1
                        continue
                scopes.append('other')
        elif c == '}':
            if scopes:
                kind = scopes.pop()
                if kind == 'enum':
                    # Unscoped enumerators land in the enclosing scope.
                    for part in src[start:i].split(','):
                        m = re.match(r'\s*(\w+)', part)
                        if m:
                            names.add(m.group(1))
        elif c == ';':
            if at_file_scope:
                tail = ' '.join(head.split())
                taken = re.match(r'using\s+((?:::)?\w+(?:\s*::\s*\w+)*\s*::\s*(\w+))$', tail)
                if re.match(r'using\s+namespace\b', tail):
                    if TESTS:
                        opened.add(re.sub(r'\s', '', tail[len('using'):])[len('namespace'):])
                    else:
                        alone = True
                elif taken:
                    imported[taken.group(2)] = re.sub(r'\s', '', taken.group(1))
                else:
                    record(tail, anonymous, False, names)
            elif scopes and scopes[-1] == 'enum':
                continue
        start = i + 1
    # Files that open different namespaces never share a unit: the name
    # stands for the set of them.
    if TESTS:
        imported['using namespace'] = ','.join(sorted(opened))
    return names, imported, alone


def fixture_names(path, seen=None):
    """The names the tests' own headers a test file includes declare in the
    global namespace, each with the header that declares it."""
    seen = set() if seen is None else seen
    names = {}
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
    except OSError:
        return names
    if seen:
        names = dict.fromkeys(local_names(path, True)[0], path)
    seen.add(path)
    here = os.path.dirname(path)
    tests = here
    while os.path.basename(tests) not in ('tests', '') and os.path.dirname(tests) != tests:
        tests = os.path.dirname(tests)
    if os.path.basename(tests) != 'tests':
        return names
    for inc in re.findall(r'^\s*#\s*include\s*"([^"]+\.h)"', text, re.M):
        for cand in (os.path.join(here, inc), os.path.join(tests, inc)):
            cand = os.path.normpath(cand)
            if cand.startswith(tests + os.sep) and os.path.isfile(cand):
                if cand not in seen:
                    names.update(fixture_names(cand, seen))
                break
    return names


def identifiers(path):
    """Every word a file uses outside its comments and strings."""
    with open(path, encoding='utf-8', errors='replace') as f:
        return set(re.findall(r'\b[A-Za-z_]\w*', strip_text(f.read())))


def clash(a, b):
    """Whether two files (or a group and a file) cannot share a unit."""
    names_a, taken_a = a
    names_b, taken_b = b
    if names_a & names_b or names_a & taken_b.keys() or taken_a.keys() & names_b:
        return True
    for n in taken_a.keys() & taken_b.keys():
        if taken_a[n] == taken_b[n]:
            continue
        # Files that open no namespace come first in a test unit, so they
        # may share it with files that open the same ones.
        if n == 'using namespace' and '' in (taken_a[n], taken_b[n]):
            continue
        return True
    return False


def main():
    global TESTS
    args = sys.argv[1:]
    if args and args[0] == '--tests':
        TESTS = True
        args = args[1:]
    size = max(1, int(args[0]))
    with open(args[1], encoding='utf-8') as f:
        paths = [line.strip() for line in f if line.strip().endswith(('.cpp', '.cc', '.cxx'))]
    # [set of names, imported names, count, names of the files that open no
    # namespace, words of the files that do, where each name is declared]
    groups = []
    out = []
    for path in paths:
        names, imported, alone = local_names(path)
        if alone:
            continue
        opens = bool(imported.get('using namespace'))
        words = identifiers(path) if opens else set()
        # A header's names are the header's: files that include the same one share them.
        origins = fixture_names(path) if TESTS else {}
        origins.update(dict.fromkeys(names, path))
        plain = set() if opens else set(origins)
        for n, g in enumerate(groups):
            if g[2] >= size or clash((g[0], g[1]), (names, imported)):
                continue
            if any(g[5].get(k, v) != v for k, v in origins.items()):
                continue
            # An opened namespace meets the names of the files before it at
            # file scope: a name in both is ambiguous where it is used.
            if (words & g[3]) if opens else (plain & g[4]):
                continue
            g[0].update(names)
            for k, v in imported.items():
                if k != 'using namespace' or v:
                    g[1][k] = v
            g[2] += 1
            (g[4] if opens else g[3]).update(words if opens else plain)
            g[5].update(origins)
            out.append((n, path))
            break
        else:
            groups.append([set(names), dict(imported), 1, plain, words, origins])
            out.append((len(groups) - 1, path))
    opens = {path: bool(local_names(path)[1].get('using namespace')) for _, path in out} if TESTS else {}
    for n, path in sorted(out, key=lambda o: (o[0], opens.get(o[1], False))):
        if groups[n][2] > 1:
            print(f'{n}\t{path}')


if __name__ == '__main__':
    main()
