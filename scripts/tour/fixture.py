"""The demo's module fixture: reading it, and writing it afresh.

The file is in the simulator's fixture format ([module] sections with
mac, ip, mask, name, version and the 286-byte block in hexadecimal, which may
continue over several `block =` lines).

    python3 scripts/tour/fixture.py > scripts/demo-modules.txt

writes the demo's dozen modules. Every module carries its whole block, so the
end-to-end checks can compare a module's stored block with the one it
started from.
"""

import sys

from block import (BASIC_OFFSET, PORT1_OFFSET, PORT2_OFFSET, Block, DEVICE_NAME_OFFSET,
                   DEVICE_NAME_WIDTH, DEVICE_IP_OFFSET, GATEWAY_OFFSET, SUBNET_MASK_OFFSET,
                   DHCP_OFFSET, SERIAL_NEGOTIATION_OFFSET, PORT_ENABLED_OFFSET,
                   NETWORK_MODE_OFFSET, RANDOM_LOCAL_PORT_OFFSET, LOCAL_PORT_OFFSET,
                   DEST_IP_OFFSET, DEST_PORT_OFFSET, BAUD_RATE_OFFSET, DATA_BITS_OFFSET,
                   STOP_BITS_OFFSET, PARITY_OFFSET, CLOSE_ON_CABLE_LOSS_OFFSET,
                   RX_PACK_LENGTH_OFFSET, RX_PACK_TIMEOUT_OFFSET, CLEAR_SERIAL_ON_CONNECT_OFFSET,
                   DEST_IS_DOMAIN_OFFSET, DNS_NAME_OFFSET, DNS_NAME_WIDTH)


class Module:
    def __init__(self, mac, ip, mask, name, version, block):
        self.mac = mac
        self.ip = ip
        self.mask = mask
        self.name = name
        self.version = version
        self.block = block

    def mac_bytes(self):
        return bytes(int(p, 16) for p in self.mac.replace(":", "-").split("-"))

    def list_mac(self):
        """The hardware address as the device list writes it: upper-case
        hexadecimal without leading zeros, joined by "-"."""
        return "-".join(f"{b:X}" for b in self.mac_bytes())

    def state_mac(self):
        """As the simulator names its state files: two digits per byte."""
        return "-".join(f"{b:02X}" for b in self.mac_bytes())


def parse(path):
    """The modules of a fixture file, in file order."""
    modules = []
    current = None

    def finish():
        if current is None:
            return
        data = bytes.fromhex("".join(current.pop("block", [])))
        modules.append(Module(current["mac"], current["ip"], current.get("mask", "255.255.255.0"),
                              current.get("name", ""), int(current.get("version", "1")),
                              Block(data) if data else None))

    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line == "[module]":
                finish()
                current = {}
                continue
            key, _, value = line.partition("=")
            key, value = key.strip(), value.strip()
            if key == "block":
                current.setdefault("block", []).append(value.replace(" ", ""))
            else:
                current[key] = value
    finish()
    return modules


def by_name(modules, name):
    for m in modules:
        if m.name == name:
            return m
    raise KeyError(f"no module named {name!r} in the fixture")


# --- the demo's modules -----------------------------------------------------

def _port(b, rec, *, enabled=1, mode=0, random_port=0, local=4001, dest_ip="0.0.0.0",
          dest_port=0, baud=115200, data_bits=8, stop_bits=1, parity=4, close_on_loss=1,
          pack_length=1024, pack_timeout=1, clear_serial=0, domain=0, dns=""):
    b.set_u8(rec, PORT_ENABLED_OFFSET, enabled)
    b.set_u8(rec, NETWORK_MODE_OFFSET, mode)
    b.set_u8(rec, RANDOM_LOCAL_PORT_OFFSET, random_port)
    b.set_u16(rec, LOCAL_PORT_OFFSET, local)
    b.set_ip(rec, DEST_IP_OFFSET, dest_ip)
    b.set_u16(rec, DEST_PORT_OFFSET, dest_port)
    b.set_i32(rec, BAUD_RATE_OFFSET, baud)
    b.set_u8(rec, DATA_BITS_OFFSET, data_bits)
    b.set_u8(rec, STOP_BITS_OFFSET, stop_bits)
    b.set_u8(rec, PARITY_OFFSET, parity)
    b.set_u8(rec, CLOSE_ON_CABLE_LOSS_OFFSET, close_on_loss)
    b.set_i32(rec, RX_PACK_LENGTH_OFFSET, pack_length)
    b.set_i32(rec, RX_PACK_TIMEOUT_OFFSET, pack_timeout)
    b.set_u8(rec, CLEAR_SERIAL_ON_CONNECT_OFFSET, clear_serial)
    b.set_u8(rec, DEST_IS_DOMAIN_OFFSET, domain)
    b.set_text(rec, DNS_NAME_OFFSET, DNS_NAME_WIDTH, dns)


def _block(index, name, ip, mask, gateway, dhcp=0, negotiation=0, port1=None, port2=None):
    b = Block()
    # Bytes the tool only carries through get a pattern of their own per
    # module, so a check sees whether they came back unchanged.
    for i in list(range(0, 30)) + list(range(234, 286)):
        b.b[i] = (i * 11 + index * 29 + 3) & 0xFF
    for off in (0, 1, 2, 3, 4, 26, 27, 28, 29, 30, 31) + tuple(range(45, 65)) + tuple(range(66, 74)):
        b.set_u8(BASIC_OFFSET, off, (off * 3 + index) & 0xFF)
    b.set_text(BASIC_OFFSET, DEVICE_NAME_OFFSET, DEVICE_NAME_WIDTH, name)
    b.set_ip(BASIC_OFFSET, DEVICE_IP_OFFSET, ip)
    b.set_ip(BASIC_OFFSET, GATEWAY_OFFSET, gateway)
    b.set_ip(BASIC_OFFSET, SUBNET_MASK_OFFSET, mask)
    b.set_u8(BASIC_OFFSET, DHCP_OFFSET, dhcp)
    b.set_u8(BASIC_OFFSET, SERIAL_NEGOTIATION_OFFSET, negotiation)
    for rec, settings, local in ((PORT1_OFFSET, port1 or {}, 4001),
                                 (PORT2_OFFSET, port2 or {}, 4002)):
        b.set_u8(rec, 0, 0x5A ^ index)
        b.set_u8(rec, 28, 0xA5 ^ index)
        for off in range(51, 65):
            b.set_u8(rec, off, (off + index * 7) & 0xFF)
        _port(b, rec, **{"local": local, **settings})
    return b


# (mac, ip, mask, gateway, version, name, extra block settings)
DEMO = [
    ("00-0A-35-01-02-0B", "192.168.77.21", "255.255.255.0", "192.168.77.254", 3, "一号车间网关",
     dict(negotiation=1,
          port1=dict(mode=0, local=4001, close_on_loss=0, baud=9600, parity=0),
          port2=dict(mode=3, local=4002, domain=1, dns="log.plant.example", dest_port=514,
                     baud=9600, parity=0))),
    ("00-1C-D5-00-10-01", "192.168.77.22", "255.255.255.0", "192.168.77.254", 2, "PLC-North",
     dict(port1=dict(mode=1, random_port=1, local=0, dest_ip="192.168.77.5", dest_port=502),
          port2=dict(enabled=0))),
    ("00-1C-D5-00-10-02", "192.168.77.23", "255.255.255.0", "192.168.77.254", 2, "仓库温控",
     dict(dhcp=1, port1=dict(mode=2, local=8000),
          port2=dict(mode=2, local=8001))),
    ("00-1C-D5-00-10-03", "192.168.77.24", "255.255.255.0", "192.168.77.254", 1, "Scale-04",
     dict(port1=dict(mode=3, dest_ip="192.168.77.9", dest_port=9000, pack_length=256,
                     pack_timeout=5),
          port2=dict(mode=3, domain=1, dns="scale.example.cn", dest_port=9001))),
    ("00-1C-D5-00-10-04", "192.168.77.25", "255.255.255.0", "192.168.77.254", 4, "锅炉房",
     dict(port1=dict(mode=1, domain=1, dns="boiler.example.org", dest_port=7000,
                     dest_ip="192.168.77.30", clear_serial=1),
          port2=dict(mode=1, dest_ip="192.168.77.31", dest_port=7001))),
    ("00-1C-D5-00-10-05", "192.168.77.26", "255.255.255.0", "192.168.77.254", 1, "Gate-A",
     dict(dhcp=1, negotiation=1, port1=dict(mode=0, local=10001))),
    ("00-1C-D5-00-10-06", "192.168.1.254", "255.255.255.0", "192.168.1.1", 1, "未配置模块",
     dict(port1=dict(mode=0), port2=dict(enabled=0))),
    ("00-1C-D5-00-10-07", "192.168.77.28", "255.255.255.0", "192.168.77.254", 5, "Meter_21",
     dict(port1=dict(mode=3, random_port=1, local=0, dest_ip="192.168.77.40", dest_port=6000),
          port2=dict(mode=0, random_port=1, local=0))),
    ("00-1C-D5-00-10-08", "192.168.77.29", "255.255.255.0", "192.168.77.254", 3, "包装线二号",
     dict(port1=dict(mode=1, dest_ip="192.168.77.50", dest_port=4196, close_on_loss=2),
          port2=dict(mode=2, local=4197, close_on_loss=2))),
    ("00-1C-D5-00-10-09", "192.168.77.30", "255.255.255.0", "192.168.77.254", 2, "Kiosk-3",
     dict(port1=dict(mode=0, local=23), port2=dict(mode=1, dest_ip="192.168.77.3",
                                                    dest_port=23))),
    ("00-1C-D5-00-10-0A", "192.168.77.31", "255.255.255.0", "192.168.77.254", 6, "冷库门禁",
     dict(port1=dict(mode=2, local=5005, clear_serial=1), port2=dict(mode=3, domain=1,
                                                                      dns="door.example.com",
                                                                      dest_port=5006))),
    ("00-1C-D5-00-10-0B", "192.168.77.32", "255.255.255.0", "192.168.77.254", 7, "Pump-Station-12",
     dict(port1=dict(mode=0, local=502), port2=dict(mode=0, local=503))),
]


def write_demo(out):
    out.write(
        "# The demo's modules, in the simulator's fixture format (see\n"
        "# module_simulator/README.md). Written by scripts/tour/fixture.py.\n"
        "#\n"
        "# The lab's pc side is 192.168.77.1/24; \"未配置模块\" sits on another\n"
        "# subnet, as a module fresh from the factory would. The tour edits\n"
        "# \"一号车间网关\" and initializes \"Kiosk-3\".\n")
    for index, (mac, ip, mask, gateway, version, name, extra) in enumerate(DEMO):
        b = _block(index, name, ip, mask, gateway, **extra)
        p1 = extra.get("port1", {})
        p2 = extra.get("port2", {})
        kinds = ["DHCP on" if extra.get("dhcp") else "DHCP off",
                 "port 1 " + ["TCP server", "TCP client", "UDP server", "UDP client"][p1.get("mode", 0)]
                 + (" to a domain name" if p1.get("domain") else ""),
                 "port 2 " + ("off" if p2.get("enabled", 1) == 0 else
                              ["TCP server", "TCP client", "UDP server", "UDP client"][p2.get("mode", 0)]
                              + (" to a domain name" if p2.get("domain") else ""))]
        out.write(f"\n# {', '.join(kinds)}\n[module]\nmac = {mac}\nip = {ip}\nmask = {mask}\n"
                  f"name = {name}\nversion = {version}\n")
        h = b.hex()
        for i in range(0, len(h), 64):
            out.write(f"block = {h[i:i + 64]}\n")


if __name__ == "__main__":
    write_demo(sys.stdout)
