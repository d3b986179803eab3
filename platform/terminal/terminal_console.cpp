/*
 * Reads the console font's character map from the kernel and reduces it to the block symbols in
 * it, with a minimal set where the map cannot be had.
 */
#include "platform/terminal/terminal_console.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <vector>

namespace platform {

std::optional<BlockSymbols> consoleBlockSymbols(int fd)
{
    // The kernel says how many pairs there are where the room given is short.
    std::vector<unipair> pairs(1024);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Made anew each time, as resizing may move the pairs.
        unimapdesc map{static_cast<unsigned short>(pairs.size()), pairs.data()};
        if (::ioctl(fd, GIO_UNIMAP, &map) == 0) {
            std::vector<char32_t> characters;
            for (unsigned i = 0; i < map.entry_ct && i < pairs.size(); ++i)
                characters.push_back(pairs[i].unicode);
            return blockSymbolsAmong(characters);
        }
        // These errors mean fd is no virtual console, unlike the failures below, which end in the
        // fallback.
        if (errno == ENOTTY || errno == EINVAL)
            return std::nullopt;
        // Only a count above the room given is worth another try: 1500 against 1024 resizes to
        // 1500.
        if (errno != ENOMEM || map.entry_ct <= pairs.size())
            break;
        pairs.resize(map.entry_ct);
    }
    return kSpaceAndFullBlock;
}

bool namesLinuxConsole(std::string_view term)
{
    return term == "linux" || term.starts_with("linux-");
}

}  // namespace platform
