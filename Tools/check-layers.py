#!/usr/bin/env python3
"""Checks that no #include "..." runs up the layers that Tools/Layers.txt names, and that the layers
include each other in no cycle.

Every source file belongs to the layer that lists it by name, else to the layer of the longest folder
of the table that holds it. A source outside Tests/ may include its own layer and the layers below,
and upward only through an arrow of the table's allow list; the sources of layers of one "siblings"
row include none of each other (but through an allowed arrow). The includes of the sources outside Tests/ make a graph
of layers; its strongly connected components of more than one layer are cycles, printed with the
include lines that run upward inside them, and the check fails on any (an allowed arrow may not close
one). A test may include its own layer and below, the shared test support, and
the layers its test program links: the table's "test-reach" layer for the engine's own tests (their
programs link the whole engine), and its "allow-test" arrows.
An include that runs upward otherwise is reported with its file, line and the two layers, and the
check fails (exit code 1). A folder of the table that does not exist yet is fine; a source folder
that the table does not place is reported too, so that a new folder cannot slip past the check.

  check-layers.py [--root DIR] [--table FILE]   check the tree (default: this checkout)
  check-layers.py --arrows                      print the folder arrows against the build order
  check-layers.py --folders                     print the folder cycles too (for information)
"""
import argparse
import os
import re
import sys
from collections import defaultdict

SOURCE_SUFFIXES = ('.h', '.hpp', '.inl', '.c', '.cc', '.cpp', '.mm')
SKIPPED_TOP_FOLDERS = ('.git', 'Assets')
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class LayerTable:
    """The layers in build order, each a list of folders, and the allowed upward arrows."""

    def __init__(self):
        self.layers = []          # (name, library, [folders]) in build order
        self.folder_layer = {}    # folder -> index into layers
        self.file_layer = {}      # single file -> index into layers (placed apart from its folder)
        self.sibling_groups = []  # sets of layer indices that include none of each other
        self.allowed = {}         # (from folder, to folder) -> reason
        self.allowed_in_tests = {}  # (from folder, to folder) -> reason, for tests only
        self.test_support = []    # folders every test may include
        self.test_reach = None    # index of the layer every test may include up to

    def layer_of(self, path):
        """The index of the layer holding path (a file or folder relative to the root), and the
        table's folder that placed it; (None, None) when no folder of the table holds it."""
        if path in self.file_layer:
            return self.file_layer[path], path
        folder = os.path.dirname(path)
        parts = [p for p in folder.split('/') if p and p != 'Tests']
        # A test file belongs to the folder its Tests/ sits in.
        if '/Tests/' in '/' + folder + '/':
            parts = folder.split('/')
            parts = parts[:parts.index('Tests')]
        while parts:
            candidate = '/'.join(parts)
            if candidate in self.folder_layer:
                return self.folder_layer[candidate], candidate
            parts.pop()
        return None, None


def read_table(path):
    table = LayerTable()
    errors = []
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == 'layer' and len(words) == 3:
                table.layers.append((words[1], words[2], []))
            elif words[0] in ('allow', 'allow-test') and len(words) >= 4 and words[2] == '->':
                reason = line.split(None, 4)[4] if len(words) > 4 else ''
                if not reason:
                    errors.append(f'{path}:{number}: an allowed arrow needs its reason')
                arrows = table.allowed if words[0] == 'allow' else table.allowed_in_tests
                arrows[(words[1], words[3])] = reason
            elif words[0] == 'test-reach' and len(words) == 2:
                names = [layer[0] for layer in table.layers]
                if words[1] not in names:
                    errors.append(f'{path}:{number}: test-reach names no layer above it')
                else:
                    table.test_reach = names.index(words[1])
            elif words[0] == 'test-support' and len(words) == 2:
                table.test_support.append(words[1])
            elif words[0] == 'siblings' and len(words) >= 3:
                names = [layer[0] for layer in table.layers]
                unknown = [name for name in words[1:] if name not in names]
                if unknown:
                    errors.append(f'{path}:{number}: siblings names no layer above it: {" ".join(unknown)}')
                else:
                    table.sibling_groups.append({names.index(name) for name in words[1:]})
            elif len(words) == 1 and table.layers and words[0].endswith(SOURCE_SUFFIXES):
                if words[0] in table.file_layer:
                    errors.append(f'{path}:{number}: {words[0]} is placed twice')
                table.file_layer[words[0]] = len(table.layers) - 1
                table.layers[-1][2].append(words[0])
            elif len(words) == 1 and table.layers:
                folder = words[0].rstrip('/')
                if folder in table.folder_layer:
                    errors.append(f'{path}:{number}: {folder} is placed twice')
                table.folder_layer[folder] = len(table.layers) - 1
                table.layers[-1][2].append(folder)
            else:
                errors.append(f'{path}:{number}: cannot read "{raw.rstrip()}"')
    for (source, target) in list(table.allowed) + list(table.allowed_in_tests):
        for folder in (source, target):
            if folder not in table.folder_layer and folder not in table.file_layer:
                errors.append(f'{path}: the allowed arrow {source} -> {target} names {folder}, '
                              'which no layer holds')
    return table, errors


def source_files(root):
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative == '.':
            subfolders[:] = [d for d in subfolders
                             if d not in SKIPPED_TOP_FOLDERS and not d.startswith('build')]
        subfolders.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(relative, name))


def resolve_include(root, including_file, target):
    """The included file relative to the root: includes name paths from the root, or from the
    including file's folder; None for a header that is not ours (a system or package header)."""
    if os.path.isfile(os.path.join(root, target)):
        return os.path.normpath(target)
    beside = os.path.normpath(os.path.join(os.path.dirname(including_file), target))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    return None


def is_test(path):
    return '/Tests/' in '/' + path


def collect_includes(root):
    """(file, line number, included file) for every include of one of our files."""
    for path in source_files(root):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE_LINE.match(line)
                if match:
                    target = resolve_include(root, path, match.group(1))
                    if target:
                        yield path, number, target


def check(root, table):
    problems = []
    unplaced = set()
    used_arrows = set()
    for path, number, target in collect_includes(root):
        source_layer, source_folder = table.layer_of(path)
        target_layer, target_folder = table.layer_of(target)
        if source_layer is None:
            unplaced.add(os.path.dirname(path))
            continue
        if target_layer is None:
            unplaced.add(os.path.dirname(target))
            continue
        siblings = not is_test(path) and any(source_layer in group and target_layer in group and source_layer != target_layer
                       for group in table.sibling_groups)
        if target_layer <= source_layer and not siblings:
            continue
        if is_test(path):
            if any(target.startswith(folder + '/') for folder in table.test_support):
                continue
            if table.test_reach is not None and target_layer <= table.test_reach:
                continue
            if (source_folder, target_folder) in table.allowed_in_tests:
                continue
            if (source_folder, target_folder) in table.allowed:
                continue
        elif not is_test(target) and (source_folder, target_folder) in table.allowed:
            used_arrows.add((source_folder, target_folder))
            continue
        where = 'its sibling' if siblings else 'above it'
        problems.append(f'{path}:{number}: includes {target}: layer '
                        f'{table.layers[source_layer][0]} ({source_folder}) may not include '
                        f'layer {table.layers[target_layer][0]} ({target_folder}) {where}')
    for folder in sorted(unplaced):
        problems.append(f'{folder}: no layer of the table holds this folder')
    # An allowed arrow that no source uses any more is a note, so that the list stays short.
    for source, target in sorted(set(table.allowed) - used_arrows):
        print(f'note: no source needs the allowed arrow {source} -> {target} any more', file=sys.stderr)
    return problems


def strongly_connected(nodes, edges):
    """The strongly connected components of more than one node, each a sorted list (Tarjan's
    algorithm, without recursion so that a deep include chain cannot exhaust Python's stack)."""
    successors = defaultdict(set)
    for source, target in edges:
        successors[source].add(target)
    index_of, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = 0
    for start in sorted(nodes):
        if start in index_of:
            continue
        work = [(start, iter(sorted(successors[start])))]
        index_of[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, pending = work[-1]
            advanced = False
            for successor in pending:
                if successor not in index_of:
                    index_of[successor] = low[successor] = counter
                    counter += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(successors[successor]))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index_of[successor])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index_of[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    components.append(sorted(component))
    return components


def find_cycles(includes, table, by_folder=False):
    """The cycles of the graph that the includes of sources outside Tests/ make between layers (or
    between the table's folders): [(component, [closing include lines])]. The closing lines are the
    includes inside the component that run up the build order."""
    edges = defaultdict(list)
    nodes = set()
    for path, number, target in includes:
        if is_test(path) or is_test(target):
            continue
        source_layer, source_folder = table.layer_of(path)
        target_layer, target_folder = table.layer_of(target)
        if source_layer is None or target_layer is None:
            continue
        source, destination = ((source_folder, target_folder) if by_folder
                               else (source_layer, target_layer))
        nodes.update((source, destination))
        if source != destination:
            edges[(source, destination)].append((path, number, target, source_layer < target_layer))
    result = []
    for component in strongly_connected(nodes, edges):
        members = set(component)
        closing = [f'{path}:{number}: includes {target}'
                   for (source, destination), lines in sorted(edges.items())
                   if source in members and destination in members
                   for path, number, target, upward in lines if upward]
        names = ([str(node) for node in component] if by_folder
                 else [table.layers[node][0] for node in component])
        result.append((names, closing))
    return result


def print_cycles(cycles, what, stream):
    for names, closing in cycles:
        print(f'cycle of {len(names)} {what}: {" ".join(names)}; closed by {len(closing)} '
              f'upward include(s):', file=stream)
        for line in closing:
            print(f'  {line}', file=stream)


def print_arrows(root, table):
    """Folder arrows (second-level folders, tests left out) and how many run against the order; an
    arrow counts as upward when one of its includes does, by the layers of the two files (a file the
    table places by name counts in its own layer)."""
    def folder_key(path):
        parts = os.path.dirname(path).split('/')
        return '/'.join(parts[:2])
    arrows = defaultdict(set)
    upward_files = defaultdict(set)
    for path, _, target in collect_includes(root):
        if is_test(path) or is_test(target):
            continue
        source, destination = folder_key(path), folder_key(target)
        if source == destination:
            continue
        arrows[(source, destination)].add(path)
        source_layer, _ = table.layer_of(path)
        target_layer, _ = table.layer_of(target)
        if source_layer is not None and target_layer is not None and target_layer > source_layer:
            upward_files[(source, destination)].add(path)
    for (source, destination), files in sorted(upward_files.items()):
        print(f'{source} -> {destination}: {len(files)} file(s): {" ".join(sorted(files)[:3])}')
    print(f'{len(arrows)} folder arrows, {len(upward_files)} upward across layers, '
          f'{sum(1 for files in upward_files.values() if len(files) <= 2)} of those resting on one or two files')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--root', default=os.path.dirname(here))
    parser.add_argument('--table')
    parser.add_argument('--arrows', action='store_true')
    parser.add_argument('--folders', action='store_true')
    arguments = parser.parse_args()
    table_path = arguments.table or os.path.join(arguments.root, 'Tools', 'Layers.txt')
    table, errors = read_table(table_path)
    if errors:
        print('\n'.join(errors), file=sys.stderr)
        return 2
    if arguments.arrows:
        print_arrows(arguments.root, table)
        return 0
    problems = check(arguments.root, table)
    includes = list(collect_includes(arguments.root))
    cycles = find_cycles(includes, table)
    if arguments.folders:
        folder_cycles = find_cycles(includes, table, by_folder=True)
        print_cycles(folder_cycles, 'folders', sys.stdout)
        print(f'folder cycles: {len(folder_cycles)}')
    if problems:
        print('\n'.join(problems), file=sys.stderr)
        print(f'layer check: {len(problems)} include(s) run up the layers', file=sys.stderr)
    if cycles:
        print_cycles(cycles, 'layers', sys.stderr)
        print(f'layer check: {len(cycles)} cycle(s) between layers', file=sys.stderr)
    if problems or cycles:
        return 1
    print('layer check: no include runs up the layers, and the layers form no cycle')
    return 0


if __name__ == '__main__':
    sys.exit(main())
