#include "platform/terminal/terminal_symbols.h"

#include <algorithm>

#include "platform/palette.h"
#include "platform/terminal/chafa_library.h"
#include "platform/terminal/terminal_canvas.h"

namespace platform {

namespace {

ChafaCanvasMode chafaColours(ColourMode mode)
{
    switch (mode) {
    case ColourMode::truecolor: return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourMode::indexed256: return CHAFA_CANVAS_MODE_INDEXED_240;
    case ColourMode::indexed16: return CHAFA_CANVAS_MODE_INDEXED_16;
    case ColourMode::plain: break;
    }
    return CHAFA_CANVAS_MODE_FGBG;
}

// The picture's lines, one a row of cells.
std::vector<std::string> splitRows(const std::string& picture)
{
    std::vector<std::string> rows;
    for (std::size_t start = 0; start <= picture.size();) {
        const std::size_t end = std::min(picture.find('\n', start), picture.size());
        rows.push_back(picture.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

}  // namespace

SymbolOutput::SymbolOutput(const Layout& layout, ColourMode colours, const ChafaLibrary& chafa,
                           ChafaTermInfo* info)
    : layout_(layout), colours_(colours), chafa_(chafa), info_(info)
{
    ChafaSymbolMap* symbols = chafa_.chafa_symbol_map_new();
    chafa_.chafa_symbol_map_add_by_tags(
        symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                              CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD));
    ChafaCanvasConfig* config = chafa_.chafa_canvas_config_new();
    chafa_.chafa_canvas_config_set_geometry(config, layout_.box.columns, layout_.box.rows);
    chafa_.chafa_canvas_config_set_canvas_mode(config, chafaColours(colours_));
    chafa_.chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_.chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_.chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_.chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_RGB);
    // Each cell reaches libchafa as 2 × 2 blocks of one colour each, two
    // colours at most, which the quadrant symbols show exactly: the least
    // search finds them (the output is the same as with the most), in 60 %
    // of the time.
    chafa_.chafa_canvas_config_set_work_factor(config, 0.1f);
    canvas_ = chafa_.chafa_canvas_new(config);
    chafa_.chafa_canvas_config_unref(config);
    chafa_.chafa_symbol_map_unref(symbols);
}

SymbolOutput::~SymbolOutput()
{
    chafa_.chafa_canvas_unref(canvas_);
}

// libchafa ends each row with a reset and starts the next with its full
// colours, so rows can be written on their own. Texts written as characters
// belong to the row they are on.
std::string SymbolOutput::draw(const Frame& frame)
{
    std::vector<std::string> rows = splitRows(print(frame));
    if (textTooSmallForCells(frame, layout_.box))
        for (const CellText& text : textsInCells(frame, layout_.box))
            if (static_cast<std::size_t>(text.row) < rows.size())
                rows[static_cast<std::size_t>(text.row)] +=
                    cursorTo(layout_.left + text.column, layout_.top + text.row) +
                    textColour(text.colour, colours_) + text.text + "\033[0m";
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i < rows_.size() && rows_[i] == rows[i])
            continue;
        out += cursorTo(layout_.left, layout_.top + static_cast<int>(i));
        out += rows[i];
    }
    out += "\033[0m";
    rows_ = std::move(rows);
    return out;
}

// The frame in block symbols, as libchafa prints them.
std::string SymbolOutput::print(const Frame& frame)
{
    Frame picture = frameForLayout(frame, layout_);
    if (textTooSmallForCells(frame, layout_.box))
        clearTextCells(picture, frame, layout_.box);  // the texts are written as characters there
    keepTwoColoursPerCell(picture, kSubCells, kSubCells);
    const int width = layout_.box.columns * kChafaCell;
    const int height = layout_.box.rows * kChafaCell;
    const std::vector<std::uint8_t> rgba = frameToRgba(picture, layout_.scale, width, height);
    chafa_.chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width, height,
                                 width * 4);
    GString* printed = chafa_.chafa_canvas_print(canvas_, info_);
    std::string text(printed->str, printed->len);
    (chafa_.g_string_free)(printed, TRUE);
    return text;
}

std::string textColour(std::uint8_t index, ColourMode colours)
{
    const Rgb& c = kPalette[index & 15];
    switch (colours) {
    case ColourMode::truecolor:
        return "\033[38;2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
               std::to_string(c.b) + ";48;2;0;0;0m";
    case ColourMode::indexed256: {
        const auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
        const int cube = 16 + 36 * level(c.r) + 6 * level(c.g) + level(c.b);
        return "\033[38;5;" + std::to_string(cube) + ";48;5;16m";
    }
    case ColourMode::plain: return "\033[0m";
    case ColourMode::indexed16: break;
    }
    // The palette's order is blue, green, red; the terminal's red, green, blue.
    constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int n = kAnsi[index & 7];
    return "\033[" + std::to_string((index & 8) ? 90 + n : 30 + n) + ";40m";
}

}  // namespace platform
