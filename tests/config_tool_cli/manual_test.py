#!/usr/bin/env python3
"""quillon-cli(1) against the program: every command its --help lists has a
paragraph of its own in the manual page, and every exit status of
commands.h (kExit...) is documented there and in config_tool/cli/README.md.

    manual_test.py SOURCE_DIR QUILLON_CLI
"""
import re
import subprocess
import sys

source, program = sys.argv[1], sys.argv[2]
page = open(f"{source}/packaging/man/quillon-cli.1", encoding="utf-8").read()
readme = open(f"{source}/config_tool/cli/README.md", encoding="utf-8").read()
header = open(f"{source}/config_tool/cli/commands.h", encoding="utf-8").read()

help_text = subprocess.run([program, "--help"], capture_output=True, text=True).stdout
commands = re.findall(r"^  (\w+)\s{2,}", help_text.split("Subcommands:")[-1], re.M)
failures = []
if len(commands) < 11:
    failures.append(f"--help lists only {commands}")
for command in commands:
    # ".B adapters" or '.BI read " MAC ...' opening a paragraph after .TP
    if not re.search(rf"^\.TP\n\.BI? {command}\b", page, re.M):
        failures.append(f"the manual page has no paragraph for the command {command}")

statuses = sorted({int(v) for v in re.findall(r"kExit\w+ = (\d+);", header)})
for status in statuses:
    if status in (0, 100):
        continue  # 0 and the 1-100 range are their own rows
    if not re.search(rf"^\.B {status}$", page, re.M):
        failures.append(f"the manual page does not document exit status {status}")
    if f"| {status} |" not in readme:
        failures.append(f"README.md does not document exit status {status}")
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
