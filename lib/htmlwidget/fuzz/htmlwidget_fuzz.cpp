// Fuzz entry point: parses the bytes, reads every attribute of every tag by the names in its
// own text, measures every text run and lays the document out under three character sets;
// the bytes also go as a file to the XPM readers and through the image cache.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "HTMLcharset.h"
#include "HTMLimage.h"
#include "HTMLparse.h"
#include "html_layout_fixture.h"

namespace {

void read_attributes(const char *tag)
{
    std::string text(tag);
    size_t n = text.find_first_of(" \t\n\r\f\v");
    const std::string name = text.substr(0, n);
    for (size_t i = 0; i < text.size();) {
        size_t b = text.find_first_not_of(" \t\n\r\f\v=\"", i);
        if (b == std::string::npos)
            break;
        size_t e = text.find_first_of(" \t\n\r\f\v=\"", b);
        if (e == std::string::npos)
            e = text.size();
        std::free(ParseMarkTag(tag, name.c_str(), text.substr(b, e - b).c_str()));
        i = e;
    }
}

int parse_colour(void *, const char *spec, XColor *c)
{
    c->red = c->green = c->blue = static_cast<unsigned short>(std::strlen(spec) * 997);
    return spec[0] != '\0';
}

// The bytes as an image file: the version-1 reader, then the cache (both readers). Every
// input gets a path of its own so the cache reads it.
void read_as_image(const std::string &bytes)
{
    static int count = 0;
    const char *tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/htmlwidget_fuzz_" +
                             std::to_string(getpid()) + "_" + std::to_string(count++) + ".xpm";
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    } else {
        return;
    }
    HTMLImageColours colours{};
    colours.parse = parse_colour;
    if (FILE *f = std::fopen(path.c_str(), "r")) {
        HTMLRawImage raw{};
        if (HTMLReadXpm1(f, &colours, &raw))
            std::free(raw.pixels);
        std::fclose(f);
    }
    HTMLImageLoad(path.c_str(), &colours, 1, 0);
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string doc(reinterpret_cast<const char *>(data), size);
    read_as_image(doc);
    mark_up *list = HTMLParse(nullptr, doc.c_str());
    XFontStruct font = fixed_font(7, 10, 3);
    XFontStruct wide = fixed_font(14, 12, 4, 126);
    LayoutFixture layout;
    layout.ctx.body = list;
    for (int code : {1, 8, 130}) {
        layout.ctx.charset = code;
        int width = 300;
        FormatAll(&layout.ctx, &width);
        DocumentWidth(&layout.ctx, list);
    }
    for (mark_up *m = list; m != nullptr; m = m->next) {
        if (m->start != nullptr)
            read_attributes(m->start);
        if (m->text != nullptr) {
            int len = static_cast<int>(std::strlen(m->text));
            for (int code : {1, 8, 130}) {
                HTMLCharsetTextWidth(code, &font, &wide, m->text, len);
                HTMLCharsetTextWidth(code, &font, nullptr, m->text, len);
                int start = len / 2, end = len / 2;
                HTMLCharsetStartBound(code, m->text, len, &start);
                HTMLCharsetEndBound(code, m->text, len, &end);
                std::free(HTMLCharsetToCompoundText(code, strdup(m->text)));
            }
        }
    }
    layout.ctx.body = nullptr;
    FreeObjList(list);
    return 0;
}
