#!/usr/bin/env python3
# The engine folder cycle finder on small source trees: which folders it groups into a cycle, the includes
# it names, and its exit status with and without an allowed list.
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "tools" / "engine-folder-cycles.py"


def run(files, *arguments):
    """Writes `files` (path below src/engine -> text) into a fresh tree and runs the finder on it."""
    with tempfile.TemporaryDirectory() as root:
        for relative, text in files.items():
            path = pathlib.Path(root, "src", "engine", relative)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(SCRIPT), "--source-dir", root, *arguments],
                              capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout


class EngineFolderCycles(unittest.TestCase):
    def test_groups_and_exit_status(self):
        cases = [
            ("two folders including each other",
             {"a/A.h": '#include "engine/b/B.h"\n', "b/B.cpp": '#include "engine/a/A.h"\n'},
             1, ["cycle: a b", "  a -> b: a/A.h", "  b -> a: b/B.cpp"], []),
            ("a ring of three, entered from a fourth that is not part of it",
             {"a/A.h": '#include "engine/b/B.h"\n', "b/B.h": '#include "engine/c/C.h"\n',
              "c/C.cpp": '  #  include "engine/a/A.h"\n', "d/D.cpp": '#include "engine/a/A.h"\n'},
             1, ["cycle: a b c", "  c -> a: c/C.cpp"], ["d ->", "-> d"]),
            ("a chain, includes within a folder and system headers",
             {"a/A.h": '#include "engine/b/B.h"\n#include "engine/a/Other.h"\n',
              "b/B.h": '#include <engine/a/A.h>\n// #include "engine/a/A.h" is only mentioned\n'},
             0, ["engine folder cycles: none"], ["cycle:"]),
        ]
        for name, files, status, present, absent in cases:
            with self.subTest(name):
                code, output = run(files)
                self.assertEqual(code, status, output)
                lines = output.splitlines()
                for line in present:
                    self.assertIn(line, lines, output)
                for text in absent:
                    self.assertFalse(any(text in line for line in lines), output)

    def test_an_allowed_cycle_passes_and_a_stale_entry_is_named(self):
        mutual = {"a/A.h": '#include "engine/b/B.h"\n', "b/B.h": '#include "engine/a/A.h"\n'}
        code, output = run(mutual, "--allow", "b a")
        self.assertEqual(code, 0, output)
        self.assertIn("cycle: a b (known)", output.splitlines())

        code, output = run(mutual, "--allow", "a c")
        self.assertEqual(code, 1, output)
        self.assertIn("'a c' is allowed but no longer a cycle", output)


if __name__ == "__main__":
    unittest.main()
