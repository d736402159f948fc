#!/usr/bin/env python3
"""The commands of the READMEs' sections on quillon-vcom, as written.

    readme_commands_test.py SOURCE_DIR BIN_DIR

Runs every command of the section's fenced blocks verbatim with bash, in a
folder that looks like a clone after `scripts/demo`, with the README runner
of quillon-cli's sections (tests/config_tool_cli/readme_commands_test.py):
"$ command" lines are compared with the lines shown after them (asked again
for a while, since a setting reaches the module a moment later), the two
"socat -" commands carry text both ways between the module's serial side
and the device. Runs in a mount and network namespace of its own, with /run
and the /tmp folders the commands name private to it. Needs root; exit
status 77 (skipped) without.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                "config_tool_cli"))
import readme_commands_test as runner  # noqa: E402

SECTIONS = [
    ("README.md", "A module's serial port as a local device: quillon-vcom"),
    ("vcom/README.md", "A demo module's serial port as a device"),
]


def run(source, root, log, readme, section):
    commands = [s for b in runner.blocks(runner.section_text(os.path.join(source, readme),
                                                             section)) for s in runner.steps(b)]
    if not commands:
        raise runner.Failed(f"{readme}: \"{section}\" has no commands")
    shell = runner.Shell(root, log)
    talkers, serial = [], None
    try:
        for command, expected in commands:
            if "socat -" in command:
                talker = runner.Talker(command, root, log)
                talkers.append(talker)
                if serial is None:
                    serial = talker
                else:
                    talkers[-1] = runner.exchange(serial, talker, root, log, "vcom")
                continue
            rc, out = shell.run(command)
            if command.rstrip().endswith("&"):
                if "orbisk_simulator" in command:
                    runner.wait_for("the simulator listening", runner.simulator_listens)
                    folder = re.search(r"--serial-dir (\S+)", command).group(1)
                    runner.wait_for("the serial links", lambda: any(
                        n.endswith(".port1") for n in os.listdir(folder)))
                else:
                    device = re.search(r"quillon-vcom (\S+)", command).group(1)
                    runner.wait_for(f"the device {device}", lambda: os.path.exists(device))
                print(f"ok: `{command.strip()}` runs")
                continue
            if expected is None:
                if rc != 0:
                    raise runner.Failed(f"`{command}` exited {rc}:\n" + "\n".join(out))
                print(f"ok: `{command}`")
                continue
            want = [line.rstrip() for line in expected]
            deadline = time.monotonic() + runner.PATIENCE
            while [line.rstrip() for line in out] != want and time.monotonic() < deadline:
                time.sleep(0.5)
                rc, out = shell.run(command)
            if [line.rstrip() for line in out] != want:
                raise runner.Failed(f"`{command}` printed\n" + "\n".join(out) +
                                    "\nwhere the README shows\n" + "\n".join(want))
            print(f"ok: `{command}` prints the {len(want)} lines shown")
    finally:
        for t in talkers:
            t.stop()
        shell.close()


def inner(source, bin_dir):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    subprocess.run(["mount", "--make-rprivate", "/"], check=True)
    # The lab's namespaces and quillon-vcom's status socket stay in here.
    subprocess.run(["mount", "-t", "tmpfs", "readme-test", "/run"], check=True)
    os.makedirs("/run/netns")
    named = sorted(set(re.findall(r"(/tmp/[A-Za-z0-9_.-]+)", "\n".join(
        line for readme, section in SECTIONS
        for line in runner.section_text(os.path.join(source, readme), section)))))
    for d in named:
        os.makedirs(d, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "readme-test", d], check=True)
    root = tempfile.mkdtemp(prefix="vcom-readme-")
    log = open(os.path.join(root, "commands.log"), "w")
    try:
        for name in ("scripts", "config_tool", "module_simulator", "vcom"):
            os.symlink(os.path.join(source, name), os.path.join(root, name))
        os.makedirs(os.path.join(root, "build", "release"))
        os.symlink(bin_dir, os.path.join(root, "build", "release", "bin"))
        for readme, section in SECTIONS:
            # Each section starts as a fresh clone would: no lab, empty folders.
            subprocess.run([os.path.join(source, "scripts", "lab"), "down"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # The programs the lab stopped remove their own files on the way out.
            runner.wait_for("the last section's quillon-vcom to end",
                            lambda: not os.path.exists("/run/quillon/vcom.sock"))
            for d in named:
                for entry in os.listdir(d):
                    path = os.path.join(d, entry)
                    if os.path.isdir(path) and not os.path.islink(path):
                        shutil.rmtree(path, ignore_errors=True)
                    elif os.path.lexists(path):
                        os.remove(path)
            print(f"[{readme}: {section}]")
            run(source, root, log, readme, section)
        print("all README commands ran as written")
        return 0
    except runner.Failed as e:
        log.flush()
        print(f"FAILED: {e}\n--- what the commands said on standard error ---\n" +
              open(os.path.join(root, "commands.log")).read()[-4000:])
        return 1
    finally:
        subprocess.run([os.path.join(source, "scripts", "lab"), "down"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log.close()
        shutil.rmtree(root, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    source, bin_dir = (os.path.abspath(a) for a in sys.argv[1:])
    if os.environ.get("VCOM_README_TEST_INNER") == "1":
        return inner(source, bin_dir)
    if os.geteuid() != 0:
        print("skipped: the network lab needs root")
        return 77
    env = dict(os.environ, VCOM_README_TEST_INNER="1")
    return subprocess.run(["unshare", "--mount", "--net", sys.executable, __file__, source,
                           bin_dir], env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
