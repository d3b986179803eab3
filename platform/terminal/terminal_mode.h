#pragma once
// The terminal driver's choice of mode: what VGADEMO_DRIVER asks for, what the
// environment says and what the terminal answered in, how the frame is shown
// out. Pure functions, no terminal: the same inputs always choose the same.

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_blocks.h"
#include "platform/terminal/terminal_query.h"

namespace platform {

// How block symbols are coloured; linuxConsole: 16 foregrounds and the 8
// dark backgrounds, as the Linux console shows them.
enum class ColourMode { truecolor, indexed256, indexed16, linuxConsole, plain };

// VGADEMO_DRIVER=terminal:ARG; an unset field is the best the terminal has.
struct ModeRequest {
    std::optional<PixelMode> pixels;
    std::optional<ColourMode> colours;
};

// "" (everything detected), symbols, truecolor, 256, 16, kitty, iterm2 or
// sixel; nullopt for anything else.
std::optional<ModeRequest> parseModeRequest(std::string_view arg);

// What the environment tells of the terminal: the variables that matter, and
// what libchafa's database makes of them (the choice where the terminal
// answers nothing).
struct TerminalEnvironment {
    std::string term;         // TERM
    std::string termProgram;  // TERM_PROGRAM
    std::string colorTerm;    // COLORTERM
    bool insideScreen = false;  // STY is set: GNU screen
    bool insideTmux = false;    // TMUX is set
    PixelMode knownPixels = PixelMode::symbols;
    ColourMode knownColours = ColourMode::plain;
    // A Linux console: standard output is a virtual console, or TERM names
    // one; and the block symbols its font has (those every console font has
    // where the font cannot be asked).
    bool linuxConsole = false;
    BlockSymbols symbols = kEveryBlockSymbol;
};

// Whether libchafa's database of terminals could change the mode: the
// terminal answered nothing and no way of showing the frame was asked for, or
// block symbols are to be drawn and their colours are neither asked for nor
// told by the environment; never on a Linux console.
bool needsDatabase(const ModeRequest& request, const TerminalEnvironment& environment,
                   const TerminalAnswers& answers);

// Whether the terminal is a multiplexer's (tmux, GNU screen; also where TERM
// names one, as over SSH from inside it). Those take an APC string, such as
// the kitty graphics query, for the pane's title or status line, and never
// pass it on: they are not sent one.
bool insideMultiplexer(const TerminalEnvironment& environment);

// How the frame is shown, and, where a mode asked for gave way, the note why
// for standard error ("" for none).
struct TerminalMode {
    PixelMode pixels = PixelMode::symbols;
    ColourMode colours = ColourMode::truecolor;
    std::string note;
    friend bool operator==(const TerminalMode&, const TerminalMode&) = default;
};

// The mode asked for, or what the answers (or else the environment) choose;
// a mode the answers rule out gives way to their choice, with the note why.
// Inside a multiplexer sixels are used only when asked for: tmux offers them
// whether or not the terminal outside shows them.
// Block symbols are coloured as asked, or in true colour where COLORTERM says
// so, in 256 colours where TERM says that is all, otherwise as libchafa knows
// the terminal; inside GNU screen only what its TERM names gets through.
TerminalMode chooseTerminalMode(const ModeRequest& request, const TerminalEnvironment& environment,
                                const TerminalAnswers& answers);

// The best mode the answers offer, in the order kitty, iTerm2 (where the
// terminal's name, from XTVERSION, TERM_PROGRAM or TERM, is one known to show
// those images exactly), sixels, block symbols; nullopt when the terminal
// answered nothing.
std::optional<PixelMode> offeredMode(const TerminalAnswers& answers, std::string_view termProgram,
                                     std::string_view term = {});

// Why the answers rule out a mode asked for, or empty where they do not: a
// mode the terminal neither confirms nor denies stands. Once it has answered,
// sixels need its word, kitty images its answer to the kitty query (never
// sent inside a multiplexer), iTerm2 images a name known to show them.
std::string denial(PixelMode asked, const TerminalAnswers& answers,
                   const TerminalEnvironment& environment = {});

}  // namespace platform
