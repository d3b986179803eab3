// The terminal driver's choice of mode, as a table of the terminals it meets:
// what each sets in the environment, what libchafa knows of it, what it
// answers, and what it gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/terminal_mode.h"
#include "case_name.h"

namespace {

using platform::ColourMode;
using platform::ModeRequest;
using platform::PixelMode;
using platform::TerminalAnswers;
using platform::TerminalEnvironment;

// Adds the replies one by one, in the order given, to a fresh TerminalAnswers. An empty list
// leaves the default object, which stands for a terminal that has not answered at all.
TerminalAnswers answered(const std::vector<std::string>& replies)
{
    TerminalAnswers a;
    for (const std::string& r : replies)
        a.add(r);
    return a;
}

// The replies as the key decoder hands them out.
const std::vector<std::string> kXtermVt340 = {"P>|XTerm(379)", "[?2;0;840;676S",
                                              "[?63;1;2;4;6;9;15;16;22;28c"};
// The attributes lack the 4 that stands for sixel graphics, so nothing here offers images;
// kXtermVt340 differs in having it.
const std::vector<std::string> kXterm = {"P>|XTerm(379)", "[?64;1;2;6;9;15;16;17;18;21;22;28c"};
// Accepts the graphics query but lists no 4, so a request for sixels is denied and gives way to
// kitty images.
const std::vector<std::string> kKitty = {"_Gi=31;OK", "P>|kitty(0.26.5)", "[?62;c"};
// Offers both kitty images and sixels; the Konsole row expects kitty, which fixes the order of the
// two.
const std::vector<std::string> kKonsole = {"_Gi=31;OK", "P>|Konsole 22.12.3", "[?62;1;4c"};
// No version reply, so only TERM=mlterm can name this terminal. The 4 offers sixels, yet the
// mlterm row expects iTerm2 images, which rank higher.
const std::vector<std::string> kMlterm = {"[?1;3;0S", "[?63;1;2;3;4;6;7;15;18;22;29c"};
const std::vector<std::string> kFoot = {"P>|foot(1.13.1)", "[?2;0;10000;10000S", "[?62;4;22c"};
const std::vector<std::string> kTmux = {"P>|tmux 3.3a", "[?1;2c"};
// Differs from kTmux in the version and the 4. That 4 must be ignored when nothing is asked, but
// must count when sixels are asked for.
const std::vector<std::string> kTmux35 = {"P>|tmux 3.5a", "[?1;2;4c"};
const std::vector<std::string> kScreen = {"[?1;2c"};
// An answer that names no terminal and offers no images. The WezTerm row uses it so that
// TERM_PROGRAM alone has to justify iTerm2 images.
const std::vector<std::string> kConsole = {"[?6c"};
// Silence is not a denial: in the row "sixels asked, no answer" the sixels stand, while an answer
// without the 4 would turn them down.
const std::vector<std::string> kSilent = {};

// One row of the table. The replies are held by reference, so the copies gtest makes of a row
// still point at the lists above, which live as long as the program; a list local to a function
// would dangle.
struct Case {
    // Also becomes the test's name through caseName. gtest refuses two tests of one name in a
    // suite, so each row needs its own text.
    const char* terminal;
    const char* arg;  // VGADEMO_DRIVER=terminal:ARG
    TerminalEnvironment environment;
    const std::vector<std::string>& replies;
    PixelMode pixels;
    ColourMode colours;
    // Compared as a substring, so a row may give just the telling part. Leaving it empty is the
    // stricter choice: it demands that there be no note.
    const char* note = "";  // a part of the note, "" for none
};

// The environment: TERM, TERM_PROGRAM, COLORTERM, STY set, TMUX set, and
// what libchafa's database gives for it.
TerminalEnvironment env(const char* term, const char* program, const char* colorTerm, bool screen,
                        bool tmux, PixelMode knownPixels, ColourMode knownColours)
{
    // Filled by position: swapping program with colorTerm, or screen with tmux, still compiles and
    // shows up only as a wrong choice.
    return {term, program, colorTerm, screen, tmux, knownPixels, knownColours};
}

// A Linux console (TERM=linux, or standard output a virtual console), as
// the driver describes it; it is sent no query.
TerminalEnvironment console()
{
    // With nothing asked, the table expects ColourMode::linuxConsole and not the indexed16 given
    // here, so the linuxConsole flag set below must outweigh the known colours. Asking for "16"
    // does bring indexed16 back.
    TerminalEnvironment e = env("linux", "", "", false, false, PixelMode::symbols, ColourMode::indexed16);
    e.linuxConsole = true;
    e.symbols = platform::kSpaceAndFullBlock;
    return e;
}

constexpr auto sym = PixelMode::symbols;
constexpr auto c256 = ColourMode::indexed256;
constexpr auto c16 = ColourMode::indexed16;
constexpr auto c24 = ColourMode::truecolor;

// The last columns are the expected pixels, colours and note. For plain xterm the database knows
// 256 colours, COLORTERM=truecolor raises that to c24, and replies without a 4 leave symbols. The
// same COLORTERM raises tmux to c24 but leaves GNU screen at c16 or c256, so it is not believed
// there unless "truecolor" is asked for. Asking for a number of colours also means symbols, even
// on kitty. The lists above must stay defined before this table, in this file, so that they are
// initialised first.
const Case kCases[] = {
    {"xterm -ti vt340, TERM=xterm", "", env("xterm", "", "", false, false, sym, c256), kXtermVt340,
     PixelMode::sixel, c256},
    {"xterm", "", env("xterm", "", "truecolor", false, false, sym, c256), kXterm, sym, c24},
    {"Konsole 22.12", "", env("xterm-256color", "", "truecolor", false, false, sym, c256), kKonsole,
     PixelMode::kitty, c24},
    {"kitty", "", env("xterm-kitty", "", "truecolor", false, false, PixelMode::kitty, c24), kKitty,
     PixelMode::kitty, c24},
    {"kitty, TERM=xterm-256color", "", env("xterm-256color", "", "", false, false, sym, c256), kKitty,
     PixelMode::kitty, c256},
    {"mlterm", "", env("mlterm", "", "", false, false, sym, c256), kMlterm, PixelMode::iterm2, c256},
    {"foot", "", env("foot", "", "", false, false, PixelMode::sixel, c24), kFoot, PixelMode::sixel, c24},
    {"foot, late", "", env("foot", "", "", false, false, PixelMode::sixel, c24), kSilent,
     PixelMode::sixel, c24},
    {"iTerm2, late", "", env("xterm-256color", "iTerm.app", "", false, false, PixelMode::iterm2, c256),
     kSilent, PixelMode::iterm2, c256},
    {"tmux", "", env("tmux-256color", "tmux", "truecolor", false, true, sym, c256), kTmux, sym, c24},
    // tmux 3.5 says it has sixels, whatever the terminal it runs in shows.
    {"tmux 3.5", "", env("tmux-256color", "tmux", "truecolor", false, true, sym, c256), kTmux35, sym, c24},
    {"over SSH from tmux 3.5", "", env("tmux-256color", "", "", false, false, sym, c256), kTmux35, sym,
     c256},
    {"GNU screen", "", env("screen", "", "truecolor", true, false, sym, c16), kScreen, sym, c16},
    {"GNU screen, 256 colours", "", env("screen-256color", "", "truecolor", true, false, sym, c256),
     kScreen, sym, c256},
    {"Linux console", "", console(), kSilent, sym, ColourMode::linuxConsole},
    {"Linux console, 16 colours asked", "16", console(), kSilent, sym, c16},
    {"a dumb terminal", "", env("dumb", "", "", false, false, sym, ColourMode::plain), kSilent, sym,
     ColourMode::plain},
    // Modes asked for: a denial gives way with the note why; no answer lets them stand.
    {"sixels asked of kitty", "sixel", env("xterm-kitty", "", "", false, false, PixelMode::kitty, c24),
     kKitty, PixelMode::kitty, c24,
     "the terminal says it has no sixel graphics; the demo was shown in kitty images instead of the "
     "sixel images"},
    {"kitty asked of xterm", "kitty", env("xterm", "", "", false, false, sym, c256), kXterm, sym, c256,
     "did not answer the kitty graphics query; the demo was shown in block symbols"},
    {"sixels asked, no answer", "sixel", env("xterm", "", "", false, false, sym, c256), kSilent,
     PixelMode::sixel, c256},
    {"sixels asked of xterm -ti vt340", "sixel", env("xterm", "", "", false, false, sym, c256),
     kXtermVt340, PixelMode::sixel, c256},
    {"sixels asked in tmux 3.5", "sixel", env("tmux-256color", "tmux", "", false, true, sym, c256),
     kTmux35, PixelMode::sixel, c256},
    {"sixels asked in tmux 3.3", "sixel", env("tmux-256color", "tmux", "", false, true, sym, c256), kTmux,
     sym, c256, "the terminal says it has no sixel graphics"},
    {"iTerm2 asked of xterm", "iterm2", env("xterm", "", "", false, false, sym, c256), kXterm, sym,
     c256,
     "the terminal (XTerm(379)) is not one known to show iTerm2 images; the demo was shown in block "
     "symbols instead of the iTerm2 images"},
    {"iTerm2 asked of kitty", "iterm2", env("xterm-kitty", "", "", false, false, PixelMode::kitty, c24),
     kKitty, PixelMode::kitty, c24, "the terminal (kitty(0.26.5)) is not one known to show iTerm2 images"},
    {"iTerm2 asked in tmux", "iterm2", env("tmux-256color", "tmux", "", false, true, sym, c256), kTmux,
     sym, c256, "the terminal (tmux 3.3a) is not one known to show iTerm2 images"},
    {"iTerm2 asked of mlterm", "iterm2", env("mlterm", "", "", false, false, sym, c256), kMlterm,
     PixelMode::iterm2, c256},
    {"iTerm2 asked of WezTerm by its TERM_PROGRAM", "iterm2",
     env("xterm-256color", "WezTerm", "", false, false, sym, c256), kConsole, PixelMode::iterm2, c256},
    {"iTerm2 asked, no answer", "iterm2", env("xterm", "", "", false, false, sym, c256), kSilent,
     PixelMode::iterm2, c256},
    {"kitty asked in tmux", "kitty", env("tmux-256color", "tmux", "", false, true, sym, c256), kTmux,
     sym, c256, "the kitty graphics protocol does not get through tmux, so it was not tried"},
    {"kitty asked in GNU screen inside tmux", "kitty", env("screen", "", "", true, true, sym, c16),
     kScreen, sym, c16, "does not get through GNU screen"},
    {"kitty asked over SSH from tmux", "kitty", env("screen-256color", "", "", false, false, sym, c256),
     kTmux, sym, c256, "does not get through the terminal multiplexer"},
    {"256 colours asked", "256", env("xterm-kitty", "", "truecolor", false, false, PixelMode::kitty, c24),
     kKitty, sym, c256},
    {"16 colours asked", "16", env("xterm", "", "truecolor", false, false, sym, c256), kXterm, sym, c16},
    {"true colour asked in screen", "truecolor", env("screen", "", "", true, false, sym, c16), kScreen,
     sym, c24},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Case. Without
// it a failure would print the raw bytes of the row.
void PrintTo(const Case& c, std::ostream* os) { *os << c.terminal; }

// The plain TESTs below use the same suite name without a clash, because the table is registered
// as Terminals/TerminalModeChoice. A filter of TerminalModeChoice.* therefore runs those tests but
// not the table.
class TerminalModeChoice : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalModeChoice, ChoosesWhatTheTerminalShowsBest)
{
    const Case& c = GetParam();
    const auto request = platform::parseModeRequest(c.arg);
    // An assertion that stops the test, since the request is dereferenced next.
    ASSERT_TRUE(request);
    const platform::TerminalMode mode =
        platform::chooseTerminalMode(*request, c.environment, answered(c.replies));
    EXPECT_EQ(mode.pixels, c.pixels);
    EXPECT_EQ(mode.colours, c.colours);
    // No note expected means none at all: a choice made without overruling a request has to stay
    // silent.
    if (*c.note == '\0') {
        EXPECT_EQ(mode.note, "");
    } else {
        EXPECT_NE(mode.note.find(c.note), std::string::npos) << mode.note;
        // rfind with position 0 can match only at the very start, so this checks the prefix; the
        // next line checks that the note is a finished line.
        EXPECT_EQ(mode.note.rfind("Note: ", 0), 0u) << mode.note;
        EXPECT_EQ(mode.note.back(), '\n');
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalModeChoice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return testing_support::caseName(info.param.terminal); });

// Late answers choose again: what libchafa gave while nothing had come in,
// then what the answers say once they are in.
TEST(TerminalModeChoice, AnswersThatComeLateChooseAgain)
{
    const TerminalEnvironment xterm = env("xterm", "", "", false, false, sym, c256);
    TerminalAnswers answers;
    // The empty braces are a request for nothing in particular. With no answers either, the
    // database's pixel mode is all there is to go by.
    EXPECT_EQ(platform::chooseTerminalMode({}, xterm, answers).pixels, sym);
    for (const std::string& reply : kXtermVt340)
        answers.add(reply);
    // Same environment and same request as before; only the replies added to this one object
    // differ, and their 4 turns symbols into sixels.
    EXPECT_EQ(platform::chooseTerminalMode({}, xterm, answers).pixels, PixelMode::sixel);
}

// Either variable is enough, whatever TERM says: xterm-256color with STY counts as inside. With
// neither set, a TERM of the tmux or screen family decides.
TEST(TerminalModeChoice, KnowsTheMultiplexersThatTakeAnApcStringForATitle)
{
    const struct {
        const char* term;
        bool screen, tmux, inside;
    } cases[] = {
        {"tmux-256color", false, true, true}, {"screen", false, true, true},
        {"screen.xterm-256color", true, false, true}, {"xterm-256color", true, false, true},
        // Over SSH from inside one: neither TMUX nor STY, only TERM tells.
        {"tmux-256color", false, false, true}, {"screen-256color", false, false, true},
        {"xterm-256color", false, false, false}, {"xterm-kitty", false, false, false},
        {"linux", false, false, false},
    };
    // The pixel and colour modes are mere filler here; the rows vary only TERM, STY and TMUX.
    for (const auto& c : cases)
        EXPECT_EQ(platform::insideMultiplexer(env(c.term, "", "", c.screen, c.tmux, sym, c256)), c.inside)
            << c.term << (c.screen ? " STY" : "") << (c.tmux ? " TMUX" : "");
}

TEST(TerminalModeChoice, ReadsOnlyTheModesItKnows)
{
    // An empty argument is valid and asks for nothing, which most rows of the table rely on.
    EXPECT_TRUE(platform::parseModeRequest(""));
    for (const char* arg : {"symbols", "truecolor", "256", "16", "kitty", "iterm2", "sixel"})
        EXPECT_TRUE(platform::parseModeRequest(arg)) << arg;
    // Words must match exactly: a capital letter or a trailing blank makes them unknown.
    for (const char* arg : {"bogus", "Sixel", "sixel ", "24bit", ":"})
        EXPECT_FALSE(platform::parseModeRequest(arg)) << arg;
}

// libchafa's database is loaded only where it can change the choice.
TEST(TerminalDatabase, IsNeededOnlyWhereItCanChangeTheChoice)
{
    // The database can supply a pixel mode when no answer came, and colours when symbols are drawn
    // and neither TERM, COLORTERM nor the request settles them. So sixels asked of a silent xterm
    // stand and need no lookup, but the same request denied by kXterm falls back to symbols, whose
    // colours plain TERM=xterm leaves open.
    const struct {
        const char* what;
        const char* arg;
        TerminalEnvironment environment;
        const std::vector<std::string>& replies;
        bool needed;
    } cases[] = {
        {"no answer, nothing asked", "", env("xterm-256color", "", "", false, false, sym, c256), kSilent, true},
        {"answers, TERM with 256 colours", "", env("xterm-256color", "", "", false, false, sym, c256), kXterm,
         false},
        {"answers, COLORTERM", "", env("xterm", "", "truecolor", false, false, sym, c256), kXterm, false},
        {"answers, plain TERM=xterm", "", env("xterm", "", "", false, false, sym, c256), kXterm, true},
        {"answers, colours asked", "16", env("xterm", "", "", false, false, sym, c256), kXterm, false},
        {"sixels asked and there, plain TERM=xterm", "sixel", env("xterm", "", "", false, false, sym, c256),
         kFoot, false},
        {"sixels asked, none there, plain TERM=xterm", "sixel", env("xterm", "", "", false, false, sym, c256),
         kXterm, true},
        {"no answer, sixels asked, plain TERM=xterm", "sixel", env("xterm", "", "", false, false, sym, c256),
         kSilent, false},
        {"kitty images offered, plain TERM=xterm", "", env("xterm", "", "", false, false, sym, c256), kKitty,
         false},
        {"no answer, sixels asked, GNU screen", "sixel", env("screen", "", "", true, false, sym, c16), kSilent,
         false},
        {"a Linux console", "", console(), kSilent, false},
    };
    // Each argument in the rows must be one that parseModeRequest knows, as its result is
    // dereferenced unchecked.
    for (const auto& c : cases)
        EXPECT_EQ(platform::needsDatabase(*platform::parseModeRequest(c.arg), c.environment, answered(c.replies)),
                  c.needed)
            << c.what;
}

}  // namespace
