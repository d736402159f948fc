#!/usr/bin/env python3
"""The README's commands, run as they are written.

    readme_commands_test.py SOURCE_DIR BIN_DIR

Takes the fenced command blocks of the sections named in SECTIONS from the
README files, runs every command verbatim with bash in a folder that looks
like a clone after `scripts/demo` (scripts/, config_tool/, module_simulator/
of SOURCE_DIR and build/release/bin = BIN_DIR), and compares what a command
prints with the lines the README shows after it ("$ command" blocks). A
README that drifts from the programs breaks this test.

What a person does around the commands is driven here as the test needs: a
command ending in "&" is waited for until the simulator listens; commands
that talk interactively ("socat - ...") are run with their input and output
in pipes, a serial side paired with the network side that follows it, and
text is sent both ways through them.

Runs in a mount and network namespace of its own: the lab's namespaces, the
folders under /tmp that the commands name and everything started inside go
when it ends. Needs root; exit status 77 (skipped) without.
"""
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

SECTIONS = [
    ("README.md", "Many modules at once: quillon-cli"),
    ("README.md", "Talking to a simulated module's serial port"),
    ("config_tool/cli/README.md", "A backup and a plan for the demo modules"),
]
MODULE_PORT = 47730  # where the simulator listens for the library
PATIENCE = 30        # seconds, for anything that should happen at once


class Failed(Exception):
    pass


def section_text(path, heading):
    lines = open(path, encoding="utf-8").read().split("\n")
    for i, line in enumerate(lines):
        m = re.match(r"(#+) (.*)", line)
        if m and m.group(2).strip() == heading:
            level = len(m.group(1))
            out = []
            for rest in lines[i + 1:]:
                n = re.match(r"(#+) ", rest)
                if n and len(n.group(1)) <= level:
                    break
                out.append(rest)
            return out
    raise Failed(f"{path} has no section \"{heading}\"")


def blocks(lines):
    """The fenced blocks of a section, each a list of lines."""
    found, current = [], None
    for line in lines:
        if line.startswith("```"):
            if current is None:
                current = []
            else:
                found.append(current)
                current = None
        elif current is not None:
            current.append(line)
    return found


def steps(block):
    """(command, expected output lines or None) of a block. With "$ "
    prompts, the lines after a command are its output; without, every line
    is a command. A line ending in a backslash goes on on the next."""
    prompted = any(line.startswith("$ ") for line in block)
    result = []
    i = 0
    while i < len(block):
        line = block[i]
        i += 1
        if prompted and not line.startswith("$ "):
            result[-1][1].append(line)
            continue
        command = line[2:] if prompted else line
        while command.endswith("\\") and i < len(block):
            command += "\n" + block[i]
            i += 1
        if command.strip():
            result.append((command, [] if prompted else None))
    return result


class Shell:
    """One bash for a section, so that "$?" and "&" mean what they mean to a
    person at a prompt."""
    MARK = "__readme_test_done__"

    def __init__(self, cwd, log):
        self.p = subprocess.Popen(["bash", "--norc", "--noprofile"], cwd=cwd,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log,
                                  start_new_session=True)
        self.pending = b""

    def run(self, command, limit=180):
        self.p.stdin.write((command + f"\n__rc=$?; printf '\\n{self.MARK} %d\\n' $__rc; "
                            "(exit $__rc)\n").encode())
        self.p.stdin.flush()
        deadline = time.monotonic() + limit
        mark = ("\n" + self.MARK + " ").encode()
        while mark not in self.pending or not self.pending.split(mark, 1)[1].count(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.p.stdout], [], [], max(0, left))
            if not ready:
                raise Failed(f"no end of `{command}` within {limit} s")
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                raise Failed(f"the shell ended during `{command}`")
            self.pending += chunk
        out, rest = self.pending.split(mark, 1)
        status, self.pending = rest.split(b"\n", 1)
        text = out.decode("utf-8", "replace")
        if text.endswith("\n"):
            text = text[:-1]
        return int(status), text.split("\n") if text else []

    def close(self):
        self.p.stdin.close()
        self.p.wait(timeout=PATIENCE)


def wait_for(what, probe):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        if probe():
            return
        time.sleep(0.1)
    raise Failed(f"{what} did not happen within {PATIENCE} s")


def simulator_listens():
    out = subprocess.run(["ip", "netns", "exec", "olab-mod", "ss", "-Hlun"],
                         capture_output=True, text=True).stdout
    return f":{MODULE_PORT} " in out


class Talker:
    """An interactive command with its input and output in pipes."""

    def __init__(self, command, cwd, log):
        self.command = command
        self.p = subprocess.Popen(["bash", "-c", command], cwd=cwd, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=log, start_new_session=True)
        os.set_blocking(self.p.stdout.fileno(), False)
        self.got = b""

    def send(self, text):
        self.p.stdin.write(text.encode())
        self.p.stdin.flush()

    def receives(self, text, limit=PATIENCE):
        deadline = time.monotonic() + limit
        while text.encode() not in self.got and time.monotonic() < deadline:
            select.select([self.p.stdout], [], [], 0.1)
            try:
                chunk = self.p.stdout.read()
            except (BlockingIOError, ValueError):
                chunk = None
            if chunk:
                self.got += chunk
            elif chunk == b"" and self.p.poll() is not None:
                break
        return text.encode() in self.got

    def stop(self):
        if self.p.poll() is None:
            try:
                os.killpg(self.p.pid, 15)
            except ProcessLookupError:
                pass
        self.p.wait(timeout=PATIENCE)


def exchange(serial, net, root, log, tag):
    """Text both ways between a serial side and the network side. A network
    side that finds nobody listening yet (a port just moved) starts again."""
    for attempt in range(20):
        if attempt:
            time.sleep(0.25)
            net = Talker(net.command, root, log)
        net.send(f"{tag}: from the pc\n")
        if serial.receives(f"{tag}: from the pc\n", limit=3 if net.p.poll() is None else 0.5):
            break
        net.stop()
    else:
        raise Failed(f"nothing came out of `{serial.command}` from `{net.command}`")
    serial.send(f"{tag}: from the serial port\n")
    if not net.receives(f"{tag}: from the serial port\n"):
        raise Failed(f"nothing came out of `{net.command}` from `{serial.command}`")
    print(f"ok: `{net.command}` <-> `{serial.command}` carry text both ways")
    return net


def run_section(path, heading, root, log):
    print(f"[{path}: {heading}]")
    commands = [s for b in blocks(section_text(path, heading)) for s in steps(b)]
    if not commands:
        raise Failed(f"{path}: \"{heading}\" has no commands")
    shell = Shell(root, log)
    talkers, serial = [], None
    try:
        for command, expected in commands:
            if "socat -" in command:
                talker = Talker(command, root, log)
                talkers.append(talker)
                if "TCP:" in command or "UDP:" in command:
                    if serial is None:
                        raise Failed(f"`{command}` comes before a serial side")
                    talkers[-1] = exchange(serial, talker, root, log, f"step {len(talkers)}")
                else:
                    serial = talker
                continue
            rc, out = shell.run(command)
            if command.rstrip().endswith("&"):
                wait_for(f"the simulator of `{command.strip()}` listening", simulator_listens)
                if expected:
                    # What it prints once it listens comes between two prompts.
                    later = []
                    deadline = time.monotonic() + PATIENCE
                    while len(later) < len(expected) and time.monotonic() < deadline:
                        later += shell.run(":")[1]
                        time.sleep(0.1)
                    out = later
                serial_dir = re.search(r"--serial-dir (\S+)", command)
                if serial_dir:
                    wait_for("the serial links", lambda: any(
                        n.endswith(".port1") for n in os.listdir(serial_dir.group(1))))
                if expected is None:
                    print(f"ok: `{command.strip()}` runs")
                    continue
            elif rc != 0:
                raise Failed(f"`{command}` exited {rc}:\n" + "\n".join(out))
            if expected is not None:
                want = [line.rstrip() for line in expected]
                have = [line.rstrip() for line in out]
                if want != have:
                    raise Failed(f"`{command}` printed\n" + "\n".join(have) +
                                 "\nwhere the README shows\n" + "\n".join(want))
            print(f"ok: `{command}`" + (f" prints the {len(expected)} lines shown"
                                        if expected else ""))
    finally:
        for t in talkers:
            t.stop()
        shell.close()


def inner(source, bin_dir, tmp_dirs):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    subprocess.run(["mount", "--make-rprivate", "/"], check=True)
    os.makedirs("/run/netns", exist_ok=True)
    # The lab's namespaces and the commands' folders, private to this test.
    for d in ["/run/netns"] + tmp_dirs:
        subprocess.run(["mount", "-t", "tmpfs", "readme-test", d], check=True)
    root = tempfile.mkdtemp(prefix="readme-test-root-")
    log = open(os.path.join(root, "commands.log"), "w")
    # The backups that apply, restore, assign and reset take by default go
    # under the user's data folder: here the test's own.
    os.environ["XDG_DATA_HOME"] = os.path.join(root, "data")
    failures = 0
    try:
        for name in ("scripts", "config_tool", "module_simulator"):
            os.symlink(os.path.join(source, name), os.path.join(root, name))
        os.makedirs(os.path.join(root, "build", "release"))
        os.symlink(bin_dir, os.path.join(root, "build", "release", "bin"))
        for path, heading in SECTIONS:
            # Each section starts as a fresh clone would: no lab, empty folders.
            subprocess.run([os.path.join(source, "scripts", "lab"), "down"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for d in tmp_dirs:
                for entry in os.listdir(d):
                    leftover = os.path.join(d, entry)
                    if os.path.isdir(leftover) and not os.path.islink(leftover):
                        shutil.rmtree(leftover)
                    else:
                        os.remove(leftover)
            try:
                run_section(os.path.join(source, path), heading, root, log)
            except Failed as e:
                failures += 1
                print(f"FAILED: {e}")
    finally:
        subprocess.run([os.path.join(source, "scripts", "lab"), "down"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log.close()
        if failures:
            print("--- what the commands said on standard error ---")
            print(open(os.path.join(root, "commands.log")).read()[-4000:])
        shutil.rmtree(root, ignore_errors=True)
    print("all README commands ran as written" if not failures else f"{failures} section(s) failed")
    return 1 if failures else 0


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    source, bin_dir = (os.path.abspath(a) for a in sys.argv[1:])
    if os.environ.get("README_TEST_INNER") == "1":
        return inner(source, bin_dir, os.environ["README_TEST_TMP"].split(":"))
    if os.geteuid() != 0:
        print("skipped: the network lab needs root")
        return 77
    # The folders under /tmp that the commands name: each gets a private,
    # empty folder in the test's namespace; those made here go again.
    named = set()
    for path, heading in SECTIONS:
        for b in blocks(section_text(os.path.join(source, path), heading)):
            named.update(re.findall(r"(/tmp/[A-Za-z0-9_.-]+)", "\n".join(b)))
    made = [d for d in sorted(named) if not os.path.exists(d)]
    for d in made:
        os.mkdir(d)
    try:
        env = dict(os.environ, README_TEST_INNER="1", README_TEST_TMP=":".join(sorted(named)))
        return subprocess.run(["unshare", "--mount", "--net", sys.executable, __file__, source,
                               bin_dir], env=env).returncode
    finally:
        for d in made:
            try:
                os.rmdir(d)
            except OSError:
                pass


if __name__ == "__main__":
    sys.exit(main())
