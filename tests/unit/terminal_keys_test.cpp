// The terminal key decoder: what each kind of terminal sends, whole, split at
// every point and byte by byte, and the Esc wait.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal/terminal_keys.h"
#include "case_name.h"
#include "key_printer.h"

namespace {

using platform::Key;
using platform::TerminalKeyDecoder;
namespace scan = platform::scan;

// Codes are those of the PC's character set that the decoder hands out, not Unicode: e acute is
// U+00E9, 233, yet the cases expect ch(130) for it, and Enter is ch(13).
Key ch(int c) { return Key::character(c); }
// The keys without a character, such as arrows and function keys, by scan code; the F keys up to
// F9 are written as offsets from scan::f1, so F3 is ext(scan::f1 + 2).
Key ext(int s) { return Key::extended(s); }

// A view of the bytes [from, to), not a copy: the string has to outlive the span. Needs from <= to
// <= s.size(), as the length is unsigned and would wrap around otherwise. The cast is there
// because std::string holds plain char, which may be signed, while the decoder takes unsigned
// bytes.
std::span<const unsigned char> bytesOf(const std::string& s, std::size_t from, std::size_t to)
{
    return {reinterpret_cast<const unsigned char*>(s.data()) + from, to - from};
}

// Feeds the chunks, then lets the Esc wait run out, as the driver does once
// the terminal falls silent.
std::vector<Key> decode(const std::string& input, const std::vector<std::size_t>& cuts)
{
    // A new decoder for each run, so a sequence left open by one way of cutting cannot leak into
    // the next.
    TerminalKeyDecoder decoder;
    std::vector<Key> keys;
    std::size_t from = 0;
    // Cuts are offsets in ascending order, each one the end of a chunk. For "\x1b[A" with cuts {1,
    // 2} the loop feeds the Esc and then the bracket, and the feed after the loop brings the A.
    for (const std::size_t cut : cuts) {
        decoder.feed(bytesOf(input, from, cut), keys);
        from = cut;
    }
    // The rest after the last cut; with no cuts from is still 0 and this is the whole input.
    decoder.feed(bytesOf(input, from, input.size()), keys);
    // Only once, after the last chunk: a timeout between chunks would close the open sequence, and
    // a split arrow would come out as separate characters. Here it turns a lone Esc into key 27
    // and drops a partial "\x1b[1;5".
    decoder.timeout(keys);
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_FALSE(decoder.pending());
    return keys;
}

struct Case {
    std::string name;
    // A std::string and not a C string, because an input may hold a NUL byte: the NUL case passes
    // its length, 3, explicitly.
    std::string input;
    std::vector<Key> keys;
};

// Some literals are split, as in "\x1b" "a", because a hex escape swallows every hex digit after
// it; "\x1b[A" needs no split, the bracket being no hex digit. Characters the PC's set lacks are
// expected as '?', such as the euro sign. A broken UTF-8 character falls back to Latin-1 byte by
// byte: in "\xe2\x82" "a" the first byte gives 131, the second is a C1 control and gives nothing,
// and the a stays a key.
const Case kCases[] = {
    // Characters.
    {"printable", "aZ 9~", {ch('a'), ch('Z'), ch(' '), ch('9'), ch('~')}},
    {"enter as CR or LF", "\r\n\r", {ch(13), ch(13), ch(13)}},
    {"backspace as BS or DEL", "\x08\x7f", {ch(8), ch(8)}},
    {"tab and control characters", "\t\x01\x03\x1a", {ch(9), ch(1), ch(3), ch(26)}},
    {"NUL gives nothing", std::string("a\0b", 3), {ch('a'), ch('b')}},
    // Esc, and Alt with a key, which terminals send as Esc and the key.
    {"lone Esc", "\x1b", {ch(27)}},
    {"two Escs", "\x1b\x1b", {ch(27), ch(27)}},
    {"Esc, then an arrow", "\x1b\x1b[A", {ch(27), ext(scan::up)}},
    {"Alt and letters", "\x1b" "a\x1bZ\x1bx", {ch('a'), ch('Z'), ch('x')}},
    {"Alt and digits and symbols", "\x1b" "1\x1b!\x1b-\x1b/\x1b;",
     {ch('1'), ch('!'), ch('-'), ch('/'), ch(';')}},
    {"Alt and Enter, Backspace, Tab, Space", "\x1b\r\x1b\n\x1b\x7f\x1b\t\x1b ",
     {ch(13), ch(13), ch(8), ch(9), ch(' ')}},
    {"Alt and Ctrl-C is Ctrl-C", "\x1b\x03", {ch(3)}},
    {"Alt and a character beyond ASCII is the character", "\x1b\xc3\xa9", {ch(130)}},
    // Cursor keys: xterm normal and application mode, with modifiers, rxvt.
    {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D",
     {ext(scan::up), ext(scan::down), ext(scan::right), ext(scan::left)}},
    {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD",
     {ext(scan::up), ext(scan::down), ext(scan::right), ext(scan::left)}},
    {"modified arrows", "\x1b[1;5A\x1b[1;2D\x1b[1;10C",
     {ext(scan::up), ext(scan::left), ext(scan::right)}},
    {"rxvt shifted and ctrl arrows", "\x1b[a\x1bOd", {ext(scan::up), ext(scan::left)}},
    {"home and end, CSI and SS3", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1;5H",
     {ext(scan::home), ext(scan::end), ext(scan::home), ext(scan::end), ext(scan::home)}},
    {"Shift-Tab", "\x1b[Z\x1b[1;2Z", {ext(scan::shiftTab), ext(scan::shiftTab)}},
    // Editing keys: VT220 and rxvt numbers.
    {"VT220 editing keys", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
     {ext(scan::home), ext(scan::insert), ext(scan::del), ext(scan::end), ext(scan::pageUp),
      ext(scan::pageDown)}},
    {"rxvt home and end", "\x1b[7~\x1b[8~", {ext(scan::home), ext(scan::end)}},
    {"modified editing keys", "\x1b[3;5~\x1b[5;2~", {ext(scan::del), ext(scan::pageUp)}},
    {"rxvt modified editing keys", "\x1b[2$\x1b[3^\x1b[5@",
     {ext(scan::insert), ext(scan::del), ext(scan::pageUp)}},
    // Function keys.
    {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS",
     {ext(scan::f1), ext(scan::f1 + 1), ext(scan::f1 + 2), ext(scan::f1 + 3)}},
    {"modified F1-F4", "\x1b[1;2P\x1b[1;5S", {ext(scan::f1), ext(scan::f1 + 3)}},
    {"VT220 F1-F12",
     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"
     "\x1b[23~\x1b[24~",
     {ext(scan::f1), ext(scan::f1 + 1), ext(scan::f1 + 2), ext(scan::f1 + 3), ext(scan::f1 + 4),
      ext(scan::f1 + 5), ext(scan::f1 + 6), ext(scan::f1 + 7), ext(scan::f1 + 8),
      ext(scan::f10), ext(scan::f11), ext(scan::f12)}},
    {"modified F12", "\x1b[24;5~", {ext(scan::f12)}},
    {"linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {ext(scan::f1), ext(scan::f1 + 1), ext(scan::f1 + 2), ext(scan::f1 + 3), ext(scan::f1 + 4)}},
    // The keypad: application mode types its characters; 5 without Num Lock.
    {"keypad Enter", "\x1bOM", {ch(13)}},
    {"keypad digits in application mode", "\x1bOp\x1bOq\x1bOu\x1bOy",
     {ch('0'), ch('1'), ch('5'), ch('9')}},
    {"keypad symbols in application mode", "\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOX",
     {ch('*'), ch('+'), ch(','), ch('-'), ch('.'), ch('/'), ch('=')}},
    {"keypad 5", "\x1b[E\x1bOE\x1b[1;5E", {ext(scan::center), ext(scan::center), ext(scan::center)}},
    // The linux console's keypad with Num Lock off, in both cursor key modes.
    {"linux console keypad", "\x1b[1~\x1b[A\x1b[5~\x1b[D\x1b[G\x1b[C\x1b[4~\x1b[B\x1b[6~\x1b[2~\x1b[3~",
     {ext(scan::home), ext(scan::up), ext(scan::pageUp), ext(scan::left), ext(scan::center),
      ext(scan::right), ext(scan::end), ext(scan::down), ext(scan::pageDown), ext(scan::insert),
      ext(scan::del)}},
    {"linux console keypad 5, application cursor keys", "\x1bOG", {ext(scan::center)}},
    {"linux console Pause is no key", "\x1b[Px\x1b[1;2P", {ch('x'), ext(scan::f1)}},
    // The kitty keyboard protocol.
    {"kitty characters", "\x1b[97u\x1b[97;2u\x1b[49:33;2u\x1b[233u\x1b[8364u",
     {ch('a'), ch('A'), ch('!'), ch(130), ch('?')}},
    {"kitty Ctrl-C and Alt", "\x1b[99;5u\x1b[97;3u\x1b[99;7u\x1b[91;5u", {ch(3), ch('a'), ch(3), ch(27)}},
    {"kitty Enter, Esc, Tab, Shift-Tab, Backspace",
     "\x1b[13u\x1b[27u\x1b[9u\x1b[9;2u\x1b[127u\x1b[13;3u",
     {ch(13), ch(27), ch(9), ext(scan::shiftTab), ch(8), ch(13)}},
    {"kitty keypad", "\x1b[57399u\x1b[57408u\x1b[57411u\x1b[57414u\x1b[57419u\x1b[57427u",
     {ch('0'), ch('9'), ch('*'), ch(13), ext(scan::up), ext(scan::center)}},
    {"kitty presses and repeats, no releases",
     "\x1b[97;1:1u\x1b[97;1:2u\x1b[97;1:3u\x1b[1;1:3A\x1b[3;1:3~\x1b[1;1:1A",
     {ch('a'), ch('a'), ext(scan::up)}},
    {"kitty keys a PC lacks are none", "\x1b[57441;2u\x1b[57376u\x1b[57428ux", {ch('x')}},
    {"kitty flags reply is no key", "\x1b[?1ux", {ch('x')}},
    // xterm's modifyOtherKeys.
    {"modifyOtherKeys", "\x1b[27;5;13~\x1b[27;5;99~\x1b[27;2;65~\x1b[27;3;97~",
     {ch(13), ch(3), ch('A'), ch('a')}},
    // Unknown sequences go whole, keys around them stay.
    {"unknown CSI", "a\x1b[99~b\x1b[2;3Ad", {ch('a'), ch('b'), ch('d')}},
    {"CSI with intermediates", "\x1b[2 q\x1b[1;2$yx", {ch('x')}},
    {"private CSI (device attributes reply)", "\x1b[?62;22c\x1b[>1;2;3cx", {ch('x')}},
    {"cursor position reply", "\x1b[24;80Rx", {ch('x')}},
    {"overlong CSI", "\x1b[" + std::string(200, '1') + "~x", {ch('x')}},
    {"unknown SS3", "\x1bOzx", {ch('x')}},
    {"unknown linux sequence", "\x1b[[Zx", {ch('x')}},
    // Mouse reports are no keys, whatever their bytes.
    {"X10 mouse report", "\x1b[M !!x\x1b[M\xff\x80\x1b" "y", {ch('x'), ch('y')}},
    {"SGR mouse report", "\x1b[<0;10;20Mx\x1b[<0;10;20m", {ch('x')}},
    // Strings terminals send in reply go whole, ended by ST or BEL.
    {"OSC reply ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07x", {ch('x')}},
    {"OSC reply ended by ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\x", {ch('x')}},
    {"DCS reply", "\x1bP1$r0m\x1b\\x", {ch('x')}},
    {"kitty graphics reply (APC)", "\x1b_Gi=1;OK\x1b\\x", {ch('x')}},
    {"unterminated string", "\x1b]11;rgb:00", {}},
    {"Esc inside a string starts a sequence", "\x1b]junk\x1b[Ax", {ext(scan::up), ch('x')}},
    // A sequence cut short by a character.
    {"CSI cut by a character", "\x1b[1\rx", {ch(13), ch('x')}},
    {"partial CSI at the end", "\x1b[1;5", {}},
    // Text beyond ASCII: one key each, by the PC's character set.
    {"UTF-8 of 2, 3 and 4 bytes", "a\xc3\xa9" "b\xe2\x82\xac" "c\xf0\x9f\x98\x80" "d",
     {ch('a'), ch(130), ch('b'), ch('?'), ch('c'), ch('?'), ch('d')}},
    {"Latin-1 characters", "\xe9t\xe9", {ch(130), ch('t'), ch(130)}},
    {"bytes no UTF-8 holds are Latin-1, C1 controls nothing", "a\x80\xbf\xc0\xff" "b",
     {ch('a'), ch(168), ch('?'), ch(152), ch('b')}},
    {"broken UTF-8 character", "\xe2\x82" "a\xc3" "\x1b[A", {ch(131), ch('a'), ch('?'), ext(scan::up)}},
    {"overlong UTF-8 is no Enter", "\xe0\x80\x8d", {ch(133)}},
    {"partial UTF-8 at the end", "a\xf0\x9f", {ch('a'), ch('?')}},
};

// Alt and a key that starts a sequence: that key, whether the Esc wait runs
// out after it or a character follows, which stays a key of its own.
std::vector<Case> allCases()
{
    std::vector<Case> cases(std::begin(kCases), std::end(kCases));
    // The bytes that, after Esc, open CSI, SS3, DCS, OSC, APC, PM and SOS. Alt with one of these
    // keys sends the very same two bytes, so only what follows, or silence, tells the two apart.
    const struct {
        const char* name;
        char introducer;
    } introducers[] = {{"bracket", '['}, {"O", 'O'}, {"P", 'P'}, {"close bracket", ']'},
                       {"underscore", '_'}, {"caret", '^'}, {"X", 'X'}};
    for (const auto& i : introducers) {
        // The std::string is needed: adding a char to a bare literal would move the pointer
        // instead of appending.
        const std::string alt = std::string("\x1b") + i.introducer;
        // Nothing follows, so the key comes only from the timeout at the end of decode().
        cases.push_back({std::string("Alt and ") + i.name, alt, {ch(i.introducer)}});
        // A control character straight after the introducer shows that no sequence was meant, so
        // both are keys. Once a parameter has been read the sequence is dropped instead:
        // "\x1b[1\rx" in the table gives just Enter and x.
        cases.push_back({std::string("Alt and ") + i.name + ", then Enter", alt + "\r", {ch(i.introducer), ch(13)}});
        // The second Esc closes the first pair and opens its own, so no key 27 may appear between
        // the two.
        cases.push_back({std::string("Alt and ") + i.name + ", then Alt and a", alt + "\x1b" "a",
                         {ch(i.introducer), ch('a')}});
        // DEL becomes 8, and the two bytes of the e acute after it must still join into one
        // character, 130.
        cases.push_back({std::string("Alt and ") + i.name + ", then Backspace and e acute", alt + "\x7f\xc3\xa9",
                         {ch(i.introducer), ch(8), ch(130)}});
    }
    // These bytes are also the start of the Linux console's F1 to F5, "\x1b[[A" being F1. With no
    // letter after them, both brackets are characters.
    cases.push_back({"Alt and bracket, then bracket", "\x1b[[", {ch('['), ch('[')}});
    return cases;
}


// GoogleTest finds this by the argument's type and prints the name in place of the case's raw
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TerminalKeys : public ::testing::TestWithParam<Case> {};

// An input of three bytes is decoded four times: whole, cut at 1, cut at 2, and cut at both.
// Terminal input can arrive in pieces of any size, so the keys must not depend on where a read
// ends.
TEST_P(TerminalKeys, WholeSplitAndByteByByteGiveTheSameKeys)
{
    const Case& c = GetParam();
    const std::vector<Key>& expected = c.keys;
    EXPECT_EQ(decode(c.input, {}), expected) << "whole";
    // From 1 to size - 1: a cut at either end would only add an empty chunk to the whole run.
    // One-byte inputs skip the loop.
    for (std::size_t cut = 1; cut < c.input.size(); ++cut)
        EXPECT_EQ(decode(c.input, {cut}), expected) << "split at " << cut;
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < c.input.size(); ++cut)
        everyByte.push_back(cut);
    EXPECT_EQ(decode(c.input, everyByte), expected) << "byte by byte";
}

// Guards the range of the codes, independently of the expected lists. Decoding the input whole is
// enough, as the test above compares the split runs with the same keys.
TEST_P(TerminalKeys, EveryKeyIsACharacterOrAKnownScanCode)
{
    // A scan code that the decoder newly gives in some case must be added here, or this test fails
    // for that case.
    const std::vector<int> known = {scan::f1,     scan::f1 + 1, scan::f1 + 2, scan::f1 + 3,
                                    scan::f1 + 4, scan::f1 + 5, scan::f1 + 6, scan::f1 + 7,
                                    scan::f1 + 8, scan::f10,    scan::home,   scan::up,
                                    scan::pageUp, scan::left,   scan::right,  scan::end,
                                    scan::down,   scan::pageDown, scan::insert, scan::del,
                                    scan::f11,    scan::f12,    scan::shiftTab, scan::center};
    for (const Key& k : decode(GetParam().input, {})) {
        if (k.kind == Key::Kind::character) {
            // Zero is excluded: a NUL byte gives no key at all.
            EXPECT_GE(k.code, 1);
            EXPECT_LE(k.code, 255);
        } else {
            // Fatal, so that a key of some other kind is not looked up as if its code were a scan
            // code.
            ASSERT_EQ(k.kind, Key::Kind::extended);
            EXPECT_NE(std::find(known.begin(), known.end(), k.code), known.end()) << k.code;
        }
    }
}

// Test names may hold only letters, digits and underscores and must be unique within the suite, so
// two cases whose names come out alike from caseName() cannot both be registered.
INSTANTIATE_TEST_SUITE_P(Sequences, TerminalKeys, ::testing::ValuesIn(allCases()),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

// The Esc wait: what is pending, and what the end of the wait makes of it.
TEST(TerminalKeyWait, PendingOnlyWhileASequenceIsOpen)
{
    // One decoder serves all the partial inputs below, so each also checks that the timeout before
    // it left nothing behind.
    TerminalKeyDecoder decoder;
    std::vector<Key> keys;
    EXPECT_FALSE(decoder.pending());
    // A plain character is complete at once and must not start a wait.
    decoder.feed(bytesOf("a", 0, 1), keys);
    EXPECT_FALSE(decoder.pending());
    // One input for each way to be left open: Esc, CSI without and with a parameter, SS3, a
    // string, and a UTF-8 lead byte. "\x1b[1;" and "\x1b]x" have gone beyond what Alt and a key
    // would send, so their timeouts add no key.
    for (const std::string partial : {"\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\x1b]x", "\xc3"}) {
        decoder.feed(bytesOf(partial, 0, partial.size()), keys);
        EXPECT_TRUE(decoder.pending()) << ::testing::PrintToString(keys);
        decoder.timeout(keys);
        EXPECT_FALSE(decoder.pending());
    }
    // The lone Esc, Alt+[, Alt+O and the Latin-1 byte became keys.
    EXPECT_EQ(keys, (std::vector<Key>{ch('a'), ch(27), ch('['), ch('O'), ch('?')}));
}

TEST(TerminalKeyWait, AWaitThatRunsOutSplitsEscFromWhatFollows)
{
    TerminalKeyDecoder decoder;
    std::vector<Key> keys;
    decoder.feed(bytesOf("\x1b", 0, 1), keys);
    // Without this timeout the same three bytes would be one up arrow, as in the "CSI arrows"
    // case.
    decoder.timeout(keys);
    decoder.feed(bytesOf("[A", 0, 2), keys);
    EXPECT_EQ(keys, (std::vector<Key>{ch(27), ch('['), ch('A')}));
    // Alt+[ alone, then a letter typed later: no arrow.
    keys.clear();
    decoder.feed(bytesOf("\x1b[", 0, 2), keys);
    // Gives the '[' and forgets the Esc; otherwise the A would complete an arrow.
    decoder.timeout(keys);
    decoder.feed(bytesOf("A", 0, 1), keys);
    EXPECT_EQ(keys, (std::vector<Key>{ch('['), ch('A')}));
}

// decode() relies on this, as it calls timeout() after complete inputs too.
TEST(TerminalKeyWait, TimeoutWithNothingPendingGivesNothing)
{
    TerminalKeyDecoder decoder;
    std::vector<Key> keys;
    decoder.timeout(keys);
    EXPECT_TRUE(keys.empty());
}

}  // namespace
