#pragma once
// What the terminal driver asks the terminal when the display opens, and what
// the answers mean (terminal_mode.h chooses the mode from them). Needs no
// terminal: the replies come from TerminalKeyDecoder, which keeps them apart
// from the keys.

#include <string>
#include <string_view>
#include <utility>

namespace platform {

// How the frame is shown.
enum class PixelMode { symbols, sixel, kitty, iterm2 };

// The queries, sent together: the kitty graphics query where asked, XTVERSION,
// the sixel geometry limit, where asked the text area and cell size in pixels,
// and the primary device attributes last, which every terminal answers, so
// their reply ends the wait.
std::string capabilityQuery(bool askPixelSize, bool askKitty = true);

// The sixel geometry limit alone, asked again when the window changes size
// (xterm and foot state their window's size as the limit), with the device
// attributes after it to end the wait.
std::string sixelLimitQuery();

// Whether a reply is the device attributes', the last of any query's.
bool isDeviceAttributes(std::string_view reply);

// What the terminal said about itself.
struct TerminalAnswers {
    bool attributes = false;  // the device attributes came: every answer is in
    bool sixels = false;      // attribute 4
    bool kitty = false;       // the kitty graphics query came back OK
    std::string version;      // XTVERSION: the terminal's name and version
    int sixelMaxWidth = 0, sixelMaxHeight = 0;  // 0: no limit stated
    int textWidth = 0, textHeight = 0;          // the text area in pixels, 0: not told
    int cellWidth = 0, cellHeight = 0;          // one cell in pixels, 0: not told

    // Takes in one reply as TerminalKeyDecoder hands it out ("[?62;4c",
    // "P>|name(1.0)", "_Gi=31;OK"); replies to nothing asked are ignored.
    void add(std::string_view reply);
    // Whether anything asked was answered.
    bool any() const;
    // The largest sixel image the terminal shows, 0 × 0 for no limit known:
    // the limit it stated, or else xterm's own default of 1000 × 1000, as
    // xterm 379 does not answer the geometry query.
    std::pair<int, int> sixelLimit() const;
};

}  // namespace platform
