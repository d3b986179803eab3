#include "platform/terminal/terminal_keys.h"

#include <algorithm>
#include <optional>

#include "platform/keys.h"

namespace platform {

namespace {

constexpr unsigned char kEsc = 27;

// The VT220 and rxvt key numbers of "Esc [ n ~" and their scan codes.
std::optional<int> keyFromNumber(int n)
{
    switch (n) {
    case 1: case 7: return scan::home;
    case 2: return scan::insert;
    case 3: return scan::del;
    case 4: case 8: return scan::end;
    case 5: return scan::pageUp;
    case 6: return scan::pageDown;
    case 11: case 12: case 13: case 14: case 15: return scan::f1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return scan::f1 + 5 + (n - 17);
    case 23: return scan::f11;
    case 24: return scan::f12;
    default: return std::nullopt;
    }
}

// The keys whose sequences end in a letter: "Esc [ A", "Esc O A", "Esc [ 1 ; 5 A",
// and rxvt's shifted arrows "Esc [ a".
std::optional<int> keyFromLetter(unsigned char c)
{
    switch (c) {
    case 'A': case 'a': return scan::up;
    case 'B': case 'b': return scan::down;
    case 'C': case 'c': return scan::right;
    case 'D': case 'd': return scan::left;
    case 'H': return scan::home;
    case 'F': return scan::end;
    case 'P': case 'Q': case 'R': case 'S': return scan::f1 + (c - 'P');
    default: return std::nullopt;
    }
}

// "n;m;..." as numbers, an empty field as 0; nullopt for anything else
// (private markers such as "?", sub-parameters).
std::optional<std::vector<int>> numbers(const std::string& parameters)
{
    std::vector<int> values{0};
    for (const char c : parameters) {
        if (c == ';')
            values.push_back(0);
        else if (c >= '0' && c <= '9')
            values.back() = std::min(values.back() * 10 + (c - '0'), 9999);
        else
            return std::nullopt;
    }
    return values;
}

// A letter-final sequence is a key with no parameters, or with "1;modifiers".
bool plainOrModified(const std::string& parameters)
{
    if (parameters.empty())
        return true;
    const auto values = numbers(parameters);
    return values && values->size() <= 2 && (*values)[0] == 1;
}

// The key a complete "Esc [ parameters final" stands for, if any.
std::optional<int> keyFromCsi(const std::string& parameters, unsigned char final)
{
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        const auto values = numbers(parameters);
        return values ? keyFromNumber((*values)[0]) : std::nullopt;
    }
    return plainOrModified(parameters) ? keyFromLetter(final) : std::nullopt;
}

bool isDigits(const std::string& s)
{
    if (s.empty())
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

void TerminalKeyDecoder::feed(std::span<const unsigned char> bytes, std::vector<Key>& out)
{
    for (const unsigned char c : bytes)
        byte(c, out);
}

void TerminalKeyDecoder::feed(std::span<const unsigned char> bytes, std::vector<Key>& out,
                              std::vector<std::string>& replies)
{
    replies_ = &replies;
    feed(bytes, out);
    replies_ = nullptr;
}

void TerminalKeyDecoder::timeout(std::vector<Key>& out)
{
    if (state_ == State::escape)
        out.push_back(Key::character(kEsc));
    state_ = State::ground;
}

bool TerminalKeyDecoder::pending() const
{
    return state_ != State::ground;
}

void TerminalKeyDecoder::startSequence(State state)
{
    state_ = state;
    parameters_.clear();
    intermediates_ = false;
    overlong_ = false;
}

void TerminalKeyDecoder::byte(unsigned char c, std::vector<Key>& out)
{
    switch (state_) {
    case State::ground:
        ground(c, out);
        return;
    case State::escape:
        escape(c, out);
        return;
    case State::csi:
        csi(c, out);
        return;
    case State::linuxFunction:
        state_ = State::ground;
        if (c >= 'A' && c <= 'E')
            out.push_back(Key::extended(scan::f1 + (c - 'A')));
        else if (c < 0x40 || c > 0x7e)
            ground(c, out);  // not a final byte: the sequence was cut short
        return;
    case State::ss3:
        ss3(c, out);
        return;
    case State::string:
        if (c == 7)
            finishString();  // BEL ends an OSC string
        else if (c == kEsc)
            state_ = State::stringEscape;
        else if (string_.size() < kMaxReply)
            string_ += static_cast<char>(c);
        else
            overlong_ = true;
        return;
    case State::stringEscape:
        if (c == '\\') {
            finishString();  // ST
            return;
        }
        startSequence(State::escape);
        escape(c, out);
        return;
    case State::utf8:
        if (c >= 0x80 && c <= 0xbf) {
            if (--utf8Remaining_ == 0)
                state_ = State::ground;
            return;
        }
        state_ = State::ground;  // a broken character: drop what came of it
        ground(c, out);
        return;
    }
}

void TerminalKeyDecoder::ground(unsigned char c, std::vector<Key>& out)
{
    if (c == kEsc) {
        startSequence(State::escape);
    } else if (c == '\r' || c == '\n') {
        out.push_back(Key::character(13));
    } else if (c == 127 || c == 8) {
        out.push_back(Key::character(8));
    } else if (c >= 1 && c < 127) {
        out.push_back(Key::character(c));
    } else if (c >= 0xc2 && c <= 0xf4) {
        state_ = State::utf8;
        utf8Remaining_ = c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
    }
    // NUL, stray continuation bytes and bytes no UTF-8 text holds: nothing.
}

void TerminalKeyDecoder::escape(unsigned char c, std::vector<Key>& out)
{
    switch (c) {
    case '[':
        startSequence(State::csi);
        return;
    case 'O':
        startSequence(State::ss3);
        return;
    case 'P': case ']': case '_': case '^': case 'X':
        startSequence(State::string);
        string_.assign(1, static_cast<char>(c));
        return;
    case kEsc:
        out.push_back(Key::character(kEsc));  // the first Esc stood alone
        startSequence(State::escape);
        return;
    default:
        // Esc, then a key that starts no sequence (Alt and a key): both.
        out.push_back(Key::character(kEsc));
        state_ = State::ground;
        ground(c, out);
        return;
    }
}

void TerminalKeyDecoder::csi(unsigned char c, std::vector<Key>& out)
{
    const bool nothingYet = parameters_.empty() && !overlong_ && !intermediates_;
    if (c == '[' && nothingYet) {
        state_ = State::linuxFunction;
    } else if (c >= 0x30 && c <= 0x3f) {
        if (parameters_.size() < kMaxReply)
            parameters_ += static_cast<char>(c);
        else
            overlong_ = true;
    } else if (c == '$' && !intermediates_ && parameters_.size() <= kMaxParameters &&
               isDigits(parameters_)) {
        finishCsi(c, out);  // rxvt's shifted "Esc [ 2 $"
    } else if (c >= 0x20 && c <= 0x2f) {
        intermediates_ = true;
    } else if (c >= 0x40 && c <= 0x7e) {
        finishCsi(c, out);
    } else if (c == kEsc) {
        startSequence(State::escape);
    } else {
        state_ = State::ground;  // not part of a sequence: it was cut short
        ground(c, out);
    }
}

void TerminalKeyDecoder::finishCsi(unsigned char final, std::vector<Key>& out)
{
    state_ = State::ground;
    if (intermediates_ || overlong_)
        return;
    const std::optional<int> key =
        parameters_.size() <= kMaxParameters ? keyFromCsi(parameters_, final) : std::nullopt;
    if (key)
        out.push_back(Key::extended(*key));
    else if (replies_ != nullptr)
        replies_->push_back("[" + parameters_ + static_cast<char>(final));
}

void TerminalKeyDecoder::finishString()
{
    state_ = State::ground;
    if (replies_ != nullptr && !overlong_)
        replies_->push_back(string_);
}

void TerminalKeyDecoder::ss3(unsigned char c, std::vector<Key>& out)
{
    if (c >= 0x30 && c <= 0x3f) {
        if (parameters_.size() < kMaxParameters)
            parameters_ += static_cast<char>(c);
        else
            overlong_ = true;
        return;
    }
    if (c >= 0x40 && c <= 0x7e) {
        state_ = State::ground;
        if (overlong_)
            return;
        if (c == 'M') {
            out.push_back(Key::character(13));  // the keypad's Enter
        } else if (const auto key = keyFromLetter(c)) {
            out.push_back(Key::extended(*key));
        }
        return;
    }
    if (c == kEsc) {
        startSequence(State::escape);
        return;
    }
    state_ = State::ground;
    ground(c, out);
}

}  // namespace platform
