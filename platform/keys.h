#pragma once
// PC scan codes of the extended keys, which getch gives as 0 and then the code.
// Every display driver maps its keys to these, so a program sees the same codes
// whatever it runs on.

namespace platform::scan {

constexpr int shiftTab = 15;
constexpr int f1 = 59;  // F1 ... F10 are 59 ... 68
constexpr int f10 = 68;
constexpr int home = 71;
constexpr int up = 72;
constexpr int pageUp = 73;
constexpr int left = 75;
constexpr int center = 76;  // the keypad's 5 with Num Lock off
constexpr int right = 77;
constexpr int end = 79;
constexpr int down = 80;
constexpr int pageDown = 81;
constexpr int insert = 82;
constexpr int del = 83;
constexpr int f11 = 133;
constexpr int f12 = 134;

}  // namespace platform::scan

namespace platform {

// The character code a PC gives for a typed character: ASCII as it is, other
// characters by the PC's own character set (code page 437, so é is 130), and
// '?' for a character that set does not have, so that every typed character is
// one key wherever it was typed.
int pcCharacterCode(char32_t character);

}  // namespace platform
