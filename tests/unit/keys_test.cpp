// The PC character code of a typed character, which every driver gives.

#include <gtest/gtest.h>

#include "platform/keys.h"

namespace {

struct CharacterCase {
    char32_t character;
    int code;
};

class PcCharacterCode : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(PcCharacterCode, IsThePcsOwnCodeOrAQuestionMark)
{
    EXPECT_EQ(platform::pcCharacterCode(GetParam().character), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, PcCharacterCode,
    ::testing::Values(CharacterCase{U'a', 97}, CharacterCase{U'\r', 13}, CharacterCase{0x1B, 27},
                      CharacterCase{0x7F, 127},
                      CharacterCase{U'\u00C7', 128},   // first of the upper half
                      CharacterCase{U'\u00E9', 130},   // é
                      CharacterCase{U'\u00DF', 225},   // ß
                      CharacterCase{U'\u00A0', 255},   // last of the upper half
                      CharacterCase{U'\u20AC', '?'},   // € is not in the set
                      CharacterCase{U'\U0001F600', '?'},
                      CharacterCase{U'\u0080', '?'}));  // a C1 control

}  // namespace

namespace {

class PcAltScanCode : public ::testing::TestWithParam<CharacterCase> {};

// Alt with a key gives the key's scan code, whichever of its two characters
// was typed; keys a PC gives no Alt code for give 0.
TEST_P(PcAltScanCode, IsTheKeysScanCodeOrNone)
{
    EXPECT_EQ(platform::pcAltScanCode(GetParam().character), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PcAltScanCode,
    ::testing::Values(CharacterCase{U'a', 30}, CharacterCase{U'A', 30}, CharacterCase{U'z', 44},
                      CharacterCase{U'q', 16}, CharacterCase{U'm', 50}, CharacterCase{U'1', 120},
                      CharacterCase{U'!', 120}, CharacterCase{U'0', 129}, CharacterCase{U')', 129},
                      CharacterCase{U'-', 130}, CharacterCase{U'_', 130}, CharacterCase{U'=', 131},
                      CharacterCase{U'[', 26}, CharacterCase{U'}', 27}, CharacterCase{U';', 39},
                      CharacterCase{U'"', 40}, CharacterCase{U'~', 41}, CharacterCase{U'|', 43},
                      CharacterCase{U'?', 53}, CharacterCase{U'\r', 28}, CharacterCase{0x1B, 1},
                      CharacterCase{0x7F, 14}, CharacterCase{U'\t', 165}, CharacterCase{U' ', 0},
                      CharacterCase{U'\u00E9', 0}, CharacterCase{0x03, 0}));

}  // namespace
