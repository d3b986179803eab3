#include "platform/terminal/terminal_keys.h"

#include <algorithm>
#include <optional>

#include "platform/keys.h"
#include "platform/utf8.h"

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
    case 'E': case 'G': return scan::center;  // 'G': the linux console's keypad 5
    case 'H': return scan::home;
    case 'F': return scan::end;
    case 'P': case 'Q': case 'R': case 'S': return scan::f1 + (c - 'P');
    case 'Z': return scan::shiftTab;
    default: return std::nullopt;
    }
}

// The keypad in application mode, "Esc O p" ... : the characters its keys type.
std::optional<Key> keypadKey(unsigned char c)
{
    if (c >= 'p' && c <= 'y')
        return Key::character('0' + (c - 'p'));
    switch (c) {
    case 'M': return Key::character(13);  // Enter
    case 'X': return Key::character('=');
    case 'j': return Key::character('*');
    case 'k': return Key::character('+');
    case 'l': return Key::character(',');
    case 'm': return Key::character('-');
    case 'n': return Key::character('.');
    case 'o': return Key::character('/');
    default: return std::nullopt;
    }
}

// The parameters "n:n;n;..." as fields of numbers, an empty one as 0; nullopt
// for anything else (private markers such as "?").
using Fields = std::vector<std::vector<int>>;

std::optional<Fields> fields(const std::string& parameters)
{
    Fields values{{0}};
    for (const char c : parameters) {
        if (c == ';')
            values.push_back({0});
        else if (c == ':')
            values.back().push_back(0);
        else if (c >= '0' && c <= '9')
            values.back().back() = std::min(values.back().back() * 10 + (c - '0'), 9999999);
        else
            return std::nullopt;
    }
    return values;
}

// Field i, sub-field j, or the default where it is not there.
int field(const Fields& f, std::size_t i, std::size_t j, int fallback)
{
    return i < f.size() && j < f[i].size() && f[i][j] != 0 ? f[i][j] : fallback;
}

// A key event's type after its modifiers ("1;5:3"): 3 is a release.
bool isRelease(const Fields& f)
{
    return field(f, 1, 1, 1) == 3;
}

// The control character Ctrl and the key of character c type, 0 for none.
int controlCharacter(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c - 'a' + 1);
    if (c >= 'A' && c <= 'Z')
        return static_cast<int>(c - 'A' + 1);
    switch (c) {
    case '[': return 27;
    case '\\': return 28;
    case ']': return 29;
    default: return 0;
    }
}

// Modifier bits of the kitty and xterm encodings: the parameter less one.
// Alt (2) is ignored, as the other drivers ignore it.
constexpr int kShift = 1, kCtrl = 4;

// The kitty protocol's keys beyond Unicode's characters (its private use
// codes): the keypad; nullopt for keys a PC keyboard has no code for (F13 and
// up, media keys, the modifier and lock keys pressed alone).
std::optional<Key> kittyFunctionalKey(int code)
{
    constexpr char kKeypadCharacters[] = "0123456789./*-+\r=,";
    constexpr int kKeypadMoves[] = {scan::left,   scan::right,  scan::up,   scan::down,
                                    scan::pageUp, scan::pageDown, scan::home, scan::end,
                                    scan::insert, scan::del,    scan::center};
    constexpr int kKeypadFirst = 57399, kKeypadMovesFirst = 57417;
    if (code >= kKeypadFirst && code < kKeypadMovesFirst)
        return Key::character(kKeypadCharacters[code - kKeypadFirst]);
    if (code >= kKeypadMovesFirst && code < kKeypadMovesFirst + static_cast<int>(std::size(kKeypadMoves)))
        return Key::extended(kKeypadMoves[code - kKeypadMovesFirst]);
    return std::nullopt;
}

// The key a character code names with the given modifiers, in the kitty
// protocol or xterm's modifyOtherKeys; shifted is the character Shift makes
// of it where the terminal says (0 where not).
std::optional<Key> keyFromCode(int code, int modifierParameter, char32_t shifted)
{
    const int modifiers = std::max(modifierParameter - 1, 0);
    const bool shift = modifiers & kShift, ctrl = modifiers & kCtrl;
    if (code >= 0xe000 && code <= 0xf8ff)
        return kittyFunctionalKey(code);
    if (code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ||
        (code >= 0x80 && code < 0xa0))
        return std::nullopt;
    switch (code) {
    case 8: case 127: return Key::character(8);  // Backspace
    case 9: return shift ? Key::extended(scan::shiftTab) : Key::character(9);
    default: break;
    }
    char32_t c = static_cast<char32_t>(code);
    if (ctrl && controlCharacter(c) != 0)
        return Key::character(controlCharacter(c));
    if (shift && shifted != 0)
        c = shifted;
    else if (shift && c >= 'a' && c <= 'z')
        c = c - 'a' + 'A';
    return Key::character(pcCharacterCode(c));
}

// What a complete CSI sequence means for the keys: whether it is a key event
// at all (as opposed to a reply), and the key, if it makes one.
struct CsiMeaning {
    bool keyEvent = false;
    std::optional<Key> key;
};

CsiMeaning keyFromCsi(const std::string& parameters, unsigned char final)
{
    const auto f = fields(parameters);
    if (!f)
        return {};
    // "Esc [ code ; modifiers u" (kitty), "Esc [ 27 ; modifiers ; code ~" (xterm).
    if (final == 'u') {
        const int shifted = field(*f, 0, 1, 0);
        return {true, isRelease(*f) ? std::nullopt
                                    : keyFromCode(field(*f, 0, 0, 0), field(*f, 1, 0, 1),
                                                  static_cast<char32_t>(shifted))};
    }
    if (final == 'P' && parameters.empty())
        return {true, std::nullopt};  // the linux console's Pause, which a PC does not deliver
    if (final == '~' && field(*f, 0, 0, 0) == 27 && f->size() >= 3)
        return {true, keyFromCode(field(*f, 2, 0, 0), field(*f, 1, 0, 1), 0)};
    std::optional<int> scanCode;
    if (final == '~' || final == '$' || final == '^' || final == '@')
        scanCode = keyFromNumber(field(*f, 0, 0, 0));
    else if (parameters.empty() || (f->size() <= 2 && (*f)[0][0] == 1))  // "1;modifiers"
        scanCode = keyFromLetter(final);
    if (!scanCode)
        return {};
    if (isRelease(*f))
        return {true, std::nullopt};
    return {true, Key::extended(*scanCode)};
}

// A byte no sequence holds right after its introducer: a control character,
// DEL or a byte of a character beyond ASCII. After Esc and an introducer it
// means the two were Alt and a key, and the byte is a key of its own.
bool endsAnIntroducer(unsigned char c)
{
    return c < 0x20 || c >= 0x7f;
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

// Alt and the key that types c: the key as without Alt, as the other drivers
// give it (Alt and "a" is "a").
Key altKey(char32_t c)
{
    if (c == 127)
        return Key::character(8);
    if (c == '\n')
        return Key::character(13);
    return Key::character(pcCharacterCode(c));
}

// Whether c may follow the first byte of a UTF-8 character of the given lead.
bool continues(unsigned char lead, unsigned char c, bool second)
{
    if (c < 0x80 || c > 0xbf)
        return false;
    if (!second)
        return true;
    // No overlong forms, surrogates or codes beyond U+10FFFF.
    switch (lead) {
    case 0xe0: return c >= 0xa0;
    case 0xed: return c <= 0x9f;
    case 0xf0: return c >= 0x90;
    case 0xf4: return c <= 0x8f;
    default: return true;
    }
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
    const bool nothingYet = parameters_.empty() && !overlong_ && !intermediates_;
    switch (state_) {
    case State::escape:
        out.push_back(Key::character(kEsc));
        break;
    case State::csi:
        if (nothingYet)
            out.push_back(altKey('['));
        break;
    case State::linuxFunction:
        out.push_back(altKey('['));
        out.push_back(Key::character('['));
        break;
    case State::ss3:
        if (nothingYet)
            out.push_back(altKey('O'));
        break;
    case State::string:
        if (string_.size() == 1)
            out.push_back(altKey(static_cast<unsigned char>(string_[0])));
        break;
    case State::utf8:
        flushLatin1(out);
        break;
    default:
        break;
    }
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
        string(c, out);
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
        utf8(c, out);
        return;
    case State::mouse:
        if (--mouseBytesLeft_ == 0)
            state_ = State::ground;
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
        utf8_.assign(1, static_cast<char>(c));
        utf8Length_ = c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    } else if (c >= 0xa0) {
        out.push_back(Key::character(pcCharacterCode(c)));  // a Latin-1 character
    }
    // NUL and the C1 controls 0x80 ... 0x9f: nothing.
}

void TerminalKeyDecoder::utf8(unsigned char c, std::vector<Key>& out)
{
    const auto lead = static_cast<unsigned char>(utf8_[0]);
    if (!continues(lead, c, utf8_.size() == 1)) {
        flushLatin1(out);  // no UTF-8 character: Latin-1 text
        state_ = State::ground;
        ground(c, out);
        return;
    }
    utf8_ += static_cast<char>(c);
    if (utf8_.size() == utf8Length_) {
        state_ = State::ground;
        char32_t character = 0;
        decodeUtf8(utf8_, character);  // complete and well-formed: continues() checked each byte
        out.push_back(Key::character(pcCharacterCode(character)));
    }
}

void TerminalKeyDecoder::flushLatin1(std::vector<Key>& out)
{
    for (const char b : utf8_)
        if (static_cast<unsigned char>(b) >= 0xa0)
            out.push_back(Key::character(pcCharacterCode(static_cast<unsigned char>(b))));
    utf8_.clear();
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
        break;
    }
    state_ = State::ground;
    if (c == 0) {
        out.push_back(Key::character(kEsc));
    } else if (c >= 0x80) {
        ground(c, out);  // Alt and a character beyond ASCII: the character
    } else {
        out.push_back(altKey(c));
    }
}

void TerminalKeyDecoder::altThen(char c, unsigned char next, std::vector<Key>& out)
{
    out.push_back(altKey(static_cast<unsigned char>(c)));
    state_ = State::ground;
    ground(next, out);
}

void TerminalKeyDecoder::csi(unsigned char c, std::vector<Key>& out)
{
    const bool nothingYet = parameters_.empty() && !overlong_ && !intermediates_;
    if (nothingYet && endsAnIntroducer(c)) {
        altThen('[', c, out);  // Alt+[, then Enter, Esc, ...: no sequence
    } else if (c == '[' && nothingYet) {
        state_ = State::linuxFunction;
    } else if (c == 'M' && nothingYet) {
        state_ = State::mouse;  // X10 mouse report: three bytes follow
        mouseBytesLeft_ = 3;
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
    const CsiMeaning meaning =
        parameters_.size() <= kMaxParameters ? keyFromCsi(parameters_, final) : CsiMeaning{};
    if (meaning.key)
        out.push_back(*meaning.key);
    else if (!meaning.keyEvent && replies_ != nullptr)
        replies_->push_back("[" + parameters_ + static_cast<char>(final));
}

void TerminalKeyDecoder::string(unsigned char c, std::vector<Key>& out)
{
    if (string_.size() == 1 && !overlong_ && endsAnIntroducer(c)) {
        altThen(string_[0], c, out);  // Alt and the introducer, then Enter, ...
    } else if (c == 7) {
        finishString();  // BEL ends an OSC string
    } else if (c == kEsc) {
        state_ = State::stringEscape;
    } else if (string_.size() < kMaxReply) {
        string_ += static_cast<char>(c);
    } else {
        overlong_ = true;
    }
}

void TerminalKeyDecoder::finishString()
{
    state_ = State::ground;
    if (replies_ != nullptr && !overlong_)
        replies_->push_back(string_);
}

void TerminalKeyDecoder::ss3(unsigned char c, std::vector<Key>& out)
{
    const bool nothingYet = parameters_.empty() && !overlong_;
    if (nothingYet && endsAnIntroducer(c)) {
        altThen('O', c, out);  // Alt+O, then Enter, Esc, ...: no sequence
        return;
    }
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
        if (const auto key = keypadKey(c))
            out.push_back(*key);
        else if (const auto scanCode = keyFromLetter(c))
            out.push_back(Key::extended(*scanCode));
        return;
    }
    state_ = State::ground;
    ground(c, out);
}

}  // namespace platform
