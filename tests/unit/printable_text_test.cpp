// Outside text made safe to print: printable characters stay, whatever a
// terminal could act on becomes '?'.

#include "platform/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableText, KeepsPrintableCharactersAndReplacesWhatATerminalWouldActOn)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"out/frames-2", "out/frames-2"},
        {"\xc3\xa9t\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x98\x80",  // UTF-8 letters and an emoji stay
         "\xc3\xa9t\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x98\x80"},
        {"a\x1b]0;title\x07z", "a?]0;title?z"},                  // an escape sequence and a bell
        {std::string("nul\0tab\tcr\rnl\ndel\x7f", 18), "nul?tab?cr?nl?del?"},
        {"\xc2\x9b" "2J", "?2J"},                                    // C1 CSI in UTF-8: one character
        {"\xc2\x85\xc2\xa0\xc2\x9f", "?\xc2\xa0?"},               // NEL and APC go, no-break space stays
        {"\x9b" "2J\x90q", "?2J?q"},                                 // raw C1 bytes
        {"\xc3", "?"},                                               // cut short
        {"\xe6\x97", "??"},
        {"\xc0\x9b\xe0\x80\x9b", "?????"},                         // overlong forms of CSI
        {"\xed\xa0\x80", "???"},                                    // a surrogate
        {"\xf4\x90\x80\x80\xff\xfe", "??????"},                    // past U+10FFFF, bytes never in UTF-8
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::printableText(c.text), c.shown) << c.shown;
}

}  // namespace
