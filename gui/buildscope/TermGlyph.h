// Named glyph images for marks, the process's table of them and the glyph gutter: slots of
// images by glyph index (character codes from 48) and up to eight custom highlight colours.
#pragma once
#include <X11/Intrinsic.h>
#include <string>

class TermGlyph {
public:
    TermGlyph(const char *name, const char *imageFile, Pixel colour);
    TermGlyph(const char *name, const char *imageFile);
    TermGlyph(const TermGlyph &) = delete;
    TermGlyph &operator=(const TermGlyph &) = delete;
    ~TermGlyph();

    // Enters the glyph into the table (and the gutter): false when one of its name is there.
    bool addToLocalGlyphTable(void *cookie);
    bool isType(const char *type) const { return name == type; }
    // The image for SIZE: <file>2.xpm up to 11, <file>1.xpm up to 15, <file>.xpm from 16 (and
    // for 0 or less); the file itself when the sized one cannot be read; 0 without one.
    Pixmap getImage(Widget widget, int size);
    void updateGlyph(Widget widget, int size);

    std::string name;
    std::string imageFile;  // without ".xpm"; empty: none
    Pixmap image = 0;
    int imageSize = 12;
    Pixel colour = 0;
    bool defaultColours;
    int glyphIndex = -1;
    void *cookie = nullptr;
};

int getNGlyphs();
TermGlyph *getTermGlyph(const char *name);
TermGlyph *getTermGlyphByIndex(int index);
int getTermGlyphIndex(const char *name);
void deleteTermGlyphsByCookie(void *cookie);

// The gutter slot of glyph index INDEX: INDEX, -1 past the character range (above 208).
int registerGutterGlyph(int index);
// The custom colour position of glyph INDEX (1 to 8; 9 when all eight are taken by others).
int glyphColourPosition(int index);
// Sets "customColor%d" for every custom colour in use, and "glyphGutter" to the widest
// glyph + 2.
void InitCustomColors(Widget widget);
void InitGlyphGutter(Widget widget);
