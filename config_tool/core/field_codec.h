// The pure byte <-> value functions of the field codings (field_coding.h),
// between one field of the configuration records and the control that shows
// it; each is defined in the coding_*.cpp file of the codings built on it.
// "show" functions are what a read puts into a control; "store" functions turn what a control holds
// into the field's bytes, or refuse with an Error that names the field (its caption is passed in as
// `field`, e.g. "设备名" or "端口1 本地端口"). Nothing is truncated or wrapped
// around silently.
//
// Control values are the window's own: texts as UTF-8, check-box states
// 0 unchecked / 1 checked / 2 grayed, list selections as an index from 0
// (-1 while nothing is chosen).
//
// Bytes a control cannot show
// ---------------------------
// A flag byte (dhcp, portEnabled, randomLocalPort, clearSerialOnConnect)
// above 2, and a networkMode above 3, have no state or list entry of their
// own. So that a read followed by a write loses nothing when the user leaves
// such a control alone:
//   - showFlag() reports the byte as grayed (state 2) with `unshowable` set.
//     Grayed counts as not checked for the panel rules, and a user's click
//     never produces it, so "still grayed at write time" means "untouched".
//     storeFlag(kGrayed, current) keeps the record's current byte when that
//     byte is above 2, and stores 2 otherwise.
//   - showNetworkMode() reports index -1 (no entry chosen) with `unshowable`
//     set. storeNetworkMode(-1, current) keeps the current byte when it is
//     above 3; with any other current byte, -1 is "nothing chosen", an error.
// `current` is the byte that the record holds at write time: the value of
// the last read, or of the last write, which itself kept it. The window
// needs no memory of its own for this; it only has to encode into the same
// records that the read filled (ConfigBuffers).
//
// Other lossy codings are deliberate and stay: closeOnCableLoss shows checked
// only for 1 and stores 1/2; serialNegotiation shows checked only for 1 and
// stores 0/1; destIsDomain shows "域名" only for 1 and stores the index.
#pragma once

#include "ansi_text.h"
#include "field_coding.h"
#include "module_config.h"
#include "result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

// --- Flags whose box state equals the byte: dhcp, portEnabled,
// randomLocalPort, clearSerialOnConnect.
struct FlagShown {
    int state = kUnchecked;  // 0, 1 or 2
    bool unshowable = false; // the byte was above 2 and shows as grayed
    bool operator==(const FlagShown&) const = default;
};
FlagShown showFlag(std::uint8_t byte);
// state 0/1/2 -> that byte; grayed over a current byte above 2 keeps it.
// Another state value is an error.
Result<std::uint8_t> storeFlag(int state, std::uint8_t current, std::string_view field);

// --- serialNegotiation: checked iff the byte is 1; stores 1 when checked, 0
// otherwise (grayed counts as not checked).
int showSerialNegotiation(std::uint8_t byte);
std::uint8_t storeSerialNegotiation(int state);

// --- closeOnCableLoss: checked iff the byte is 1; stores 1 when checked, 2
// otherwise.
int showCloseOnCableLoss(std::uint8_t byte);
std::uint8_t storeCloseOnCableLoss(int state);

// --- networkMode: list index equals the byte, 0..3.
inline constexpr int kNetworkModeCount = 4;
// The window's list items, as they read ("UDP SERVER " keeps its trailing
// blank, "TCP CLENT" its spelling); every other spelling of the modes is
// derived from or checked against this list.
inline constexpr std::array<std::string_view, kNetworkModeCount> kNetworkModeItems{
    "TCP SERVER", "TCP CLENT", "UDP SERVER ", "UDP CLIENT"};
// The modes' names on the command line and in files, in the same order.
inline constexpr std::array<std::string_view, kNetworkModeCount> kNetworkModeNames{
    "tcp-server", "tcp-client", "udp-server", "udp-client"};
struct ListShown {
    int index = -1;
    bool unshowable = false; // the byte has no entry; index is -1
    bool operator==(const ListShown&) const = default;
};
ListShown showNetworkMode(std::uint8_t byte);
// 0..3 -> that byte; -1 over a current byte above 3 keeps it; anything else
// (-1 otherwise, an index beyond the list) is an error.
Result<std::uint8_t> storeNetworkMode(int index, std::uint8_t current, std::string_view field);

// --- destIsDomain: item 1 ("域名") iff the byte is 1, else item 0 ("IP");
// stores the index, which must be 0 or 1.
int showDestIsDomain(std::uint8_t byte);
Result<std::uint8_t> storeDestIsDomain(int index, std::string_view field);

// --- Text fields (deviceName 21 bytes, dnsName 20 bytes).
// Shows the bytes up to the first zero byte (all of them when none is zero).
std::string showText(std::span<const std::uint8_t> field, const AnsiCodec& codec);
// Writes the text in ANSI from the field's first byte and clears the rest of
// the field with zero bytes, so no tail of a longer old name survives. An
// EMPTY text leaves the field as it was, and so does the text that
// showText() gives for the field (the user did not change it: its bytes,
// including any after the first zero byte or any the code page does not
// define, go back as they came). Errors: a text longer than the field
// in ANSI bytes, one the code page cannot represent, one holding a NUL
// character (it would cut the text short on the next read). On error the
// field is unchanged.
Status storeText(std::string_view text, std::span<std::uint8_t> field, const AnsiCodec& codec,
                 std::string_view fieldCaption);

// --- IPv4 fields (deviceIp, gateway, subnetMask, destIp).
// "192.168.001.005" for 192.168.1.5.
std::string showIpv4(const Ipv4& address);
// The text of a masked box ("000.000.000.000;_"), as QLineEdit::text() gives
// it (prompt characters dropped, dots kept) or with the prompts still in:
//   - no digit at all ("", "...", "___.___.___.___"): std::nullopt, the box
//     holds no address (storeForm refuses that for a shown box and keeps
//     the field for a hidden one);
//   - four groups split at ".", each only decimal digits and 0..255: the
//     address, first group first;
//   - anything else (a group empty, not a number, above 255, holding "_",
//     other than four groups) is an error.
Result<std::optional<Ipv4>> parseIpv4Box(std::string_view text, std::string_view field);

// --- Ports (localPort, destPort): unsigned 16-bit.
std::string showPort(std::uint16_t value);
// A whole decimal number (see decimal.h), rounded half to even, 0..65535.
Result<std::uint16_t> storePort(std::string_view text, std::string_view field);

// --- Packing values (rxPackLength, rxPackTimeout): signed 32-bit.
std::string showPackValue(std::int32_t value);
Result<std::int32_t> storePackValue(std::string_view text, std::string_view field);

// --- Serial boxes (baudRate, dataBits, stopBits, parity): a read shows
// nothing. A write takes the number that the text begins with (decimal.h:
// leading blanks skipped, 0 when none), rounded half to even; the baud rate
// within the signed 32-bit range, the other three 0..255.
Result<std::int32_t> storeBaudRate(std::string_view text, std::string_view field);
Result<std::uint8_t> storeSerialByte(std::string_view text, std::string_view field);

} // namespace quillon
