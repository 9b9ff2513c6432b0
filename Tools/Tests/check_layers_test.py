#!/usr/bin/env python3
"""Tests of Tools/check-layers.py on small trees made in a temporary folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'check-layers.py')

TABLE = '''# two layers and one allowed arrow
layer Low ZelkoLow
  Low/Core
  Low/NotYetThere
layer High ZelkoHigh
  High/Module
  High/Module/Part
allow Low/Core -> High/Module  the fixture's one allowed arrow
test-support Low/Core/Tests/Support
'''


class LayerCheckTests(unittest.TestCase):
    def make_tree(self, files, table=TABLE):
        root = tempfile.mkdtemp(prefix='layer-check-')
        self.addCleanup(shutil.rmtree, root)
        files = dict(files)
        files['Tools/Layers.txt'] = table
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                f.write(text)
        return root

    def run_check(self, root):
        return subprocess.run([sys.executable, SCRIPT, '--root', root], capture_output=True, text=True)

    def base_files(self):
        return {
            'Low/Core/Base.h': '#pragma once\n#include <vector>\n',
            'Low/Core/Base.cpp': '#include "Low/Core/Base.h"\n#include "missing/Elsewhere.h"\n',
            'High/Module/Module.h': '#pragma once\n#include "Low/Core/Base.h"\n',
            'High/Module/Part/Part.cpp': '#include "High/Module/Module.h"\n#include "Part.h"\n',
            'High/Module/Part/Part.h': '#pragma once\n',
            'Low/Core/Tests/Support/Helper.h': '#pragma once\n',
            'High/Module/Tests/ModuleTests.cpp': '#include "High/Module/Module.h"\n#include "Low/Core/Tests/Support/Helper.h"\n',
        }

    def test_a_tree_whose_includes_run_down_passes(self):
        result = self.run_check(self.make_tree(self.base_files()))
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_an_upward_include_fails_naming_file_line_and_layers(self):
        files = self.base_files()
        files['Low/Core/Other.cpp'] = '#include "Low/Core/Base.h"\n\n#include "High/Module/Part/Part.h"\n'
        result = self.run_check(self.make_tree(files))
        self.assertEqual(result.returncode, 1)
        self.assertIn('Low/Core/Other.cpp:3: includes High/Module/Part/Part.h', result.stderr)
        self.assertIn('layer Low (Low/Core) may not include layer High (High/Module/Part)', result.stderr)

    def test_allowed_arrow_passes_only_for_its_own_folders(self):
        # High reaches Low from its tests only, so the arrow closes no cycle.
        files = self.base_files()
        files['High/Module/Module.h'] = '#pragma once\n'
        files['Low/Core/Allowed.cpp'] = '#include "High/Module/Module.h"\n'
        self.assertEqual(self.run_check(self.make_tree(files)).returncode, 0)
        files['Low/Core/Allowed.cpp'] = '#include "High/Module/Part/Part.h"\n'
        self.assertEqual(self.run_check(self.make_tree(files)).returncode, 1)

    def test_an_allowed_arrow_that_closes_a_cycle_fails_naming_the_layers_and_the_line(self):
        files = self.base_files()
        files['Low/Core/Allowed.cpp'] = '#include "Low/Core/Base.h"\n#include "High/Module/Module.h"\n'
        result = self.run_check(self.make_tree(files))
        self.assertEqual(result.returncode, 1)
        self.assertIn('cycle of 2 layers: Low High', result.stderr)
        self.assertIn('  Low/Core/Allowed.cpp:2: includes High/Module/Module.h', result.stderr)
        self.assertNotIn('Allowed.cpp:1', result.stderr)

    def test_a_cycle_through_tests_only_is_no_cycle(self):
        files = self.base_files()
        files['Low/Core/Tests/CoreTests.cpp'] = '#include "Low/Core/Tests/Support/Helper.h"\n'
        files['High/Module/Tests/Double.h'] = '#include "Low/Core/Base.h"\n'
        self.assertEqual(self.run_check(self.make_tree(files)).returncode, 0)

    def test_the_folder_report_lists_a_cycle_inside_one_layer_without_failing(self):
        files = self.base_files()
        files['High/Module/Module.h'] = '#pragma once\n#include "High/Module/Part/Part.h"\n'
        result = subprocess.run([sys.executable, SCRIPT, '--root', self.make_tree(files), '--folders'],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('cycle of 2 folders: High/Module High/Module/Part', result.stdout)

    def test_a_file_listed_by_name_belongs_to_its_own_layer(self):
        table = TABLE + 'layer Top ZelkoTop\n  Low/Core/Start.cpp\n'
        files = self.base_files()
        # Placed on top, the file may include both layers; its folder's files still may not.
        files['Low/Core/Start.cpp'] = '#include "High/Module/Part/Part.h"\n'
        self.assertEqual(self.run_check(self.make_tree(files, table)).returncode, 0)
        files['High/Module/Starts.cpp'] = '#include "Low/Core/Start.cpp"\n'
        result = self.run_check(self.make_tree(files, table))
        self.assertEqual(result.returncode, 1)
        self.assertIn('High/Module/Starts.cpp:1: includes Low/Core/Start.cpp: layer High (High/Module) '
                      'may not include layer Top (Low/Core/Start.cpp) above it', result.stderr)

    def test_siblings_include_none_of_each_other_in_either_direction(self):
        table = TABLE + 'layer Left ZelkoLeft\n  Side/Left\nlayer Right ZelkoRight\n  Side/Right\nsiblings Left Right\n'
        files = self.base_files()
        files['Side/Left/Left.h'] = '#include "High/Module/Module.h"\n'
        files['Side/Right/Right.h'] = '#include "Low/Core/Base.h"\n'
        self.assertEqual(self.run_check(self.make_tree(files, table)).returncode, 0)
        for source, target in (('Side/Right/Uses.cpp', 'Side/Left/Left.h'),
                               ('Side/Left/Uses.cpp', 'Side/Right/Right.h')):
            with self.subTest(source=source):
                tree = dict(files)
                tree[source] = f'#include "{target}"\n'
                result = self.run_check(self.make_tree(tree, table))
                self.assertEqual(result.returncode, 1)
                self.assertIn(f'{source}:1: includes {target}', result.stderr)
                self.assertIn('its sibling', result.stderr)
        # A test program links the whole engine: its sources may use a sibling.
        files['Side/Right/Tests/UsesTests.cpp'] = '#include "Side/Left/Left.h"\n'
        self.assertEqual(self.run_check(self.make_tree(files, table)).returncode, 0)

    def test_a_relative_include_is_resolved_from_the_including_folder(self):
        files = self.base_files()
        files['Low/Core/Relative.cpp'] = '#include "../../High/Module/Part/Part.h"\n'
        result = self.run_check(self.make_tree(files))
        self.assertEqual(result.returncode, 1)
        self.assertIn('Low/Core/Relative.cpp:1', result.stderr)

    def test_a_test_may_not_include_above_its_layer_but_may_use_the_support(self):
        files = self.base_files()
        files['Low/Core/Tests/CoreTests.cpp'] = ('#include "Low/Core/Tests/Support/Helper.h"\n'
                                                 '#include "High/Module/Part/Part.h"\n')
        result = self.run_check(self.make_tree(files))
        self.assertEqual(result.returncode, 1)
        self.assertIn('Low/Core/Tests/CoreTests.cpp:2', result.stderr)
        self.assertNotIn('CoreTests.cpp:1', result.stderr)

    def test_a_source_may_not_include_a_test_file_even_along_an_allowed_arrow(self):
        files = self.base_files()
        files['High/Module/Tests/Double.h'] = '#pragma once\n'
        files['Low/Core/UsesDouble.cpp'] = '#include "High/Module/Tests/Double.h"\n'
        self.assertEqual(self.run_check(self.make_tree(files)).returncode, 1)

    def test_a_folder_no_layer_holds_is_reported(self):
        files = self.base_files()
        files['Stray/Thing.cpp'] = '#include "Low/Core/Base.h"\n'
        result = self.run_check(self.make_tree(files))
        self.assertEqual(result.returncode, 1)
        self.assertIn('Stray: no layer of the table holds this folder', result.stderr)

    def test_a_bad_table_is_refused(self):
        for table in (TABLE + 'allow Low/Core -> High/Module\n',
                      TABLE + 'allow Low/Core -> Nowhere  a reason\n',
                      TABLE + 'High/Module\n',
                      TABLE + 'siblings Low Nowhere\n',
                      TABLE + 'layer Top ZelkoTop\n  Low/Core/Base.cpp\n  Low/Core/Base.cpp\n',
                      TABLE + 'what is this line\n'):
            with self.subTest(table=table.splitlines()[-1]):
                result = self.run_check(self.make_tree(self.base_files(), table))
                self.assertEqual(result.returncode, 2, result.stderr)


if __name__ == '__main__':
    unittest.main()
