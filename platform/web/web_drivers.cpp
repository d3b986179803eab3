// The table of built-in display drivers of the web page: the browser alone.

#include "platform/display.h"
#include "platform/web/web_display.h"

namespace platform {

namespace {

constexpr DisplayDriver kDrivers[] = {
    {"web", true, openWebDisplay},
};

}  // namespace

std::span<const DisplayDriver> displayDrivers()
{
    return kDrivers;
}

}  // namespace platform
