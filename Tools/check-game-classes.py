#!/usr/bin/env python3
"""Every class the game declares sits in a header named after it, so `find Game -name '<Class>.h'`
finds it. Exits non-zero and names each class that does not, unless it is one of the classes
listed below (private helpers kept with their one user, and one class filed with its family)."""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
# Classes kept in a header of another name: {class: header it lives in}.
PRIVATE_HELPERS = {
    'TweenNameEntry': 'Game/Tween/TweenCurves.h',  # a row of the easing-name table
    'GameNameEntry': 'Game/Names/GameNames.h',  # a row of the names table
    'PieceBreaker': 'Game/Gameplay/Explosives/ExplosiveBreaker.h',  # filed with the explosive family it breaks
}

DEFINITION = re.compile(r'^(?:template\s*<[^>]*>\s*)?(?:struct|class)\s+([A-Za-z_]\w*)\b(?:\s+final)?\s*(?::[^;{]*)?$', re.M)


def main():
    game = os.path.join(ROOT, 'Game')
    headers = {}
    declared = []
    for folder, _, files in os.walk(game):
        if '/Tests' in folder[len(game):]:
            continue
        for name in files:
            if not name.endswith('.h'):
                continue
            path = os.path.join(folder, name)
            headers[name[:-2]] = path
            text = open(path, encoding='utf-8').read()
            # a definition is a top-level struct line followed by its opening brace
            for m in re.finditer(r'^(?:struct|class)\s+([A-Za-z_]\w*)\b[^;\n]*(?:\n\{|\{[^}\n]*$)', text, re.M):
                declared.append((m.group(1), os.path.relpath(path, ROOT)))
    failures = []
    for cls, path in declared:
        if cls in headers:
            continue
        if PRIVATE_HELPERS.get(cls) == path:
            continue
        failures.append(f'{path}: {cls} has no header of its own name')
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
