"""The tours' copy of the block layout (scripts/tour/block.py) against the
shared one (shared/include/quillon/block_layout.h): every offset, width and
size has the same name in both (kRxPackLengthOffset is RX_PACK_LENGTH_OFFSET)
and the same number. The tours keep a copy of their own so that they read
the block independently of the code they check; this keeps the copy honest.

    python3 block_layout_names_test.py SOURCE_DIR
"""

import importlib.util
import pathlib
import re
import sys
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ".").resolve()
HEADER = SOURCE / "shared/include/quillon/block_layout.h"
PYTHON_TABLE = SOURCE / "scripts/tour/block.py"

CONSTANT = re.compile(r"inline constexpr std::size_t (k\w+) = ([^;]*);")


def python_name(cpp_name):
    """kRxPackLengthOffset -> RX_PACK_LENGTH_OFFSET, kPort2Offset -> PORT2_OFFSET."""
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", cpp_name[1:]).upper()


def cpp_table(text):
    table = {}
    for name, value in CONSTANT.findall(text):
        if not re.fullmatch(r"\d+", value.strip()):
            raise ValueError(f"{name} = {value}: the comparison reads only literal numbers")
        table[python_name(name)] = int(value)
    return table


def python_table(path):
    found = importlib.util.spec_from_file_location("tour_block", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return {name: value for name, value in vars(module).items()
            if re.fullmatch(r"[A-Z0-9_]+_(OFFSET|WIDTH|SIZE)", name)}


class NamesTest(unittest.TestCase):
    def test_the_name_conversion(self):
        self.assertEqual(python_name("kRxPackLengthOffset"), "RX_PACK_LENGTH_OFFSET")
        self.assertEqual(python_name("kPort2Offset"), "PORT2_OFFSET")
        self.assertEqual(python_name("kDhcpOffset"), "DHCP_OFFSET")
        self.assertEqual(python_name("kModuleConfigSize"), "MODULE_CONFIG_SIZE")

    def test_the_header_is_read(self):
        sample = ("inline constexpr std::size_t kDestIpOffset = 6;    // 4 bytes\n"
                  "inline constexpr std::size_t kDnsNameWidth = 20;\n")
        self.assertEqual(cpp_table(sample), {"DEST_IP_OFFSET": 6, "DNS_NAME_WIDTH": 20})
        with self.assertRaises(ValueError):
            cpp_table("inline constexpr std::size_t kA = kB + 1;")


class LayoutTest(unittest.TestCase):
    def test_both_tables_name_the_same_numbers(self):
        header = HEADER.read_text(encoding="utf-8")
        cpp = cpp_table(header)
        python = python_table(PYTHON_TABLE)
        # Every constant of the header is read, none left to chance.
        self.assertEqual(len(cpp), header.count("inline constexpr std::size_t"))
        self.assertEqual(sorted(set(cpp) - set(python)), [], "missing from block.py")
        self.assertEqual(sorted(set(python) - set(cpp)), [], "block.py only, not in the header")
        for name, value in cpp.items():
            with self.subTest(name=name):
                self.assertEqual(python[name], value)


if __name__ == "__main__":
    unittest.main()
