/*
 * Builds the description of the terminal in two steps: environment variables and the console check
 * first, then the sequences libchafa's database lists. The second step reads the linuxConsole flag
 * set by the first, so detectTerminal keeps that order.
 */
#include "platform/terminal/terminal_environment.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/terminal/chafa_library.h"
#include "platform/terminal/terminal_console.h"

namespace platform {

namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable reads as empty, because a std::string must not be built from a null
    // pointer.
    return value != nullptr ? value : "";
}

}  // namespace

TerminalEnvironment describeEnvironment()
{
    TerminalEnvironment e;
    e.term = environmentValue("TERM");
    e.termProgram = environmentValue("TERM_PROGRAM");
    e.colorTerm = environmentValue("COLORTERM");
    // Presence alone counts here, so even an empty STY sets the flag.
    e.insideScreen = std::getenv("STY") != nullptr;
    e.insideTmux = std::getenv("TMUX") != nullptr;
    const std::optional<BlockSymbols> console = consoleBlockSymbols(STDOUT_FILENO);
    // Where TERM alone names the console, no font symbols were obtained and kSpaceAndFullBlock
    // stands in.
    e.linuxConsole = console.has_value() || namesLinuxConsole(e.term);
    if (e.linuxConsole)
        e.symbols = console.value_or(kSpaceAndFullBlock);
    return e;
}

void addDatabase(const ChafaLibrary& chafa, char** environment, TerminalEnvironment& e)
{
    ChafaTermInfo* info = chafa.chafa_term_db_detect(chafa.chafa_term_db_get_default(), environment);
    const auto has = [&](ChafaTermSeq seq) { return chafa.chafa_term_info_have_seq(info, seq) != FALSE; };
    // The first match wins: a terminal with both kitty and sixel sequences gets kitty.
    if (e.linuxConsole)
        e.knownPixels = PixelMode::symbols;
    else if (has(CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        e.knownPixels = PixelMode::kitty;
    else if (has(CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE))
        e.knownPixels = PixelMode::iterm2;
    else if (has(CHAFA_TERM_SEQ_BEGIN_SIXELS))
        e.knownPixels = PixelMode::sixel;
    if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        e.knownColours = ColourMode::truecolor;
    else if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        e.knownColours = ColourMode::indexed256;
    else if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
        e.knownColours = ColourMode::indexed16;
    // Drops the reference chafa_term_db_detect returned, after the last has() call.
    chafa.chafa_term_info_unref(info);
}

TerminalEnvironment detectTerminal(const ChafaLibrary& chafa, char** environment)
{
    TerminalEnvironment described = describeEnvironment();
    addDatabase(chafa, environment, described);
    return described;
}

}  // namespace platform
