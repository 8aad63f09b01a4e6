// The workspace canvas of keystowtool, display-free: for 50 and 500 workspaces in trees of
// ten (a root and nine children), the time per workspace of loading them as one list, of
// loading them one list each, and of re-laying everything out after an orientation change,
// with the ratio at 500 against 50 (near 1 when the work per workspace does not grow).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ks_canvas.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()> &f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Boxes : Ks_icon_factory {
    GwRectobj *make_icon(GwRectobj *parent, Pixmap, Pixmap, const char *) override
    {
        auto *icon = new GwRectobj(parent);
        GwSetBracket bracket(icon);
        icon->setWidth(40);
        icon->setHeight(30);
        return icon;
    }
    void set_images(GwRectobj *, Pixmap, Pixmap) override {}
    void set_label(GwRectobj *, const char *) override {}
};

std::unique_ptr<Wsk_canvas> make_canvas()
{
    Ks_canvas_setup setup;
    setup.gw = new GwCanvas(nullptr);
    setup.icons = std::make_unique<Boxes>();
    setup.view_width = 600;
    setup.view_height = 400;
    return std::make_unique<Wsk_canvas>(std::move(setup));
}

// N workspaces under DIR with parent files: every tenth a root, the others its children.
std::vector<std::string> make_workspaces(const fs::path &dir, int n)
{
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) {
        const fs::path ws = dir / ("w" + std::to_string(i));
        fs::create_directories(ws / "Keystow_wsdata");
        if (i % 10) {
            FILE *parent = std::fopen((ws / "Keystow_wsdata" / "parent").c_str(), "w");
            std::fprintf(parent, "VERSION 1\n%s\n", paths[i - i % 10].c_str());
            std::fclose(parent);
        }
        paths.push_back(ws.string());
    }
    return paths;
}

Wsk_list_ptr<Wsk_wslist> list_of(const std::vector<std::string> &paths, std::size_t from, std::size_t to)
{
    Wsk_list_ptr<Wsk_wslist> list(new Wsk_wslist);
    for (std::size_t i = from; i < to; ++i) {
        Wsk_workspace ws(paths[i].c_str());
        list->add_new_copy(&ws);
    }
    return list;
}

struct Times {
    double one_list, single_loads, relayout;
};

Times measure(const fs::path &dir, int n)
{
    const std::vector<std::string> paths = make_workspaces(dir / std::to_string(n), n);
    Times t{};
    auto canvas = make_canvas();
    auto all = list_of(paths, 0, paths.size());
    t.one_list = seconds([&] { canvas->load_workspaces(all.get()); }) / n;
    canvas->set_orientation(WSK_CANVAS_HORIZONTAL);
    t.relayout = seconds([&] { canvas->layout(); }) / n;
    canvas = make_canvas();
    std::vector<Wsk_list_ptr<Wsk_wslist>> singles;
    for (std::size_t i = 0; i < paths.size(); ++i)
        singles.push_back(list_of(paths, i, i + 1));
    t.single_loads = seconds([&] {
                         for (auto &single : singles)
                             canvas->load_workspaces(single.get());
                     }) /
                     n;
    return t;
}

}  // namespace

int main()
{
    char pattern[] = "/tmp/ksbenchXXXXXX";
    const fs::path dir = mkdtemp(pattern);
    const Times small = measure(dir, 50), large = measure(dir, 500);
    fs::remove_all(dir);
    auto row = [](const char *what, double at50, double at500) {
        std::printf("%-22s %10.1f us %10.1f us   ratio %.2f\n", what, at50 * 1e6, at500 * 1e6, at500 / at50);
    };
    std::printf("%-22s %13s %13s\n", "per workspace", "at 50", "at 500");
    row("one list", small.one_list, large.one_list);
    row("single loads", small.single_loads, large.single_loads);
    row("re-layout", small.relayout, large.relayout);
    return 0;
}
