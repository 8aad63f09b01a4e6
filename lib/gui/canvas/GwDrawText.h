// A string on the canvas in a font set or a font structure (the canvas decides which).
#pragma once
#include <string>

#include "GwRectobj.h"

// A given canvas uses either fontSet or fontStruct; if that one is null, resetRect leaves the size
// as it was and paint draws no text.
class GwDrawText : public GwRectobj {
public:
    explicit GwDrawText(GwRectobj *parent);
    GwDrawText(GwRectobj *parent, const char *string);
    GwDrawText(GwRectobj *parent, XFontSet font_set, const char *string);
    GwDrawText(GwRectobj *parent, XFontStruct *font_struct, const char *string);
    ~GwDrawText() override;
    void paint(Drawable drawable, GwRectList *list) override;

    void setString(const char *string);
    // Null until setString has been given a non-null text, so an empty string can be told from
    // none.
    const char *getString() const { return hasString ? string.c_str() : nullptr; }
    void setFontSet(XFontSet font_set);
    XFontSet getFontSet() const { return fontSet; }
    void setFontSetExtents(const XRectangle *extents);
    void setFontStruct(XFontStruct *font_struct);
    XFontStruct *getFontStruct() const { return fontStruct; }
    void resetRect();
    void resetGC();

private:
    bool usesFontSets() const;

    std::string string;
    bool hasString = false;
    XFontSet fontSet = nullptr;
    XRectangle fontSetExtents{0, 0, 0, 0};
    XFontStruct *fontStruct = nullptr;
    // Shared GC from XtGetGC, given back with XtReleaseGC; null as long as resetGC has found no
    // canvas.
    GC gc = nullptr;
};
