// The splash sheet's two pictures (XPM data made once) and the hidden view's lines.
#pragma once

constexpr int DW_SPLASH_WIDTH = 440;
constexpr int DW_SPLASH_HEIGHT = 420;
constexpr int DW_SPLASH_HIDDEN_LINES = 59;

// XPM data of the splash picture and of the alternate one; the fifth colour is the version's.
char **DwSplashPicture();
char **DwSplashAlternatePicture();
// The hidden lines, restored in place on the first call.
char (*DwSplashHiddenLines())[40];
// The reverse of the step the lines are stored with (rot13).
constexpr char DwSplashUnscramble(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>('a' + (c - 'a' + 13) % 26)
         : (c >= 'A' && c <= 'Z') ? static_cast<char>('A' + (c - 'A' + 13) % 26)
                                  : c;
}
