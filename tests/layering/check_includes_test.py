#!/usr/bin/env python3
"""The include check against small trees, each with one fault put in on purpose (and one clean
tree): the check must name every fault, and pass the clean tree without a word."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                      "check_includes.py")

# A tree that keeps the layering: each file includes only folders below its own.
CLEAN = {
    "base/result.hpp": ["<string>"],
    "platform/input_services.hpp": ['"base/result.hpp"'],
    "keymap/chord_table.hpp": ['"platform/input_services.hpp"', "<vector>"],
    "output/key_output.hpp": ['"keymap/chord_table.hpp"'],
    "recognizer/packet_handler.hpp": ['"output/key_output.hpp"'],
    "platform/linux/serial_port.cpp": ['"platform/input_services.hpp"', "<termios.h>"],
    "app/run.cpp": ['"recognizer/packet_handler.hpp"', '"report/dump.hpp"',
                    '"trainer/trainer.hpp"'],
    "report/dump.hpp": ['"keymap/chord_table.hpp"'],
    "trainer/trainer.hpp": ['"output/key_output.hpp"'],
    "sim/linux/main.cpp": ['"app/run.hpp"', '"platform/linux/unique_fd.hpp"', "<unistd.h>"],
    "app/run.hpp": [],
    "platform/linux/unique_fd.hpp": [],
}

# name, files added to the clean tree, text every fault line must hold (one per expected fault)
CASES = [
    ("cycle between two folders outside the layers",
     {"notes/a.hpp": ['"notebook/b.hpp"'], "notebook/b.hpp": ['"notes/a.hpp"']},
     ["include cycle between src/notebook, src/notes: notebook -> notes (src/notebook/b.hpp:1); "
      "notes -> notebook (src/notes/a.hpp:1)"]),
    ("cycle through three folders",
     {"one/a.hpp": ['"two/b.hpp"'], "two/b.hpp": ['"three/c.hpp"'],
      "three/c.hpp": ['"one/a.hpp"']},
     ["include cycle between src/one, src/three, src/two"]),
    ("output includes the recognizer back",
     {"output/mouse_mode.hpp": ['"recognizer/packet_handler.hpp"']},
     ['src/output/mouse_mode.hpp:1: src/output includes "recognizer/packet_handler.hpp" from '
      "src/recognizer, above it",
      "include cycle between src/output, src/recognizer"]),
    ("an adapter includes the application",
     {"platform/linux/probe_time.cpp": ['"app/run.hpp"']},
     ['src/platform/linux/probe_time.cpp:1: src/platform/linux includes the application '
      '("app/run.hpp")']),
    ("an interface includes the application",
     {"platform/serial_port.hpp": ['"app/run.hpp"']},
     ['src/platform/serial_port.hpp:1: src/platform includes the application ("app/run.hpp")',
      "include cycle between src/app, src/keymap, src/output, src/platform, src/recognizer"]),
    ("a report includes the run",
     {"report/which.cpp": ['"app/run.hpp"']},
     ['src/report/which.cpp:1: src/report includes the application ("app/run.hpp")',
      "include cycle between src/app, src/report"]),
    ("the trainer includes the run",
     {"trainer/train_run.cpp": ['"app/run.hpp"']},
     ['src/trainer/train_run.cpp:1: src/trainer includes the application ("app/run.hpp")',
      "include cycle between src/app, src/trainer"]),
    ("the trainer includes a report",
     {"trainer/trainer.cpp": ['"report/dump.hpp"']},
     ['src/trainer/trainer.cpp:1: src/trainer includes "report/dump.hpp" from src/report, beside '
      "it; neither of the two includes the other"]),
    ("a report includes the trainer",
     {"report/which.cpp": ['"trainer/trainer.hpp"']},
     ['src/report/which.cpp:1: src/report includes "trainer/trainer.hpp" from src/trainer, beside '
      "it; neither of the two includes the other"]),
    ("the trainer includes an OS header",
     {"trainer/train_run.cpp": ["<sys/file.h>"]},
     ["src/trainer/train_run.cpp:1: src/trainer is portable but includes the system header "
      "<sys/file.h>"]),
    ("portable logic includes an OS header",
     {"output/sleep.cpp": ["<string>", "<unistd.h>"]},
     ["src/output/sleep.cpp:2: src/output is portable but includes the system header <unistd.h>"]),
    ("portable logic includes a third-party header",
     {"keymap/xkb.cpp": ["<xkbcommon/xkbcommon.h>"]},
     ["src/keymap/xkb.cpp:1: src/keymap is portable but includes the system header "
      "<xkbcommon/xkbcommon.h>"]),
    ("portable logic includes an adapter",
     {"recognizer/port.cpp": ['"platform/linux/unique_fd.hpp"']},
     ['src/recognizer/port.cpp:1: src/recognizer includes the adapter '
      '"platform/linux/unique_fd.hpp"']),
    ("the simulator's portable part includes an adapter",
     {"sim/session.cpp": ['"platform/linux/unique_fd.hpp"']},
     ['src/sim/session.cpp:1: src/sim includes the adapter "platform/linux/unique_fd.hpp"']),
    ("an include without its folder",
     {"keymap/parser.cpp": ['"chord_table.hpp"']},
     ['src/keymap/parser.cpp:1: "chord_table.hpp" is named by its folder from src/, as in '
      '"keymap/chord_table.hpp"']),
]


def write_tree(root, files):
    for path, includes in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            for include in includes:
                out.write(f"#include {include}\n")
            out.write("// end\n")


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True,
                              check=False)
        return done.returncode, done.stdout.splitlines()


class CheckIncludes(unittest.TestCase):
    def test_clean_tree_passes_silently(self):
        self.assertEqual(run_check(CLEAN), (0, []))

    def test_each_fault_is_named(self):
        for name, added, expected in CASES:
            with self.subTest(name):
                status, lines = run_check({**CLEAN, **added})
                self.assertEqual(status, 1)
                self.assertEqual(len(lines), len(expected), lines)
                for line, wanted in zip(sorted(lines), sorted(expected)):
                    self.assertIn(wanted, line)

    def test_refuses_a_missing_tree(self):
        with tempfile.TemporaryDirectory() as root:
            done = subprocess.run([sys.executable, SCRIPT, os.path.join(root, "none")],
                                  capture_output=True, text=True, check=False)
        self.assertEqual(done.returncode, 2)


if __name__ == "__main__":
    unittest.main()
