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
