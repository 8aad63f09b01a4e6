/*
 * Writes the canvases of the process as text for the GUI test dump, one JSON object per line for
 * each canvas and each drawn object. Adding a canvas installs GwCanvasDumpWrite as a dump source;
 * when run, it hands the registered canvases to a Writer, which walks each tree from parent to
 * children and numbers everything as it goes. Those numbers tie the lines together, and pixmaps
 * appear under the names given by gw_dump_name_pixmap.
 */
#include "GwCanvasDump.h"

#include <cxxabi.h>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "DwTestDump.h"
#include "GwArrayTile.h"
#include "GwCanvas.h"
#include "GwDrawIcon.h"
#include "GwDrawLine.h"
#include "GwTree.h"

namespace {
std::map<Pixmap, std::string> &pixmap_names()
{
    static std::map<Pixmap, std::string> names;
    return names;
}

std::string pixmap_name(Pixmap p)
{
    auto found = pixmap_names().find(p);
    return found != pixmap_names().end() ? found->second : std::to_string(p);
}

std::string class_name(const GwRectobj &object)
{
    int status = 0;
    // The demangler allocates with malloc, hence std::free; if it fails, the raw type name is
    // used.
    std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? name.get() : typeid(object).name();
}

// Names from the application shell down to w, joined by ".".
std::string widget_path(Widget w)
{
    std::string path = XtName(w);
    for (Widget p = XtParent(w); p; p = XtParent(p))
        path = std::string(XtName(p)) + "." + path;
    return path;
}

// Made afresh for each dump, since ids are keyed by object address and mean nothing once objects
// come and go.
class Writer {
public:
    explicit Writer(std::ostream &out) : out(out) {}

    void canvas(GwCanvas *c)
    {
        int root_x = 0, root_y = 0;
        Window child;
        Display *d = c->canvasContext ? c->canvasContext->display : nullptr;
        if (d && c->getWindow())
            XTranslateCoordinates(d, c->getWindow(), DefaultRootWindow(d), 0, 0, &root_x, &root_y, &child);
        const XRectangle &r = c->getRect();
        // Without a drawing area the name is empty and the path is just #canvas.
        area = c->getDrawingArea() ? widget_path(c->getDrawingArea()) : "";
        out << "{\"path\":" << DwTestDumpQuote(area + "#canvas") << ",\"canvas\":" << DwTestDumpQuote(area)
            << ",\"x\":" << root_x << ",\"y\":" << root_y << ",\"width\":" << r.width << ",\"height\":" << r.height
            << ",\"selectedCount\":" << c->selectedCount << "}\n";
        // Numbered before its children, which look up this id as their parent or canvas. The first
        // canvas is 0, its first child 1 and that child's own first child 2.
        ids[c] = next++;
        for (GwListNode *n = c->getChildren(); n; n = n->next)
            object(static_cast<GwRectobj *>(n->data), c);
    }

private:
    void object(GwRectobj *o, GwCanvas *c)
    {
        const int id = ids[o] = next++;
        const XRectangle &r = o->getRect();
        GwRectobj *parent = o->getParent();
        out << "{\"path\":" << DwTestDumpQuote(area + "#" + std::to_string(id)) << ",\"id\":" << id
            << ",\"parent\":" << (parent ? ids[parent] : -1) << ",\"canvasId\":" << ids[c]
            << ",\"class\":" << DwTestDumpQuote(class_name(*o)) << ",\"x\":" << r.x << ",\"y\":" << r.y
            << ",\"width\":" << r.width << ",\"height\":" << r.height << ",\"shown\":" << o->getShow()
            << ",\"selectable\":" << o->getSelectable() << ",\"selected\":" << o->getSelected();
        if (auto *text = dynamic_cast<GwDrawText *>(o); text && text->getString())
            out << ",\"text\":" << DwTestDumpQuote(text->getString());
        if (auto *icon = dynamic_cast<GwDrawIcon *>(o)) {
            if (icon->getLabelObject() && icon->getLabelObject()->getString())
                out << ",\"label\":" << DwTestDumpQuote(icon->getLabelObject()->getString());
            if (icon->getImageObject())
                images(*icon->getImageObject());
        }
        if (auto *image = dynamic_cast<GwDrawImage *>(o))
            images(*image);
        // The tile's key data must be present before its column and row are asked for.
        if (auto *tile = dynamic_cast<GwArrayTile *>(parent); tile && o->getKeyData(GwArrayTileKey))
            out << ",\"cell\":[" << tile->getColumn(o) << "," << tile->getRow(o) << "]";
        if (auto *tree = dynamic_cast<GwTree *>(parent); tree && o->getKeyData(GwTreeKey)) {
            GwRectobj *link = tree->getLinkFrom(o);
            out << ",\"link\":" << (link == tree->getRoot() ? "\"root\"" : link ? std::to_string(ids[link]) : "null");
        }
        if (auto *line = dynamic_cast<GwDrawLine *>(o))
            out << ",\"points\":[" << line->getX0(0) << "," << line->getY0(0) << "," << line->getX1(0) << ","
                << line->getY1(0) << "],\"style\":" << line->getLineStyle();
        // Closes the line before the recursion, so that children get lines of their own instead of
        // nesting.
        out << "}\n";
        for (GwListNode *n = o->getChildren(); n; n = n->next)
            object(static_cast<GwRectobj *>(n->data), c);
    }

    void images(const GwDrawImage &image)
    {
        if (image.getImage())
            out << ",\"image\":" << DwTestDumpQuote(pixmap_name(image.getImage()));
        if (image.getHiliteImage())
            out << ",\"hilite\":" << DwTestDumpQuote(pixmap_name(image.getHiliteImage()));
    }

    std::ostream &out;
    std::string area;  // name path of the current canvas's drawing area
    std::map<const GwRectobj *, int> ids;
    // Runs on from one canvas to the next, so an id is unique within a dump.
    int next = 0;
};
}  // namespace

// Naming a pixmap again replaces the name; a null name prints as an empty string.
void gw_dump_name_pixmap(Pixmap pixmap, const char *name) { pixmap_names()[pixmap] = name ? name : ""; }

void GwCanvasDumpWrite(std::ostream &out)
{
    Writer writer(out);
    for (GwListNode *n = getGwApplication()->canvases; n; n = n->next)
        writer.canvas(static_cast<GwCanvas *>(n->data));
}

void GwCanvasDumpInstall()
{
    // addCanvas calls this for every canvas; the flag keeps the source from being added, and the
    // canvases dumped, more than once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    DwTestDumpAddSource(GwCanvasDumpWrite);
}
