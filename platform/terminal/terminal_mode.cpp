#include "platform/terminal/terminal_mode.h"

namespace platform {

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// Terminals that show iTerm2's inline images exactly, by the names they give.
bool showsIterm2Images(std::string_view name)
{
    // Matching the start lets a name carry a suffix: the TERM mlterm-256color counts as mlterm.
    // Case matters.
    for (const std::string_view known : {"iTerm2", "iTerm.app", "WezTerm", "mlterm", "Konsole"})
        if (startsWith(name, known))
            return true;
    return false;
}

// The colours the environment tells, without the database.
std::optional<ColourMode> environmentColours(const TerminalEnvironment& e)
{
    const bool term256 = e.term.find("256color") != std::string::npos;
    if (e.linuxConsole)
        return ColourMode::linuxConsole;
    if (e.insideScreen)
        return term256 ? ColourMode::indexed256 : ColourMode::indexed16;
    if (e.colorTerm == "truecolor" || e.colorTerm == "24bit")
        return ColourMode::truecolor;
    if (term256)
        return ColourMode::indexed256;
    return std::nullopt;
}

ColourMode detectColours(const TerminalEnvironment& e)
{
    return environmentColours(e).value_or(e.knownColours);
}

// The multiplexer the demo runs in: GNU screen where STY is set (inside
// tmux too, as screen is then the nearer one), tmux where TMUX is set.
const char* multiplexerName(const TerminalEnvironment& e)
{
    if (e.insideScreen)
        return "GNU screen";
    if (e.insideTmux || startsWith(e.term, "tmux"))
        return "tmux";
    // Reached where only TERM gives the multiplexer away by starting with screen. tmux uses such
    // names too, so neither is named.
    return "the terminal multiplexer";
}

// The terminal as it names itself: its version answer, else TERM_PROGRAM,
// else TERM.
std::string terminalName(const TerminalAnswers& answers, const TerminalEnvironment& e)
{
    for (const std::string* name : {&answers.version, &e.termProgram, &e.term})
        if (!name->empty())
            return *name;
    return "unnamed";
}

// The names are worded to fit both places in chooseTerminalMode's note.
const char* modeName(PixelMode mode)
{
    switch (mode) {
    case PixelMode::sixel: return "sixel images";
    case PixelMode::kitty: return "kitty images";
    case PixelMode::iterm2: return "iTerm2 images";
    case PixelMode::symbols: break;
    }
    return "block symbols";
}

// The mode chosen where none is asked for. tmux 3.4 and later say they have
// sixels whether or not the terminal they run in shows them, and draw a
// placeholder where it does not, so inside a multiplexer sixels are only
// sent when asked for.
PixelMode automaticMode(const TerminalEnvironment& e, const TerminalAnswers& answers)
{
    const PixelMode best = offeredMode(answers, e.termProgram, e.term).value_or(e.knownPixels);
    if (best == PixelMode::sixel && insideMultiplexer(e))
        return PixelMode::symbols;
    return best;
}

}  // namespace

bool insideMultiplexer(const TerminalEnvironment& e)
{
    return e.insideTmux || e.insideScreen || startsWith(e.term, "tmux") || startsWith(e.term, "screen");
}

bool needsDatabase(const ModeRequest& request, const TerminalEnvironment& environment,
                   const TerminalAnswers& answers)
{
    // A Linux console shows block symbols in its own colours, whatever TERM.
    if (environment.linuxConsole)
        return false;
    if (!request.pixels && !answers.any())
        return true;
    if (request.colours || environmentColours(environment))
        return false;
    // Only block symbols have colours to choose: an image shows the palette.
    return chooseTerminalMode(request, environment, answers).pixels == PixelMode::symbols;
}

// Matches whole words in lower case. An empty request means detect everything, while nullopt means
// the argument is unknown, so callers must tell them apart. The colour words also fix the mode to
// block symbols; the mode words leave the colours to detection.
std::optional<ModeRequest> parseModeRequest(std::string_view arg)
{
    if (arg.empty())
        return ModeRequest{};
    if (arg == "symbols")
        return ModeRequest{PixelMode::symbols, std::nullopt};
    if (arg == "truecolor")
        return ModeRequest{PixelMode::symbols, ColourMode::truecolor};
    if (arg == "256")
        return ModeRequest{PixelMode::symbols, ColourMode::indexed256};
    if (arg == "16")
        return ModeRequest{PixelMode::symbols, ColourMode::indexed16};
    if (arg == "kitty")
        return ModeRequest{PixelMode::kitty, std::nullopt};
    if (arg == "iterm2")
        return ModeRequest{PixelMode::iterm2, std::nullopt};
    if (arg == "sixel")
        return ModeRequest{PixelMode::sixel, std::nullopt};
    return std::nullopt;
}

TerminalMode chooseTerminalMode(const ModeRequest& request, const TerminalEnvironment& environment,
                                const TerminalAnswers& answers)
{
    TerminalMode mode;
    mode.colours = request.colours.value_or(detectColours(environment));
    const PixelMode best = automaticMode(environment, answers);
    mode.pixels = request.pixels.value_or(best);
    if (!request.pixels)
        return mode;
    const std::string why = denial(*request.pixels, answers, environment);
    if (why.empty())
        return mode;
    mode.pixels = best;
    mode.note = "Note: " + why + "; the demo was shown in " + modeName(best) + " instead of the " +
                modeName(*request.pixels) + " that VGADEMO_DRIVER asked for.\n";
    return mode;
}

std::optional<PixelMode> offeredMode(const TerminalAnswers& answers, std::string_view termProgram,
                                     std::string_view term)
{
    if (!answers.any())
        return std::nullopt;
    if (answers.kitty)
        return PixelMode::kitty;
    if (showsIterm2Images(answers.version) || showsIterm2Images(termProgram) ||
        showsIterm2Images(term))
        return PixelMode::iterm2;
    if (answers.sixels)
        return PixelMode::sixel;
    // Not nullopt: the terminal did answer, and that must keep the caller from falling back to the
    // environment.
    return PixelMode::symbols;
}

std::string denial(PixelMode asked, const TerminalAnswers& answers,
                   const TerminalEnvironment& environment)
{
    // Only the device attributes' reply says all answers are in.
    if (!answers.attributes)
        return {};
    if (asked == PixelMode::sixel && !answers.sixels)
        return "the terminal says it has no sixel graphics";
    if (asked == PixelMode::kitty && !answers.kitty) {
        // Here the missing answer tells nothing about the terminal itself, so the reason names the
        // multiplexer instead.
        if (insideMultiplexer(environment))
            return std::string("the kitty graphics protocol does not get through ") +
                   multiplexerName(environment) + ", so it was not tried";
        return "the terminal did not answer the kitty graphics query";
    }
    if (asked == PixelMode::iterm2 && !showsIterm2Images(answers.version) &&
        !showsIterm2Images(environment.termProgram) && !showsIterm2Images(environment.term))
        return "the terminal (" + terminalName(answers, environment) +
               ") is not one known to show iTerm2 images";
    // Block symbols always end up here, as no check above applies to them.
    return {};
}

}  // namespace platform
