// What the terminal driver makes of the replies to its queries: the replies of
// real terminals, read through the key decoder whole, split at every byte and
// byte by byte, with keys typed meanwhile, garbage around them, or nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_query.h"
#include "case_name.h"

namespace {

using platform::Key;
using platform::PixelMode;
using platform::TerminalAnswers;
using platform::TerminalKeyDecoder;

struct Replies {
    const char* terminal;
    std::vector<std::string> replies;  // what it sends back to capabilityQuery
    std::optional<PixelMode> mode;
    int limitWidth = 0, limitHeight = 0;
};

void PrintTo(const Replies& r, std::ostream* os) { *os << r.terminal; }

const std::string kXtermVersion = "\033P>|XTerm(379)\033\\";

// Recorded from the terminals themselves where they run here (xterm 379,
// mlterm 3.9, kitty 0.26, under Xvfb); the others as their makers document.
const Replies kTerminals[] = {
    // xterm answers neither the sixel geometry (not even with -ti vt340) nor,
    // by default, the pixel sizes; the kernel has those.
    {"xterm", {kXtermVersion, "\033[?64;1;2;6;9;15;16;17;18;21;22;28c"}, PixelMode::symbols},
    {"xterm -ti vt340", {kXtermVersion, "\033[?63;1;2;4;6;9;15;16;22;28c"}, PixelMode::sixel, 1000,
     1000},
    // A later xterm that states its limit.
    {"xterm stating", {kXtermVersion, "\033[?2;0;800;600S", "\033[?63;1;2;4;22c"}, PixelMode::sixel,
     800, 600},
    {"kitty",
     {"\033_Gi=31;OK\033\\", "\033P>|kitty(0.26.5)\033\\", "\033[4;396;639t", "\033[6;18;9t",
      "\033[?62;c"},
     PixelMode::kitty},
    {"konsole", {"\033_Gi=31;OK\033\\", "\033P>|Konsole 22.12.3\033\\", "\033[?62;1;4c"},
     PixelMode::kitty},
    // mlterm gives no version and fails the geometry query; it says it has
    // sixels, and TERM names it.
    {"mlterm", {"\033[?1;3;0S", "\033[4;456;800t", "\033[6;19;10t", "\033[?63;1;2;3;4;6;7;15;18;22;29c"},
     PixelMode::sixel},
    {"foot", {"\033P>|foot(1.13.1)\033\\", "\033[?2;0;10000;10000S", "\033[?62;4;22c"},
     PixelMode::sixel, 10000, 10000},
    {"WezTerm",
     {"\033_Gi=31;OK\033\\", "\033P>|WezTerm 20230712-072601-f4abf8fd\033\\", "\033[?65;4;6;18;22c"},
     PixelMode::kitty},
    {"Linux console", {"\033[?6c"}, PixelMode::symbols},
    {"tmux", {"\033P>|tmux 3.3a\033\\", "\033[?1;2c"}, PixelMode::symbols},
    // A kitty query refused, and a reply to someone else's image.
    {"refused kitty", {"\033_Gi=31;ENOTSUPPORTED:no\033\\", "\033_Gi=7;OK\033\\", "\033[?62;c"},
     PixelMode::symbols},
    {"no answer", {}, std::nullopt},
};

class TerminalReplies : public ::testing::TestWithParam<Replies> {};

struct Read {
    TerminalAnswers answers;
    std::vector<Key> keys;
};

// The stream fed in pieces cut at the given points.
Read read(const std::string& stream, const std::vector<std::size_t>& cuts)
{
    TerminalKeyDecoder decoder;
    Read r;
    std::vector<std::string> replies;
    std::size_t from = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(stream.size());
    for (const std::size_t to : ends) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data()) + from;
        decoder.feed(std::span(bytes, to - from), r.keys, replies);
        from = to;
    }
    decoder.timeout(r.keys);
    for (const std::string& reply : replies)
        r.answers.add(reply);
    return r;
}

std::string keyCodes(const std::vector<Key>& keys)
{
    std::string s;
    for (const Key& k : keys)
        s += (k.kind == Key::Kind::extended ? "ext " : "") + std::to_string(k.code) + " ";
    return s;
}

TEST_P(TerminalReplies, ChooseTheModeAndKeepTheKeysTypedMeanwhile)
{
    const Replies& r = GetParam();
    // Keys before, amid and after the replies: a letter, an arrow after the
    // first reply, Esc alone at the end.
    std::string stream = "a";
    for (std::size_t i = 0; i < r.replies.size(); ++i)
        stream += r.replies[i] + (i == 0 ? "\033[A" : "");
    if (r.replies.empty())
        stream += "\033[A";
    stream += "\033";
    const std::string expectedKeys = keyCodes(
        {Key::character('a'), Key::extended(platform::scan::up), Key::character(27)});

    std::vector<std::vector<std::size_t>> cutsList = {{}};
    for (std::size_t at = 1; at < stream.size(); ++at)
        cutsList.push_back({at});
    std::vector<std::size_t> everyByte;
    for (std::size_t at = 1; at < stream.size(); ++at)
        everyByte.push_back(at);
    cutsList.push_back(everyByte);

    for (const auto& cuts : cutsList) {
        const Read got = read(stream, cuts);
        const std::string where = cuts.empty() ? "whole" : "cut at " + std::to_string(cuts.front()) +
                                                             (cuts.size() > 1 ? " and on" : "");
        EXPECT_EQ(keyCodes(got.keys), expectedKeys) << where;
        EXPECT_EQ(platform::offeredMode(got.answers, ""), r.mode) << where;
        if (r.mode == PixelMode::sixel) {
            EXPECT_EQ(got.answers.sixelLimit(), std::pair(r.limitWidth, r.limitHeight)) << where;
        }
        EXPECT_EQ(got.answers.attributes, r.mode.has_value()) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Real, TerminalReplies, ::testing::ValuesIn(kTerminals),
                         [](const auto& info) { return testing_support::caseName(info.param.terminal); });

TEST(TerminalQuery, AsksForThePixelSizeOnlyWhereToldAndTheAttributesLast)
{
    const std::string withSize = platform::capabilityQuery(true);
    const std::string without = platform::capabilityQuery(false);
    EXPECT_NE(withSize.find("\033[14t\033[16t"), std::string::npos);
    EXPECT_EQ(without.find("\033[14t"), std::string::npos);
    for (const std::string& q : {withSize, without}) {
        EXPECT_EQ(q.rfind("\033[c"), q.size() - 3) << "device attributes last";
        EXPECT_NE(q.find("a=q"), std::string::npos);
        EXPECT_NE(q.find("\033[>q"), std::string::npos);
        EXPECT_NE(q.find("\033[?2;1;0S"), std::string::npos);
    }
    const std::string noKitty = platform::capabilityQuery(false, false);
    EXPECT_EQ(noKitty.find("\033_"), std::string::npos) << "no APC string at all";
    EXPECT_EQ(noKitty.rfind("\033[c"), noKitty.size() - 3);
}

TEST(TerminalQuery, PixelSizesAndGarbage)
{
    // Garbage between the replies: unknown sequences, broken numbers, stray bytes.
    const Read r = read("\033[4;800;1000t\033[6;20;10t\033[?2;0;;1S\033[6;-1;5t\033[9;1;1t"
                        "\033]11;rgb:0/0/0\a\200\033[?62;c",
                        {});
    EXPECT_EQ(r.answers.textWidth, 1000);
    EXPECT_EQ(r.answers.textHeight, 800);
    EXPECT_EQ(r.answers.cellWidth, 10);
    EXPECT_EQ(r.answers.cellHeight, 20);
    EXPECT_EQ(r.answers.sixelMaxWidth, 0);
    EXPECT_TRUE(r.keys.empty());
    EXPECT_EQ(platform::offeredMode(r.answers, ""), PixelMode::symbols);
}

TEST(TerminalQuery, TermProgramNamesTerminalsThatShowIterm2Images)
{
    TerminalAnswers sixels;
    sixels.add("[?62;4c");
    EXPECT_EQ(platform::offeredMode(sixels, ""), PixelMode::sixel);
    EXPECT_EQ(platform::offeredMode(sixels, "iTerm.app"), PixelMode::iterm2);
    EXPECT_EQ(platform::offeredMode(sixels, "WezTerm"), PixelMode::iterm2);
    EXPECT_EQ(platform::offeredMode(sixels, "vscode"), PixelMode::sixel);
    EXPECT_EQ(platform::offeredMode(sixels, "", "mlterm"), PixelMode::iterm2);
    EXPECT_EQ(platform::offeredMode(TerminalAnswers{}, "iTerm.app"), std::nullopt)
        << "no answer: the environment alone decides elsewhere";
}

TEST(TerminalQuery, OnlyAnAnswerDeniesAForcedMode)
{
    TerminalAnswers kitty, xterm, vt340, silent;
    kitty.add("_Gi=31;OK");
    kitty.add("[?62;c");
    xterm.add("[?64;1;2;6;9;15;16;17;18;21;22;28c");
    vt340.add("[?63;1;2;4;6;9;15;16;22;28c");
    const struct {
        PixelMode asked;
        const TerminalAnswers& answers;
        bool denied;
    } cases[] = {
        {PixelMode::sixel, kitty, true},    {PixelMode::kitty, xterm, true},
        {PixelMode::sixel, vt340, false},   {PixelMode::kitty, kitty, false},
        {PixelMode::sixel, silent, false},  {PixelMode::kitty, silent, false},
        {PixelMode::iterm2, xterm, true},   {PixelMode::iterm2, silent, false},
        {PixelMode::symbols, xterm, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!platform::denial(c.asked, c.answers).empty(), c.denied)
            << static_cast<int>(c.asked);
}

}  // namespace
