// The IPv4 box's editing rules (masked_address.h): what a key, a paste or a
// deletion does to the box's fifteen positions.
#include "masked_address.h"

#include "interaction.h"

#include <algorithm>

namespace quillon::form {

namespace {

constexpr char16_t kDot = u'.';

bool isDot(int position) {
    return position == 3 || position == 7 || position == 11;
}

// A position of a group takes a digit, or the prompt (which leaves it open).
bool fits(char16_t c) {
    return isAddressDigit(c) || c == MaskedAddress::kPrompt;
}

} // namespace

bool isAddressDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'\uff10' && c <= u'\uff19') ||
           (c >= u'\u0660' && c <= u'\u0669') || (c >= u'\u06f0' && c <= u'\u06f9');
}

MaskedAddress::MaskedAddress() : display_(u"___.___.___.___") {}

std::u16string MaskedAddress::text() const {
    std::u16string text;
    for (char16_t c : display_) {
        if (c != kPrompt) {
            text += c;
        }
    }
    return text;
}

int MaskedAddress::nextBlank(int position) const {
    while (position < kLength && isDot(position)) {
        ++position;
    }
    return position;
}

int MaskedAddress::previousBlank(int position) const {
    while (position > 0 && isDot(position)) {
        --position;
    }
    return position;
}

// The characters that laying `text` onto the mask from `position` gives, up
// to where the text runs out: digits go to the next group position; a dot
// closes the group, leaving its unfilled positions as they were (or open
// when `clear`); other characters are dropped.
std::u16string MaskedAddress::fitted(int position, std::u16string_view text, bool clear) const {
    std::u16string out;
    std::size_t next = 0;
    int at = position;
    auto filler = [&](int i) -> char16_t {
        if (isDot(i)) {
            return kDot;
        }
        return clear ? kPrompt : display_[static_cast<std::size_t>(i)];
    };
    while (at < kLength && next < text.size()) {
        const char16_t c = text[next];
        if (isDot(at)) {
            out += kDot;
            if (c == kDot) {
                ++next;
            }
            ++at;
            continue;
        }
        if (fits(c)) {
            out += c;
            ++at;
        } else if (c == kDot) {
            // To the next dot, unless this single dot was typed right after
            // one (which would skip a whole group).
            int dot = at;
            while (dot < kLength && !isDot(dot)) {
                ++dot;
            }
            if (dot < kLength && (text.size() != 1 || at == 0 || !isDot(at - 1))) {
                for (int i = at; i <= dot; ++i) {
                    out += filler(i);
                }
                at = dot + 1;
            }
        }
        ++next;
    }
    return out;
}

void MaskedAddress::setText(std::u16string_view text) {
    std::u16string laid = fitted(0, text, true);
    for (int i = static_cast<int>(laid.size()); i < kLength; ++i) {
        laid += isDot(i) ? kDot : kPrompt;
    }
    display_ = laid;
    cursor_ = kLength;
}

void MaskedAddress::clearRange(int from, int to) {
    for (int i = from; i < to; ++i) {
        display_[static_cast<std::size_t>(i)] = isDot(i) ? kDot : kPrompt;
    }
}

bool MaskedAddress::clearSelection(int from, int to) {
    from = std::clamp(from, 0, kLength);
    to = std::clamp(to, 0, kLength);
    if (from > to) {
        std::swap(from, to);
    }
    clearRange(from, to);
    cursor_ = from;
    return from != to;
}

bool MaskedAddress::type(std::u16string_view typed, int from, int to) {
    const std::u16string before = display_;
    clearSelection(from, to);
    const std::u16string laid = fitted(cursor_, typed, false);
    display_.replace(static_cast<std::size_t>(cursor_), laid.size(), laid);
    cursor_ = nextBlank(cursor_ + static_cast<int>(laid.size()));
    return display_ != before;
}

bool MaskedAddress::paste(std::u16string_view pasted, int from, int to) {
    const std::u16string before = display_;
    const std::u16string_view trimmed = trimmedPaste(pasted);
    switch (addressPasteKind(trimmed)) {
    case AddressPaste::Address:
        setText(trimmed);
        break;
    case AddressPaste::Digits:
        type(trimmed, from, to);
        break;
    case AddressPaste::Refused:
        break;
    }
    return display_ != before;
}

bool MaskedAddress::backspace(int from, int to) {
    const std::u16string before = display_;
    if (!clearSelection(from, to) && cursor_ > 0) {
        cursor_ = previousBlank(cursor_ - 1);
        clearRange(cursor_, cursor_ + 1);
    }
    return display_ != before;
}

bool MaskedAddress::del(int from, int to) {
    const std::u16string before = display_;
    if (!clearSelection(from, to) && cursor_ < kLength) {
        clearRange(cursor_, cursor_ + 1);
    }
    return display_ != before;
}

void MaskedAddress::moveCursor(int position, bool forward) {
    position = std::clamp(position, 0, kLength);
    cursor_ = forward ? nextBlank(position) : previousBlank(position);
}

} // namespace quillon::form
