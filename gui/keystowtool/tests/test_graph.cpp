// The workspace graphs of the canvas without a display: attaching and adopting, unloading,
// reparenting, cycles, the canvas size, the scroll rule and the current-item variable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GwTree.h"
#include "ks_canvas.h"
#include "ks_curr_item.h"
#include "ks_gui_util.h"
#include "wsk_test_dir.h"

namespace {

namespace fs = std::filesystem;

// Icons as plain 40x30 objects; their images are remembered.
struct Plain_icons : Ks_icon_factory {
    // Points to the fixture's map: the factory itself is handed over to the canvas, while the
    // tests go on reading the images through the fixture.
    std::map<const GwRectobj *, Pixmap> *images;
    explicit Plain_icons(std::map<const GwRectobj *, Pixmap> *images) : images(images) {}
    // Gives every icon the same fixed size, so that layout has real extents to work with although
    // nothing is drawn. The second pixmap and the label are ignored.
    GwRectobj *make_icon(GwRectobj *parent, Pixmap image, Pixmap, const char *) override
    {
        auto *icon = new GwRectobj(parent);
        GwSetBracket bracket(icon);
        icon->setWidth(40);
        icon->setHeight(30);
        (*images)[icon] = image;
        return icon;
    }
    // Overwrites the entry, so the map holds the image set last, which is what image_of returns.
    void set_images(GwRectobj *icon, Pixmap image, Pixmap) override { (*images)[icon] = image; }
    void set_label(GwRectobj *, const char *) override {}
};

// Sets up a canvas without a display and gives the tests a short notation for workspace graphs.
// attach adds workspaces by directory name, node finds them again, and forest turns the resulting
// graphs into one string to compare. Every test starts with an empty canvas and its own temporary
// directory.
class Graphs : public ::testing::Test {
protected:
    void SetUp() override
    {
        tmp = std::make_unique<Wsk_test_dir>("ksgraph", ::testing::TempDir());
        dir = tmp->str();
        Ks_canvas_setup setup;
        // A null argument here gives a canvas that is not tied to a widget.
        setup.gw = new GwCanvas(nullptr);
        setup.icons = std::make_unique<Plain_icons>(&images);
        // Each image gets its own non-zero number, so a test can tell which one was chosen, and 0
        // stays free for a state without images.
        for (int i = 0; i < KS_IMAGE_COUNT; ++i)
            setup.images[i] = 100 + i;
        setup.view_width = 600;
        setup.view_height = 400;
        // The space a scrollbar takes from the view; the layout test meets it as 600 - 24.
        setup.scroll_allowance = 24;
        // Looks in the set at the time of the call, by the last path component. A test that wants
        // a conflict therefore fills the set before it attaches the workspace.
        setup.in_conflict = [this](Wsk_workspace *ws) { return conflicts.count(fs::path(ws->wsname()).filename()); };
        canvas = std::make_unique<Wsk_canvas>(std::move(setup));
    }
    // The canvas goes before the directory its workspaces lie in. Resetting an empty pointer does
    // nothing, so table tests may call TearDown and SetUp between cases, and the framework's own
    // call still follows at the end.
    void TearDown() override
    {
        canvas.reset();
        tmp.reset();
    }

    // Returns a new object at each call and creates the directory when needed. Two calls with one
    // name give different objects for the same workspace, so lookups have to compare workspaces
    // and not pointers. Asking for a name does not attach it.
    std::unique_ptr<Wsk_workspace> ws(const std::string &name)
    {
        fs::create_directories(dir / name / "Keystow_wsdata");
        return std::make_unique<Wsk_workspace>((dir / name).c_str());
    }
    // Attaches NAME under PARENT ("" for none).
    void attach(const std::string &name, const std::string &parent = "")
    {
        // The first workspace is a temporary that dies at the end of this statement, so its
        // pointer is good only for the call; the parent is passed on with its ownership.
        canvas->attach_ws(ws(name).get(), parent.empty() ? nullptr : ws(parent));
    }
    Wsk_graph_node *node(const std::string &name) { return canvas->wsk_find_node(ws(name).get()); }
    std::string name_of(const Wsk_graph_node *n) { return fs::path(n->get_workspace()->wsname()).filename(); }
    // "root(child(...) ...)" per graph, top to bottom, after rebuilding.
    std::string forest()
    {
        // The order matters: layout_graphs places the trees that rebuild_graphs has just brought
        // up to date.
        canvas->rebuild_graphs();
        canvas->layout_graphs();
        std::string out;
        for (Wsk_graph *g : canvas->get_graphs())
            out += (out.empty() ? "" : " ") + tree(g->get_root_node(), g);
        return out;
    }
    // Writes a node and, in parentheses, its children by recursion.
    std::string tree(const Wsk_graph_node *n, const Wsk_graph *g)
    {
        std::string out = name_of(n);
        std::string inner;
        for (const Wsk_graph_node *c : n->get_children())
            inner += (inner.empty() ? "" : " ") + (c == g->get_root_node() ? "^" + name_of(c) : tree(c, g));
        return inner.empty() ? out : out + "(" + inner + ")";
    }
    // The list takes copies, because each workspace made here is gone after its own statement.
    Wsk_list_ptr<Wsk_wslist> list(std::initializer_list<const char *> names)
    {
        Wsk_list_ptr<Wsk_wslist> l(new Wsk_wslist);
        for (const char *n : names)
            l->add_new_copy(ws(n).get());
        return l;
    }
    // The workspace has to be attached: node returns null for an unknown one, and its icon is read
    // without a check.
    Pixmap image_of(const std::string &name) { return images[node(name)->get_icon()]; }

    std::unique_ptr<Wsk_test_dir> tmp;
    fs::path dir;
    std::map<const GwRectobj *, Pixmap> images;
    std::set<std::string> conflicts;
    std::unique_ptr<Wsk_canvas> canvas;
};

// A workspace whose parent is not loaded starts a tree of its own. When the parent arrives it
// adopts the waiting children and takes over their place: X, C, Y and then P gives "X P(C) Y", not
// P at the end. Two workspaces that name each other form one graph, rooted at the one attached
// first.
TEST_F(Graphs, AttachAdoptsOrphansInPlaceOfTheirGraph)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> attach;  // name, parent
        std::string forest;
    } cases[] = {
        {{{"P", ""}, {"C", "P"}}, "P(C)"},
        {{{"C", "P"}, {"P", ""}}, "P(C)"},
        {{{"X", ""}, {"C", "P"}, {"Y", ""}, {"P", ""}}, "X P(C) Y"},
        {{{"C1", "P"}, {"C2", "P"}, {"P", "G"}, {"G", ""}}, "G(P(C1 C2))"},
        {{{"A", "B"}, {"B", "A"}}, "A(B(^A))"},
    };
    for (const Case &c : cases) {
        // Each case needs an empty canvas, as the graphs and their order would otherwise carry
        // over from the case before.
        TearDown();
        SetUp();
        for (const auto &[name, parent] : c.attach)
            attach(name, parent);
        EXPECT_EQ(forest(), c.forest);
    }
}

TEST_F(Graphs, ImagesTellConflictsAndCycles)
{
    // Set before K is attached, since the conflict test reads this set when the canvas asks.
    conflicts = {"K"};
    attach("A", "B");
    attach("B", "A");
    attach("K");
    // Called for its effect: the graphs are rebuilt and the images brought up to date; the string
    // is not needed.
    forest();
    EXPECT_EQ(image_of("A"), canvas->image(KS_IMG_NORMAL));
    // B carries the circular image because its child A is the root again; A itself keeps the
    // normal one.
    EXPECT_EQ(image_of("B"), canvas->image(KS_IMG_NORMAL_CIRC));
    EXPECT_EQ(image_of("K"), canvas->image(KS_IMG_CONFLICT));
    // On a cycle a node is reached again from itself and so counts as its own ancestor.
    EXPECT_TRUE(node("A")->is_ancestor(node("A")));
    EXPECT_TRUE(node("B")->is_ancestor(node("A")));
    // Unlinking the graph ends the cycle, so B must go back to the normal image.
    canvas->get_graphs()[0]->unlink();
    EXPECT_EQ(image_of("B"), canvas->image(KS_IMG_NORMAL));
}

// Checks the image getters in two ways: those named after one image, and those that go by the
// node's state. Each state selects four images, plain or circular and with or without highlight.
TEST_F(Graphs, NamedAndStateImages)
{
    attach("A");
    Wsk_graph_node *a = node("A");
    const std::pair<Pixmap, Ks_image> named[] = {
        {a->get_ws_normal_image(), KS_IMG_NORMAL},
        {a->get_ws_normal_hilite_image(), KS_IMG_NORMAL_HILITE},
        {a->get_ws_normal_circular_image(), KS_IMG_NORMAL_CIRC},
        {a->get_ws_normal_circular_hilite_image(), KS_IMG_NORMAL_CIRC_HILITE},
        {a->get_ws_conflict_image(), KS_IMG_CONFLICT},
        {a->get_ws_conflict_hilite_image(), KS_IMG_CONFLICT_HILITE},
        {a->get_ws_conflict_circular_image(), KS_IMG_CONFLICT_CIRC},
        {a->get_ws_conflict_circular_hilite_image(), KS_IMG_CONFLICT_CIRC_HILITE},
    };
    for (const auto &[image, which] : named)
        EXPECT_EQ(image, canvas->image(which)) << which;
    struct Case {
        int state;
        Pixmap image, hilite, circular, circular_hilite;
    } cases[] = {
        {WSK_WS_NORMAL, canvas->image(KS_IMG_NORMAL), canvas->image(KS_IMG_NORMAL_HILITE),
         canvas->image(KS_IMG_NORMAL_CIRC), canvas->image(KS_IMG_NORMAL_CIRC_HILITE)},
        {WSK_WS_CONFLICT, canvas->image(KS_IMG_CONFLICT), canvas->image(KS_IMG_CONFLICT_HILITE),
         canvas->image(KS_IMG_CONFLICT_CIRC), canvas->image(KS_IMG_CONFLICT_CIRC_HILITE)},
        {3, 0, 0, 0, 0},  // a state without images
    };
    for (const Case &c : cases) {
        // The state is set directly here, without a conflict in the workspace, so only the choice
        // by state is tested.
        a->set_state(c.state);
        EXPECT_EQ(a->get_state(), c.state);
        EXPECT_EQ(a->get_state_image(), c.image) << c.state;
        EXPECT_EQ(a->get_state_hilite_image(), c.hilite) << c.state;
        EXPECT_EQ(a->get_state_circular_image(), c.circular) << c.state;
        EXPECT_EQ(a->get_state_circular_hilite_image(), c.circular_hilite) << c.state;
        EXPECT_EQ(a->calculate_image(), c.image) << c.state;  // not circular
    }
}

// find_ws gets a newly made workspace and still finds the node, so it compares workspaces;
// find_node looks for the node itself. Both return null when the list, even an empty one, does not
// hold it.
TEST_F(Graphs, NodeListFindsByWorkspaceAndByNode)
{
    attach("A");
    attach("B");
    const Wsk_graph_node_list &nodes = canvas->get_all_nodes();
    EXPECT_EQ(find_ws(nodes, ws("B").get()), node("B"));
    EXPECT_EQ(find_ws(nodes, ws("C").get()), nullptr);
    EXPECT_EQ(find_node(nodes, node("A")), node("A"));
    Wsk_graph_node_list only_a{node("A")};
    EXPECT_EQ(find_node(only_a, node("B")), nullptr);
    EXPECT_EQ(find_ws(Wsk_graph_node_list{}, ws("A").get()), nullptr);
}

TEST_F(Graphs, CanvasFindsByIconAndByTree)
{
    attach("A");
    attach("B", "A");
    attach("C");
    // Brings the trees up to date first, as the lookups below need a tree for each graph.
    forest();
    const Wsk_graph_list &graphs = canvas->get_graphs();
    ASSERT_EQ(graphs.size(), 2u);
    EXPECT_EQ(canvas->gw_find_node(node("B")->get_icon()), node("B"));
    EXPECT_EQ(canvas->gw_find_graph(graphs[1]->get_gw_tree()), graphs[1]);
    // A tree is no node's icon, an icon no graph's tree.
    EXPECT_EQ(canvas->gw_find_node(graphs[0]->get_gw_tree()), nullptr);
    EXPECT_EQ(canvas->gw_find_graph(node("A")->get_icon()), nullptr);
    EXPECT_EQ(canvas->gw_find_node(nullptr), nullptr);
    EXPECT_EQ(canvas->gw_find_graph(nullptr), nullptr);
}

// Every structural operation ends its delayed repainting, also one that finds nothing to do.
TEST_F(Graphs, DelayedRepaintingNestsAndEnds)
{
    EXPECT_EQ(canvas->get_delay_repaint(), 0);
    // Delayed repainting is a counter: 1 adds a level and 0 takes one away. Two levels need two
    // ends, and the third 0 below must leave the count at 0 rather than take it negative.
    canvas->set_delay_repaint(1);
    canvas->set_delay_repaint(1);
    EXPECT_EQ(canvas->get_delay_repaint(), 2);
    canvas->set_delay_repaint(0);
    canvas->set_delay_repaint(0);
    canvas->set_delay_repaint(0);
    EXPECT_EQ(canvas->get_delay_repaint(), 0);
    canvas->load_workspaces(list({"A", "B"}).get());
    // No node exists for "missing", so this rename and the reparenting after it have nothing to
    // change, yet they must leave the counter balanced.
    canvas->rename_workspace(ws("missing").get(), ws("other"));
    canvas->reparent_workspace(ws("missing").get(), nullptr);
    canvas->unload_workspaces(list({"B"}).get());
    // Here the parent comes first and the new workspace second, the reverse of the fixture's
    // attach: N ends up under A.
    canvas->add_workspace(ws("A").get(), ws("N").get());
    canvas->layout();
    EXPECT_EQ(canvas->get_delay_repaint(), 0);
    EXPECT_EQ(forest(), "A(N)");
}

// A wanted style or orientation becomes current only when layout applies it.
TEST_F(Graphs, LayoutMakesTheWantedViewCurrent)
{
    attach("A");
    EXPECT_EQ(canvas->get_curr_name_style(), WSK_CANVAS_FULL_NAMES);
    EXPECT_EQ(canvas->get_curr_orientation(), WSK_CANVAS_VERTICAL);
    canvas->set_name_style(WSK_CANVAS_SHORT_NAMES);
    canvas->set_orientation(WSK_CANVAS_HORIZONTAL);
    // The wanted style is already set at this point, but the current one may change only in
    // layout.
    EXPECT_EQ(canvas->get_curr_name_style(), WSK_CANVAS_FULL_NAMES);
    canvas->layout();
    EXPECT_EQ(canvas->get_curr_name_style(), WSK_CANVAS_SHORT_NAMES);
    EXPECT_EQ(canvas->get_curr_orientation(), WSK_CANVAS_HORIZONTAL);
}

TEST_F(Graphs, NodeSettersKeepWhatTheyAreGiven)
{
    attach("A");
    attach("B");
    Wsk_graph_node *a = node("A");
    a->set_label("shown");
    EXPECT_STREQ(a->get_label(), "shown");
    a->set_children({node("B")});
    EXPECT_EQ(a->get_children(), Wsk_graph_node_list{node("B")});
    // The borrowed child is taken out again, so that A and B are separate trees when the graphs
    // are rebuilt below.
    a->set_children({});
    // The node takes over the new workspace and from then on is found under that name; the node
    // object stays the same.
    a->set_workspace(ws("A2"));
    EXPECT_EQ(name_of(a), "A2");
    EXPECT_EQ(node("A2"), a);
    GwRectobj *icon = a->get_icon();
    // Gives the node the icon it already has, which must leave that icon in place; the tree below
    // is treated alike.
    a->set_icon(icon);
    EXPECT_EQ(a->get_icon(), icon);
    forest();
    Wsk_graph *g = canvas->get_graphs()[0];
    GwTree *tree = g->get_gw_tree();
    g->set_gw_tree(tree);
    EXPECT_EQ(g->get_gw_tree(), tree);
    const Wsk_graph_node_list nodes = g->get_graph_nodes();
    g->set_graph_nodes({});
    EXPECT_TRUE(g->get_graph_nodes().empty());
    // Puts the nodes back, so that the graph is complete again when the canvas is taken down.
    g->set_graph_nodes(nodes);
    EXPECT_EQ(g->get_graph_nodes(), nodes);
}

// A and B form a cycle and Z stands outside it. A walk up from either would circle forever if it
// stopped only at the target or at a node without a parent, so the search has to notice that it
// has come round.
TEST_F(Graphs, IsAncestorEndsOnACycleThatDoesNotHoldTheTarget)
{
    attach("A", "B");
    attach("B", "A");
    attach("Z");
    EXPECT_FALSE(node("A")->is_ancestor(node("Z")));
    EXPECT_FALSE(node("Z")->is_ancestor(node("A")));
}

// Every case starts from "X P(M(C1(G) C2)) Y". When a node goes, its children become trees in
// their old order, behind the tree they came from or in its place when the root itself went. For
// {C1, M}, G first becomes a tree after P's, then C2 comes between them: "X P C2 G Y".
TEST_F(Graphs, UnloadLeavesChildrenAsNewTreesInOrder)
{
    struct Case {
        std::initializer_list<const char *> unload;
        std::string forest;
    } cases[] = {
        {{"M"}, "X P C1(G) C2 Y"},
        {{"P"}, "X M(C1(G) C2) Y"},
        {{"P", "M", "C1", "C2", "G"}, "X Y"},
        {{"C1", "M"}, "X P C2 G Y"},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        for (auto [name, parent] : {std::pair{"X", ""}, {"P", ""}, {"M", "P"}, {"C1", "M"}, {"C2", "M"},
                                    {"G", "C1"}, {"Y", ""}})
            attach(name, parent);
        // The graphs have to stand before the unload, so that it works on built trees.
        forest();
        canvas->unload_workspaces(list(c.unload).get());
        EXPECT_EQ(forest(), c.forest) << c.forest;
    }
}

// Each of the three is an ancestor of the others. Unloading B cuts the ring there: its child C
// becomes the root, A stays under C, and no "^" is left because A no longer has a child.
TEST_F(Graphs, UnloadBreaksACycleAtItsNextNode)
{
    attach("A", "C");
    attach("B", "A");
    attach("C", "B");
    EXPECT_EQ(forest(), "A(B(C(^A)))");
    canvas->unload_workspaces(list({"B"}).get());
    EXPECT_EQ(forest(), "C(A)");
}

// Every case starts from "P(M(C) Q)". A node may go under its own descendant, which makes a cycle:
// M under C leaves P's tree as "M(C(^M))", while the root P under C keeps its whole tree and
// closes it through C.
TEST_F(Graphs, Reparent)
{
    struct Case {
        const char *node, *under;  // "" for none
        std::string forest;
    } cases[] = {
        {"M", "", "P(Q) M(C)"},
        {"M", "Q", "P(Q(M(C)))"},
        {"M", "C", "P(Q) M(C(^M))"},
        {"P", "C", "P(M(C(^P)) Q)"},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        for (auto [name, parent] : {std::pair{"P", ""}, {"M", "P"}, {"C", "M"}, {"Q", "P"}})
            attach(name, parent);
        forest();
        // A null target means no parent; the node then becomes a tree of its own.
        canvas->reparent_workspace(ws(c.node).get(), *c.under ? ws(c.under).get() : nullptr);
        EXPECT_EQ(forest(), c.forest) << c.node << " under " << c.under;
    }
    // Looks at the state the last case left: C has the root P as its child and so shows the
    // circular image.
    EXPECT_EQ(image_of("C"), canvas->image(KS_IMG_NORMAL_CIRC));
}

// A refused check returns false and gives its reason to the reparent_abort callback. Moving a
// parent under its own child is not refused, since cycles are allowed.
TEST_F(Graphs, ReparentChecksReportTheirRefusal)
{
    std::string refused;
    // Keeps the last text only, so each refusal is compared directly after the check that caused
    // it.
    canvas->callbacks().reparent_abort = [&refused](const char *text) { refused = text; };
    attach("P");
    attach("C", "P");
    forest();
    // A null target asks for no parent at all, which P already has.
    EXPECT_FALSE(node("P")->reparent_check(nullptr));
    EXPECT_EQ(refused, "Workspace already has no parent");
    EXPECT_FALSE(node("C")->reparent_check(node("P")));
    EXPECT_EQ(refused, "Workspace is already a child of target workspace");
    EXPECT_FALSE(node("C")->reparent_check(node("C")));
    EXPECT_EQ(refused, "Reparent aborted");
    EXPECT_TRUE(node("P")->reparent_check(node("C")));
}

// A drop with Control reparents; without it the drop goes to the propagation callback.
TEST_F(Graphs, DropsReparentWithControlAndPropagateWithout)
{
    std::vector<std::string> reparents, propagations;
    // A drop on empty canvas has no target workspace; it is written as "-".
    auto name = [](const Wsk_workspace *w) { return w ? fs::path(w->wsname()).filename().string() : "-"; };
    canvas->callbacks().reparent = [&](const Wsk_workspace *w, const Wsk_workspace *to) {
        reparents.push_back(name(w) + ">" + name(to));
        return 0;
    };
    canvas->callbacks().propagate = [&](const Wsk_workspace *w, const Wsk_workspace *on) {
        propagations.push_back(name(w) + ">" + name(on));
    };
    attach("P");
    attach("C", "P");
    attach("Q");
    forest();
    XEvent plain{}, control{};
    plain.type = control.type = ButtonRelease;
    // The modifier is read from the button event, so the two events differ in this field alone.
    control.xbutton.state = ControlMask;
    ks_workspace_drop(node("P")->get_icon(), node("C"), &plain);
    ks_workspace_drop(node("C")->get_icon(), nullptr, &plain);
    ks_workspace_drop(node("C")->get_icon(), node("Q"), &control);
    // Without a dragged icon there is nothing to propagate, and setup_propagation with a null
    // source is ignored in the same way. That is why five requests without Control leave only
    // three entries.
    ks_workspace_drop(nullptr, node("Q"), &plain);
    canvas->setup_propagation(nullptr, node("Q"));
    canvas->setup_propagation(node("Q"), node("P"));
    EXPECT_EQ(propagations, (std::vector<std::string>{"P>C", "C>-", "Q>P"}));
    EXPECT_EQ(reparents, std::vector<std::string>{"C>Q"});
}

// Follows the canvas through three settings: content smaller than the view, a view too low for the
// content, and changed spacings. Positions are computed from the tree heights, so the test does
// not depend on how high a tree is.
TEST_F(Graphs, LayoutStacksTreesAndSizesTheCanvas)
{
    attach("A");
    attach("B");
    forest();
    // A reference to the canvas's own list, so it also shows the trees attached further down.
    const auto &graphs = canvas->get_graphs();
    EXPECT_EQ(graphs[0]->get_gw_tree()->getY(), 1);
    EXPECT_EQ(graphs[1]->get_gw_tree()->getY(), 1 + graphs[0]->get_gw_tree()->getHeight());
    EXPECT_EQ(canvas->get_canvas_width(), 600);
    EXPECT_EQ(canvas->get_canvas_height(), 400);
    // Two trees with icons 30 high do not fit into 50. The canvas takes the height of its content,
    // and its width gives up 24 to the scrollbar, which leaves 576.
    canvas->set_view_size(600, 50);
    canvas->layout_graphs();
    EXPECT_EQ(canvas->get_canvas_height(), canvas->get_height());
    EXPECT_EQ(canvas->get_canvas_width(), 600 - 24);
    // The spacing is stored at once but moves the trees only at the next layout.
    canvas->set_graph_spacing(7);
    EXPECT_EQ(canvas->get_graph_spacing(), 7);
    canvas->layout_graphs();
    EXPECT_EQ(graphs[1]->get_gw_tree()->getY(), 1 + graphs[0]->get_gw_tree()->getHeight() + 7);
    // The parent distance is given to trees made after it is set: a parent and child further
    // apart than in the tree made before.
    attach("P");
    attach("C", "P");
    forest();
    // back() is the tree of P and C here, made with the old distance; after the next attachments
    // it is the tree of Q and D. The view is vertical, so a greater distance between parent and
    // child shows in the height.
    const int before = graphs.back()->get_gw_tree()->getHeight();
    canvas->set_graph_node_spacing(40);
    attach("Q");
    attach("D", "Q");
    forest();
    EXPECT_GT(graphs.back()->get_gw_tree()->getHeight(), before);
}

// The result is 1 only when exactly one icon is selected. With nothing selected the name is
// emptied, but with two selected it still holds B's path, so a caller has to go by the result and
// not by the name.
TEST_F(Graphs, SingleSelectedName)
{
    attach("A");
    attach("B");
    EXPECT_EQ(forest(), "A B");
    std::string name = "old";
    EXPECT_EQ(Wsk_gui_util::get_single_sel_ws_name(*canvas, name), 0);
    EXPECT_EQ(name, "");
    canvas->get_gw_canvas()->addToSelectedList(node("B")->get_icon());
    EXPECT_EQ(Wsk_gui_util::get_single_sel_ws_name(*canvas, name), 1);
    EXPECT_EQ(name, (dir / "B").string());
    canvas->get_gw_canvas()->addToSelectedList(node("A")->get_icon());
    EXPECT_EQ(Wsk_gui_util::get_single_sel_ws_name(*canvas, name), 0);
    EXPECT_EQ(name, (dir / "B").string());
}

TEST(CanvasRules, ExtentAndScrollValue)
{
    // The canvas fills the view less the allowance when the content fits there: 100 in 600 with 24
    // gives 576. Content of 590 no longer fits into 576 and gets the full 600, and larger content
    // sets the size itself.
    struct Extent {
        int content, view, allowance, canvas;
    } extents[] = {{100, 600, 0, 600}, {100, 600, 24, 576}, {590, 600, 24, 600}, {700, 600, 24, 700}};
    for (const Extent &e : extents)
        EXPECT_EQ(ks_canvas_extent(e.content, e.view, e.allowance), e.canvas);
    // No value means that no scrolling is needed. An item from 900 to 940 needs 940 - 300 = 640 to
    // end at the slider's end. One from 980 to 1020 would need 720, but the value may not pass
    // 1000 - 300 = 700.
    struct Scroll {
        int minimum, maximum, value, slider, start, extent;
        std::optional<int> wanted;
    } scrolls[] = {
        {0, 1000, 0, 300, 100, 40, std::nullopt},  // in view
        {0, 1000, 0, 300, 900, 40, 640},           // after the slider: its end at the slider's end
        {0, 1000, 500, 300, 100, 40, 100},         // before the value
        {0, 1000, 0, 300, 980, 40, 700},           // no further than maximum - slider
        {0, 300, 0, 300, 900, 40, std::nullopt},   // the slider covers everything
    };
    for (const Scroll &s : scrolls)
        EXPECT_EQ(ks_scroll_value(s.minimum, s.maximum, s.value, s.slider, s.start, s.extent), s.wanted);
}

// Each callback has a default that can be called before anything is installed. The defaults report
// on stderr and do not touch their arguments, so null is accepted here.
TEST(CanvasCallbacks, DefaultsSayTheyNeedInstalling)
{
    Ks_canvas_callbacks callbacks;
    testing::internal::CaptureStderr();
    callbacks.dbl_click(nullptr);
    callbacks.rename_init(nullptr);
    callbacks.rename(nullptr);
    callbacks.rename_abort("");
    callbacks.delete_key();
    callbacks.reparent(nullptr, nullptr);
    callbacks.reparent_abort("");
    callbacks.propagate(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Double click callback needs to be installed\n"
              "Rename init callback needs to be installed\n"
              "Rename callback needs to be installed\n"
              "Rename abort callback needs to be installed\n"
              "Delete key callback needs to be installed\n"
              "Reparent callback needs to be installed\n"
              "Reparent abort callback needs to be installed\n"
              "Propagation callback needs to be installed\n");
}

// The name is what follows the last slash: the whole text when there is none, and an empty string
// when the path ends with one.
TEST(CanvasNames, BaseName)
{
    EXPECT_STREQ(compute_basename("/a/b/c"), "c");
    EXPECT_STREQ(compute_basename("plain"), "plain");
    EXPECT_STREQ(compute_basename("/a/"), "");
}

}  // namespace

namespace {

TEST(CurrentItem, TakesAnyLengthAndKeepsOldTexts)
{
    set_keystow_curr_item("/short");
    // getenv returns a pointer to the stored text, not a copy. This one is read again after the
    // variable has changed, so the setter may neither free nor overwrite the earlier text.
    const char *before = std::getenv("KEYSTOW_CURR_ITEM");
    // 1010 characters with the slash, to show that the text is not cut at a short fixed length.
    const std::string long_path = "/" + std::string(1009, 'p');
    set_keystow_curr_item(long_path.c_str());
    EXPECT_EQ(std::getenv("KEYSTOW_CURR_ITEM"), long_path);
    EXPECT_STREQ(before, "/short");
    // Null leaves the variable set but empty; if it were removed, getenv would return null.
    set_keystow_curr_item(nullptr);
    EXPECT_STREQ(std::getenv("KEYSTOW_CURR_ITEM"), "");
}

}  // namespace
