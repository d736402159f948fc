"""The 286-byte module configuration block, as the tours see it.

Written independently of the configuration tool's own code, so that the
end-to-end checks compare the tool against a second reading of the layout
rather than against itself.

Layout (offsets in the block; integers little-endian, no padding):
  0..29    carried through
  30..103  basic record:  +5 name (21 bytes, code page 936), +32 device IP,
           +36 gateway, +40 subnet mask, +44 DHCP, +65 serial negotiation
  104..168 port 2 record
  169..233 port 1 record: +1 enabled, +2 network mode, +3 random local port,
           +4 local port (u16), +6 destination IP, +10 destination port (u16),
           +12 baud rate (i32), +16 data bits, +17 stop bits, +18 parity,
           +19 close on cable loss (1 yes, 2 no), +20 packing length (i32),
           +24 packing timeout (i32), +29 clear serial data on connect,
           +30 destination is a domain name, +31 domain name (20 bytes)
  234..285 carried through
"""

import struct

# The names of quillon/block_layout.h (kRxPackLengthOffset is
# RX_PACK_LENGTH_OFFSET); tests/shared/block_layout_names_test.py checks that
# both give each name the same number.
MODULE_CONFIG_SIZE = 286
BASIC_CONFIG_SIZE = 74
PORT_CONFIG_SIZE = 65

BASIC_OFFSET = 30
PORT2_OFFSET = 104
PORT1_OFFSET = 169

# Basic record fields (offsets inside the record).
DEVICE_NAME_OFFSET = 5
DEVICE_NAME_WIDTH = 21
DEVICE_IP_OFFSET = 32
GATEWAY_OFFSET = 36
SUBNET_MASK_OFFSET = 40
DHCP_OFFSET = 44
SERIAL_NEGOTIATION_OFFSET = 65

# Port record fields (offsets inside the record).
PORT_ENABLED_OFFSET = 1
NETWORK_MODE_OFFSET = 2
RANDOM_LOCAL_PORT_OFFSET = 3
LOCAL_PORT_OFFSET = 4
DEST_IP_OFFSET = 6
DEST_PORT_OFFSET = 10
BAUD_RATE_OFFSET = 12
DATA_BITS_OFFSET = 16
STOP_BITS_OFFSET = 17
PARITY_OFFSET = 18
CLOSE_ON_CABLE_LOSS_OFFSET = 19
RX_PACK_LENGTH_OFFSET = 20
RX_PACK_TIMEOUT_OFFSET = 24
CLEAR_SERIAL_ON_CONNECT_OFFSET = 29
DEST_IS_DOMAIN_OFFSET = 30
DNS_NAME_OFFSET = 31
DNS_NAME_WIDTH = 20

# The window's list items; the core's test checks this copy against its list.
MODES = ["TCP SERVER", "TCP CLENT", "UDP SERVER ", "UDP CLIENT"]
CODEC = "gbk"  # code page 936


def text_bytes(text):
    return text.encode(CODEC)


def field_text(raw):
    """A text field as a read shows it: up to the first zero byte."""
    end = raw.find(b"\0")
    return (raw if end < 0 else raw[:end]).decode(CODEC, "replace")


def ipv4(raw):
    return ".".join(str(b) for b in raw)


class Block:
    def __init__(self, data=None):
        self.b = bytearray(data if data is not None else bytes(MODULE_CONFIG_SIZE))
        if len(self.b) != MODULE_CONFIG_SIZE:
            raise ValueError(f"a block has {MODULE_CONFIG_SIZE} bytes, not {len(self.b)}")

    def hex(self):
        return self.b.hex()

    # --- raw access, offsets within a record -------------------------------
    def u8(self, rec, off):
        return self.b[rec + off]

    def set_u8(self, rec, off, v):
        self.b[rec + off] = v

    def u16(self, rec, off):
        return struct.unpack_from("<H", self.b, rec + off)[0]

    def set_u16(self, rec, off, v):
        struct.pack_into("<H", self.b, rec + off, v)

    def i32(self, rec, off):
        return struct.unpack_from("<i", self.b, rec + off)[0]

    def set_i32(self, rec, off, v):
        struct.pack_into("<i", self.b, rec + off, v)

    def raw(self, rec, off, n):
        return bytes(self.b[rec + off:rec + off + n])

    def set_raw(self, rec, off, data):
        self.b[rec + off:rec + off + len(data)] = data

    def set_text(self, rec, off, width, text):
        data = text_bytes(text) if isinstance(text, str) else bytes(text)
        if len(data) > width:
            raise ValueError(f"{text!r} takes {len(data)} bytes, the field {width}")
        self.set_raw(rec, off, data + bytes(width - len(data)))

    def set_ip(self, rec, off, text):
        self.set_raw(rec, off, bytes(int(p) for p in text.split(".")))

    # --- readable fields ---------------------------------------------------
    def device_name(self):
        return field_text(self.raw(BASIC_OFFSET, DEVICE_NAME_OFFSET, DEVICE_NAME_WIDTH))

    def local_port(self, port=1):
        return self.u16(PORT1_OFFSET if port == 1 else PORT2_OFFSET, LOCAL_PORT_OFFSET)

    def describe(self):
        """A few lines a person can read: the basic settings and both ports."""
        lines = [
            f"name            {self.device_name()!r}",
            f"device IP       {ipv4(self.raw(BASIC_OFFSET, DEVICE_IP_OFFSET, 4))}"
            f"  mask {ipv4(self.raw(BASIC_OFFSET, SUBNET_MASK_OFFSET, 4))}"
            f"  gateway {ipv4(self.raw(BASIC_OFFSET, GATEWAY_OFFSET, 4))}"
            f"  DHCP {self.u8(BASIC_OFFSET, DHCP_OFFSET)}",
        ]
        for label, rec in (("port 1", PORT1_OFFSET), ("port 2", PORT2_OFFSET)):
            mode = self.u8(rec, NETWORK_MODE_OFFSET)
            mode_text = MODES[mode].strip() if mode < len(MODES) else f"code {mode}"
            dest = (field_text(self.raw(rec, DNS_NAME_OFFSET, DNS_NAME_WIDTH))
                    if self.u8(rec, DEST_IS_DOMAIN_OFFSET) == 1
                    else ipv4(self.raw(rec, DEST_IP_OFFSET, 4)))
            lines.append(
                f"{label}          {mode_text}, local port {self.u16(rec, LOCAL_PORT_OFFSET)}"
                f"{' (random)' if self.u8(rec, RANDOM_LOCAL_PORT_OFFSET) == 1 else ''}, "
                f"destination {dest}:{self.u16(rec, DEST_PORT_OFFSET)}, "
                f"{self.i32(rec, BAUD_RATE_OFFSET)} {self.u8(rec, DATA_BITS_OFFSET)}"
                f"/{self.u8(rec, STOP_BITS_OFFSET)}"
                f"/parity {self.u8(rec, PARITY_OFFSET)}")
        return "\n".join(lines)


def after_read_and_write(before, new_name=None, new_local_port=None, serial=(115200, 8, 1, 4)):
    """The block a module holds after the tool, freshly started, read `before`,
    the user changed only the device name and port 1's local port (None: left
    alone) and wrote it back.

    What the tool changes on its own on that road:
      - close-on-cable-loss is written 1 when it was 1, else 2;
      - serial negotiation 1 when it was 1, else 0;
      - destination-is-domain 1 when it was 1, else 0 (both ports);
      - both ports get the serial boxes' values (the read never shows them);
      - a text field that the user left as the read showed it goes back byte
        for byte; an edited one is written as its text followed by zero bytes;
      - port 2 shows either its domain name or its destination address, as its
        kind says; the other box still holds what it held before the read
        (empty in a fresh window), and an empty box leaves its field alone.
    """
    out = Block(before.b)

    name_field = (BASIC_OFFSET, DEVICE_NAME_OFFSET, DEVICE_NAME_WIDTH)
    if new_name is not None and new_name != field_text(before.raw(*name_field)):
        out.set_text(*name_field, new_name)
    negotiation = before.u8(BASIC_OFFSET, SERIAL_NEGOTIATION_OFFSET)
    out.set_u8(BASIC_OFFSET, SERIAL_NEGOTIATION_OFFSET, 1 if negotiation == 1 else 0)

    for rec in (PORT1_OFFSET, PORT2_OFFSET):
        close = before.u8(rec, CLOSE_ON_CABLE_LOSS_OFFSET)
        out.set_u8(rec, CLOSE_ON_CABLE_LOSS_OFFSET, 1 if close == 1 else 2)
        is_domain = before.u8(rec, DEST_IS_DOMAIN_OFFSET) == 1
        out.set_u8(rec, DEST_IS_DOMAIN_OFFSET, 1 if is_domain else 0)
        baud, data_bits, stop_bits, parity = serial
        out.set_i32(rec, BAUD_RATE_OFFSET, baud)
        out.set_u8(rec, DATA_BITS_OFFSET, data_bits)
        out.set_u8(rec, STOP_BITS_OFFSET, stop_bits)
        out.set_u8(rec, PARITY_OFFSET, parity)

    if new_local_port is not None:
        out.set_u16(PORT1_OFFSET, LOCAL_PORT_OFFSET, new_local_port)
    return out


def diff(a, b):
    """Offsets where two blocks differ, with both bytes."""
    return [(i, a.b[i], b.b[i]) for i in range(MODULE_CONFIG_SIZE) if a.b[i] != b.b[i]]


def region(offset):
    """Names the field an offset belongs to, for readable failure reports."""
    basic_fields = [(DEVICE_NAME_OFFSET, DEVICE_NAME_WIDTH, "deviceName"),
                    (DEVICE_IP_OFFSET, 4, "deviceIp"), (GATEWAY_OFFSET, 4, "gateway"),
                    (SUBNET_MASK_OFFSET, 4, "subnetMask"), (DHCP_OFFSET, 1, "dhcp"),
                    (SERIAL_NEGOTIATION_OFFSET, 1, "serialNegotiation")]
    port_fields = [(PORT_ENABLED_OFFSET, 1, "portEnabled"), (NETWORK_MODE_OFFSET, 1, "networkMode"),
                   (RANDOM_LOCAL_PORT_OFFSET, 1, "randomLocalPort"),
                   (LOCAL_PORT_OFFSET, 2, "localPort"), (DEST_IP_OFFSET, 4, "destIp"),
                   (DEST_PORT_OFFSET, 2, "destPort"), (BAUD_RATE_OFFSET, 4, "baudRate"),
                   (DATA_BITS_OFFSET, 1, "dataBits"), (STOP_BITS_OFFSET, 1, "stopBits"),
                   (PARITY_OFFSET, 1, "parity"),
                   (CLOSE_ON_CABLE_LOSS_OFFSET, 1, "closeOnCableLoss"),
                   (RX_PACK_LENGTH_OFFSET, 4, "rxPackLength"),
                   (RX_PACK_TIMEOUT_OFFSET, 4, "rxPackTimeout"),
                   (CLEAR_SERIAL_ON_CONNECT_OFFSET, 1, "clearSerialOnConnect"),
                   (DEST_IS_DOMAIN_OFFSET, 1, "destIsDomain"),
                   (DNS_NAME_OFFSET, DNS_NAME_WIDTH, "dnsName")]
    records = ((BASIC_OFFSET, BASIC_CONFIG_SIZE, "basic", basic_fields),
               (PORT2_OFFSET, PORT_CONFIG_SIZE, "port 2", port_fields),
               (PORT1_OFFSET, PORT_CONFIG_SIZE, "port 1", port_fields))
    for rec, size, label, fields in records:
        if rec <= offset < rec + size:
            for off, n, name in fields:
                if rec + off <= offset < rec + off + n:
                    return f"{label} {name}"
            return f"{label} (carried through)"
    return "carried through"
