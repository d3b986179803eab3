#pragma once
// The error codes that graphresult gives, shared by the layer, its message
// table and the display drivers (which set them when a display cannot open).

#include <cstdint>

// Error codes of graphresult; grapherrormsg gives their texts. The layer itself
// sets 0, -2, -3, -10 and -12; the others have their messages all the same.
constexpr std::int16_t kGraphOk = 0;
constexpr std::int16_t kGraphNotInstalled = -1;
constexpr std::int16_t kGraphNotDetected = -2;
constexpr std::int16_t kGraphFileNotFound = -3;
constexpr std::int16_t kGraphInvalidDriver = -4;
constexpr std::int16_t kGraphNoMemoryForDriver = -5;
constexpr std::int16_t kGraphNoMemoryForScanFill = -6;
constexpr std::int16_t kGraphNoMemoryForFloodFill = -7;
constexpr std::int16_t kGraphFontNotFound = -8;
constexpr std::int16_t kGraphNoMemoryForFont = -9;
constexpr std::int16_t kGraphInvalidMode = -10;
constexpr std::int16_t kGraphError = -11;
constexpr std::int16_t kGraphIoError = -12;
constexpr std::int16_t kGraphInvalidFont = -13;
constexpr std::int16_t kGraphInvalidFontNumber = -14;
constexpr std::int16_t kGraphInvalidPrinterInit = -16;
constexpr std::int16_t kGraphPrinterNotLinked = -17;
constexpr std::int16_t kGraphInvalidVersion = -18;

// graphresult's rule on every system: the last code set, which reading resets to 0.
inline std::int16_t takeResult(std::int16_t& error)
{
    const std::int16_t code = error;
    error = kGraphOk;
    return code;
}
