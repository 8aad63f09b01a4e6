// The file chooser's five 16x16 pictures.
#include "File.h"

namespace {
// The first string gives width, height, number of colours and characters per pixel, and the
// strings after it must agree with it. "s BgColor" is a symbolic name that a loader may override;
// otherwise its grey is drawn, so this background is opaque.
const char *file_xpm[] = {
    "16 16 4 1", ". s BgColor c #bebebe", "k c #202020", "w c #ffffff", "g c #909090",
    "................", "...kkkkkkkk.....", "...kwwwwwwkk....", "...kwwwwwwkwk...", "...kwggggwkkkk..",
    "...kwwwwwwwwwk..", "...kwggggggwwk..", "...kwwwwwwwwwk..", "...kwggggggwwk..", "...kwwwwwwwwwk..",
    "...kwggggggwwk..", "...kwwwwwwwwwk..", "...kwggggggwwk..", "...kwwwwwwwwwk..", "...kkkkkkkkkkk..",
    "................"};
// Colour None makes the surroundings transparent, so loading this yields a mask as well as a
// pixmap.
const char *directory_xpm[] = {
    "16 16 7 1", ". c None", "k c #202020", "y c #e8c860", "o c #c8a040", "l c #f8e8a0", "d c #806020",
    "w c #ffffff",
    "................", "................", ".kkkkk..........", "kyyyyyk.........", "kyyyyyykkkkkkkk.",
    "kllllllllllllok.", "klyyyyyyyyyyyok.", "klyyyyyyyyyyyok.", "klyyyyyyyyyyyok.", "klyyyyyyyyyyyok.",
    "klyyyyyyyyyyyok.", "klyyyyyyyyyyyok.", "kooooooooooooodk", ".kkkkkkkkkkkkkk.", "................",
    "................"};
// Opaque like the plain file: "." is the BgColor grey here, not None.
const char *go_up_xpm[] = {
    "16 16 11 1", ". s BgColor c #bebebe", "k c #202020", "y c #e8c860", "o c #c8a040", "l c #f8e8a0",
    "d c #806020", "r c #c03020", "R c #e06040", "w c #ffffff", "g c #909090", "b c #4060c0",
    ".......r........", "......rRr.......", ".....rRRRr......", "....rRRRRRr.....", ".kkkkrRRrkk.....",
    "kyyyyyrRrk......", "kyyyyyrRrkkkkkk.", "kllllllllllllok.", "klyyyyyyyyyyyok.", "klyyyybbyyyyyok.",
    "klyyyyyyyyyyyok.", "klyyyyyyyyyyyok.", "kooooooooooooodk", ".kkkkkkkkkkkkkk.", ".....gggwg......",
    "................"};
const char *checked_out_xpm[] = {
    "16 16 5 1", ". c None", "k c #202020", "w c #ffffff", "g c #909090", "r c #c03020",
    "................", "...kkkkkkkk.....", "...kwwwwwwkk....", "...kwwwwwwkwk...", "...kwggggwkkkk..",
    "...kwwwwwwwwwk..", "...kwggggggwwk..", "...kwwwwwwwrrk..", "...kwgggggrrrk..", "...kwwwwwrrrwk..",
    "...kwggggrrrwk..", "...kwwwwrrrwwk..", "...kwgggkrwwwk..", "...kwwwkkwwwwk..", "...kkkkkkkkkkk..",
    "................"};
const char *sccs_xpm[] = {
    "16 16 4 1", ". c None", "k c #202020", "w c #ffffff", "b c #3050b0",
    "................", "...kkkkkkkk.....", "...kwwwwwwkk....", "...kwwwwwwkwk...", "...kwbbbbwkkkk..",
    "...kwbwwwwwwwk..", "...kwbbbbwwwwk..", "...kwwwwbwwwwk..", "...kwbbbbwwwwk..", "...kwwwwwwwwwk..",
    "...kwbbbbbbwwk..", "...kwwwwwwwwwk..", "...kwbbbbbbwwk..", "...kwwwwwwwwwk..", "...kkkkkkkkkkk..",
    "................"};
// The order is the numbering of DwFileGetXpmData, so a new picture goes at the end and the bound
// of 5 there grows with it.
const char **const pictures[] = {file_xpm, directory_xpm, go_up_xpm, checked_out_xpm, sccs_xpm};
}

char **DwFileGetXpmData(Widget, int n)
{
    // Numbers outside 0 to 4 give null. The result is the static table itself, not to be written
    // to or freed, and one number gives the same address each time, which suits a cache keyed by
    // pointer.
    return n >= 0 && n < 5 ? const_cast<char **>(pictures[n]) : nullptr;
}
