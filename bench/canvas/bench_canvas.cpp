// Canvas layouts and repaint batching. Run under a display:
//   tests/tools/with-xvfb build/bench/canvas/canvas
// Prints, for tidy-tree and tile layout of 1,000, 4,000 and 16,000 nodes, the time per node
// and its ratio at 16,000 against 1,000 (near 1 when the layout is linear), then 1,000 icon
// moves in one bracket against 1,000 brackets: paints and time of each and their ratios.
#include <Xm/DrawingA.h>
#include <X11/Shell.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "GwArrayTile.h"
#include "GwCanvas.h"
#include "GwDrawIcon.h"
#include "GwTestHook.h"
#include "GwTree.h"

namespace {
using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()> &f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

GwRectobj *node(GwRectobj *parent, int w, int h)
{
    auto *o = new GwRectobj(parent);
    o->startSet();
    o->setWidth(w);
    o->setHeight(h);
    o->finishSet();
    return o;
}

// A tree of n nodes, each with up to four children, linked in one batch and laid out once.
double tree_layout(GwCanvas *canvas, int n)
{
    auto *tree = new GwTree(canvas);
    std::vector<GwRectobj *> nodes;
    tree->setBatchLayout(1);
    for (int i = 0; i < n; ++i) {
        nodes.push_back(node(tree, 40, 20));
        tree->addLink(i == 0 ? static_cast<GwRectobj *>(tree) : nodes[(i - 1) / 4], nodes.back());
    }
    const double t = seconds([&] { tree->setBatchLayout(0); });
    delete tree;
    return t;
}

// A tile of n children, fitted to 1,000 pixels of width.
double tile_layout(GwCanvas *canvas, int n)
{
    auto *tile = new GwArrayTile(canvas);
    tile->setLayout(GwTileColumnByColumn);
    const double t = seconds([&] {
        canvas->setDelayRepaint(1);
        for (int i = 0; i < n; ++i)
            node(tile, 20, 10);
        tile->setViewConstrainedRowsCols(1000);
        canvas->setDelayRepaint(0);
    });
    delete tile;
    return t;
}

void per_node(const char *what, GwCanvas *canvas, double (*run)(GwCanvas *, int))
{
    double first = 0, last = 0;
    for (int n : {1000, 4000, 16000}) {
        const double each = run(canvas, n) / n;
        std::printf("%s %6d nodes: %8.3f us/node\n", what, n, each * 1e6);
        (n == 1000 ? first : last) = each;
    }
    std::printf("%s per-node ratio 16000/1000: %.2f\n", what, last / first);
}
}  // namespace

int main(int argc, char **argv)
{
    XtAppContext app;
    Widget shell = XtOpenApplication(&app, "GwBench", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                     nullptr, 0);
    Widget area = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, shell, XmNwidth, 1000, XmNheight, 800,
                                          XmNresizePolicy, XmRESIZE_NONE, nullptr);
    XtRealizeWidget(shell);
    auto *canvas = new GwCanvas(nullptr, area);

    per_node("tree", canvas, tree_layout);
    per_node("tile", canvas, tile_layout);

    Display *d = XtDisplay(area);
    Pixmap image = XCreatePixmap(d, XtWindow(area), 16, 16, DefaultDepth(d, DefaultScreen(d)));
    auto *icon = new GwDrawIcon(canvas, image, 0, "moved", 0, 16, 16, DefaultDepth(d, DefaultScreen(d)));
    auto moves = [&](bool one_bracket) {
        gwTestHook().reset();
        const double t = seconds([&] {
            if (one_bracket)
                icon->startSet();
            for (int i = 0; i < 1000; ++i)
                icon->setX(i % 500);
            if (one_bracket)
                icon->finishSet();
            XSync(d, False);
        });
        return std::make_pair(gwTestHook().paints, t);
    };
    const auto [batched_paints, batched_time] = moves(true);
    const auto [single_paints, single_time] = moves(false);
    std::printf("1000 moves, one bracket:   %5d paints, %8.3f ms\n", batched_paints, batched_time * 1e3);
    std::printf("1000 moves, 1000 brackets: %5d paints, %8.3f ms\n", single_paints, single_time * 1e3);
    std::printf("ratio (1000 brackets / one): paints %.1f, time %.1f\n",
                double(single_paints) / std::max(batched_paints, 1), single_time / batched_time);
    delete canvas;
    return 0;
}
