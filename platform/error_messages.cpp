/*
 * Turns a graphresult code into its fixed text, with a flag for the texts that a file name
 * completes.
 */
#include "platform/error_messages.h"

#include "platform/error_codes.h"

namespace platform {

// The words are string literals: they last as long as the program, and the caller must not free
// them.
ErrorText errorText(std::int16_t code)
{
    switch (code) {
    case kGraphOk: return {"No error", false};
    case kGraphNotInstalled: return {"Graphics not installed", false};
    case kGraphNotDetected: return {"Graphics hardware not detected", false};
    // The texts marked true end in a space, which parts them from the bracketed file name; the
    // others have none.
    case kGraphFileNotFound: return {"Device driver file not found ", true};
    case kGraphInvalidDriver: return {"Invalid device driver file ", true};
    case kGraphNoMemoryForDriver: return {"Not enough memory to load driver", false};
    case kGraphNoMemoryForScanFill: return {"Out of memory in scan fill", false};
    case kGraphNoMemoryForFloodFill: return {"Out of memory in flood fill", false};
    case kGraphFontNotFound: return {"Font file not found ", true};
    case kGraphNoMemoryForFont: return {"Not enough memory to load font", false};
    case kGraphInvalidMode: return {"Invalid graphics mode for selected driver", false};
    case kGraphError: return {"Graphics error", false};
    case kGraphIoError: return {"Graphics I/O error", false};
    case kGraphInvalidFont: return {"Invalid font file ", true};
    case kGraphInvalidFontNumber: return {"Invalid font number", false};
    case kGraphInvalidPrinterInit: return {"Invalid Printer Initialize", false};
    case kGraphPrinterNotLinked: return {"Printer Module Not Linked", false};
    case kGraphInvalidVersion: return {"Invalid File Version Number", false};
    // Reached by -15, which has no constant, and by any other unlisted code, so callers must test
    // words for nullptr before printing.
    default: return {nullptr, false};
    }
}

}  // namespace platform
