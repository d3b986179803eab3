#include "platform/error_messages.h"

namespace platform {

ErrorText errorText(std::int16_t code)
{
    switch (code) {
    case 0: return {"No error", false};
    case -1: return {"Graphics not installed", false};
    case -2: return {"Graphics hardware not detected", false};
    case -3: return {"Device driver file not found ", true};
    case -4: return {"Invalid device driver file ", true};
    case -5: return {"Not enough memory to load driver", false};
    case -6: return {"Out of memory in scan fill", false};
    case -7: return {"Out of memory in flood fill", false};
    case -8: return {"Font file not found ", true};
    case -9: return {"Not enough memory to load font", false};
    case -10: return {"Invalid graphics mode for selected driver", false};
    case -11: return {"Graphics error", false};
    case -12: return {"Graphics I/O error", false};
    case -13: return {"Invalid font file ", true};
    case -14: return {"Invalid font number", false};
    case -16: return {"Invalid Printer Initialize", false};
    case -17: return {"Printer Module Not Linked", false};
    case -18: return {"Invalid File Version Number", false};
    default: return {nullptr, false};
    }
}

}  // namespace platform
