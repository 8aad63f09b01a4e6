// The analyzer started in process on experiments written here: search paths, the help
// service's command lines, the window after opening, the choices, further windows, the open
// and delete messages of the choosers, the dialogs and the message box.
#include <gtest/gtest.h>

#include "coverage.h"
#include "experiment.h"
#include "exp_fixture.h"

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DwHelp.h"
#include "File.h"
#include "an_dialogs.h"
#include "an_messages.h"
#include "an_open.h"
#include "an_startup.h"
#include "an_window.h"
#include "wsk_test_dir.h"

namespace {

namespace fs = std::filesystem;

// Root of all experiments written here, made once by SetUpTestSuite. It is also the process's
// working directory from then on, so relative names resolve in it.
std::unique_ptr<Wsk_test_dir> dir;
// Null until the analyzer has been started; SetUpTestSuite takes a non-null value as the sign that
// there is nothing left to set up.
XtAppContext app = nullptr;
std::string display_name;

std::string path(const std::string& name) { return dir->str() + "/" + name; }

// Writes NAME.er and its directory NAME.exp.
void write(const std::string& name, const fixture::Experiment_files& e) {
  fixture::write_experiment(dir->str(), e, name, name + ".exp");
}

// t1 as NAME, its pointer file naming NAME.exp.
fixture::Experiment_files t1(const std::string& name, int version = 4,
                             std::uint32_t magic = Experiment::magic) {
  // The fixture's pointer file is replaced because write() stores the directory under the
  // experiment's own name: for "again" the pointer has to say again.exp.
  fixture::Experiment_files e = fixture::t1(version);
  e.pointer = fixture::pointer_file(version, "host", name + ".exp", magic);
  return e;
}

void write_t1(const std::string& name, int version = 4,
              std::uint32_t magic = Experiment::magic) {
  write(name, t1(name, version, magic));
}

// Handles only what is already pending and never waits, so a timer due later is not run; use
// run_for() for that. The limit of 200 keeps a steady stream of events from hanging a test.
void settle() {
  for (int i = 0; i < 200 && XtAppPending(app); ++i) XtAppProcessEvent(app, XtIMAll);
}

// Runs the event loop for a while: a new Help menu finishes its start-up from timers, which must
// have run before its window goes.
void run_for(int ms) {
  // The timer writes to this local through its pointer, so the function must not return before the
  // timer has fired; the loop below ends on nothing else. XtAppProcessEvent blocks while nothing
  // is due, so the wait does not spin.
  bool done = false;
  XtAppAddTimeOut(app, ms, [](XtPointer d, XtIntervalId*) { *static_cast<bool*>(d) = true; }, &done);
  while (!done) XtAppProcessEvent(app, XtIMAll);
}

// A plain name matches a direct child of root, popup shells included; a leading "*" matches at any
// depth. A miss is recorded as a failure under the name looked for.
Widget find(Widget root, const char* name) {
  Widget w = XtNameToWidget(root, name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

std::string chooser_message(Widget chooser) {
  return label_text(DwFileGetChild(chooser, DW_FILE_MESSAGE));
}

// Presses a chooser's OK with NAME as the chosen file.
void choose(Widget chooser, XtCallbackProc callback, const std::string& name) {
  // The callback structure takes writable characters, hence the copy. It and the arrays around it
  // are locals, valid only while the callback runs.
  std::string value = name;
  char* values[] = {value.data()};
  // An empty name gives a count of 0 with an empty value, which is how a test presses OK with
  // nothing chosen.
  DwFileCallbackStruct r{XmCR_OK, nullptr, value.data(), values, name.empty() ? 0 : 1, nullptr};
  // The callback is called directly, not through the widget's callback list, with base_window as
  // its client data.
  callback(chooser, base_window, &r);
}

// XtVaGetValues hands out the shell's own string here, so it is copied and not freed.
std::string title(Widget shell) {
  char* t = nullptr;
  XtVaGetValues(shell, XmNtitle, &t, nullptr);
  return t ? t : "";
}

// XtIsSensitive also looks at the ancestors: a widget inside an insensitive parent counts as
// insensitive even if its own flag is set.
bool sensitive(Widget w) { return XtIsSensitive(w); }

// Reads from the resource database of the analyzer's display. The full name is passed as the class
// too, and an absent entry gives an empty string.
std::string resource(const char* name) {
  XrmDatabase db = XtDatabase(XtDisplay(base_window->anal_shell));
  char* type = nullptr;
  XrmValue value{};
  if (!XrmGetResource(db, name, name, &type, &value)) return "";
  // The size of a string resource counts its closing null, so a size of 6 gives 5 characters. The
  // test for zero keeps the subtraction from wrapping around.
  return std::string(value.addr, value.size ? value.size - 1 : 0);
}

// All tests share one running analyzer and its base_window, and each starts from what the one
// before it left. Several expect t1.er to be loaded, so a test that opens another experiment and
// has such a test after it must open t1.er again, and moving a test can change its result.
class Analyzer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The suite's set-up runs again when the tests are repeated in one process; the analyzer is
    // started just once.
    if (app) return;
    dir = std::make_unique<Wsk_test_dir>("an_gui");
    // Must come before the start: the command line below names t1.er without a directory.
    ASSERT_EQ(chdir(dir->str().c_str()), 0);
    write_t1("t1");
    // Inherited values are removed so that what the path test reads afterwards was set during the
    // start and not by the caller's environment.
    unsetenv("NLSPATH");
    unsetenv("XFILESEARCHPATH");
    unsetenv("TGI_SERVER_PROCID");
    const char* d = std::getenv("DISPLAY");
    ASSERT_NE(d, nullptr);
    display_name = d;
    static std::string program = std::string(std::getenv("FORGEBAY_STAGE")) +
                                 "/forgebay/bin/analyzer";
    // The title holds a blank and a semicolon on purpose: pasted unquoted into a shell line it
    // would end the command and create a file named pwned, which the viewer line test looks for.
    // The vector is static so that the strings argv points into outlive this function.
    static std::vector<std::string> words = {program, "-display", display_name, "-title",
                                             "a;touch pwned", "t1.er"};
    static std::vector<char*> argv;
    // The pointers are taken once words is complete; adding a word afterwards could move the
    // strings and leave argv dangling.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The count is that of words, 6, and leaves out the closing null pointer that argv also holds.
    app = analyzer_start(int(words.size()), argv.data());
    settle();
  }
};

TEST_F(Analyzer, SearchPathsComeFromTheRunDirectory) {
  const std::string run = ana_run_dir();
  ASSERT_FALSE(run.empty());
  EXPECT_EQ(fs::path(run).filename(), "bin");
  // The order is part of the check: ../lib comes before ../../lib, and within each the current
  // locale comes before C.
  const std::string own = run + "/../lib/locale/%L/LC_MESSAGES/%N.cat:" + run +
                          "/../lib/locale/C/LC_MESSAGES/%N.cat:" + run +
                          "/../../lib/locale/%L/LC_MESSAGES/%N.cat:" + run +
                          "/../../lib/locale/C/LC_MESSAGES/%N.cat";
  // The help services append their own directories later.
  EXPECT_EQ(std::string(std::getenv("NLSPATH")).rfind(own + ":", 0), 0u);
  const std::string graphics = run + "/../lib/locale/%L/graphics/%N%S:" + run +
                               "/../lib/locale/C/graphics/%N%S:";
  const std::string search = std::getenv("XFILESEARCHPATH");
  // rfind with position 0 can match only at the very start, so this is a prefix test. The next
  // search begins behind that prefix, which proves that the app-defaults entry follows the
  // graphics entries.
  EXPECT_EQ(search.rfind(graphics, 0), 0u) << search;
  EXPECT_NE(search.find("app-defaults/non-CDE/%N%S", graphics.size()), std::string::npos);
  EXPECT_EQ(locale_directory(), run + "/../lib/locale/C");
  // The app-defaults give a single font.
  EXPECT_NE(font_set, nullptr);
  EXPECT_FALSE(have_font_set);
}

TEST_F(Analyzer, ViewerLinesCarryTheQuotedToolkitOptions) {
  // The expected form of the title "a;touch pwned": a backslash before the semicolon and before
  // the blank. The trailing blank separates the options from the argument that follows them.
  const std::string options = "-display " + display_name + " -title a\\;touch\\ pwned ";
  const char* names[] = {"ANALYZER.executionAlias.startPagewell",
                         "ANALYZER.executionAlias.FBoverView", "ANALYZER.executionAlias.FBbuild",
                         "ANALYZER.executionAlias.FBdebug",
                         "ANALYZER.helpButton.aboutToolnameVideoExecString"};
  for (const char* name : names) EXPECT_NE(resource(name).find(options), std::string::npos) << name;
  const std::string build = resource("ANALYZER.executionAlias.FBbuild");
  EXPECT_EQ(build, ana_run_dir() + "/../../bin/reelview " + options + locale_directory() +
                       "/LC_MESSAGES/FBbuild.avx &");
  // The line ends in "&", so "wait" holds the inner shell until the background command has ended,
  // and the check for pwned comes after it. The single quotes keep the backslashes for the inner
  // shell. Only a result of -1 fails the test; the viewer's own exit status does not matter.
  ASSERT_EQ(std::system(("sh -c '" + build + " wait' 2>/dev/null").c_str()) == -1, false);
  EXPECT_FALSE(fs::exists(path("pwned")));

  // Blanks and metacharacters of the run directory are quoted too.
  auto lines = viewer_resources("/opt/my tools;x", "", "/l");
  EXPECT_EQ(lines[2].second, "/opt/my\\ tools\\;x/../../bin/reelview /l/LC_MESSAGES/FBbuild.avx &");
}

// Checks the state straight after the start, so it has to run before the tests that choose other
// data or displays.
TEST_F(Analyzer, OpenedExperimentMakesTheWindowLive) {
  Analyzer_window* w = base_window;
  EXPECT_EQ(title(w->anal_shell), "Analyzer - t1.er");
  for (Widget on : {w->export_btn, w->print_btn, w->print_sum_btn, w->create_mf_btn,
                    w->filter_btn, w->new_win_btn, w->data_menu, w->display_setting,
                    w->load_btn, w->delete_btn, w->exit_close_btn, w->samples_text})
    EXPECT_TRUE(sensitive(on)) << XtName(on);
  char* text = XmTextFieldGetString(w->samples_text);
  EXPECT_STREQ(text, "1-2");
  XtFree(text);
  EXPECT_EQ(w->data_type, DATA_PROCESS_TIMES);
  EXPECT_EQ(w->display_type, DISPLAY_OVERVIEW);
  int items = 0, selected = 0;
  XtVaGetValues(w->cov_list, XmNitemCount, &items, XmNselectedItemCount, &selected, nullptr);
  // Fatal, as is the next check, because fetch(0) needs a segment to exist.
  ASSERT_EQ(items, 1);
  ASSERT_EQ(w->coverage->segments.size(), 1);
  // The list's selection mirrors the included flag of the one segment.
  EXPECT_EQ(selected, w->coverage->segments.fetch(0)->included ? 1 : 0);
}

// Which display entries are sensitive, which unit toggles are shown and which is set.
struct Choice_state {
  std::vector<int> displays;
  std::vector<int> units;
  // Stays UNIT_NONE when no toggle is set; if several were set, the highest index would win.
  int set_unit;
  bool unit_box;
};

Choice_state state(Analyzer_window* w) {
  Choice_state s{{}, {}, UNIT_NONE, sensitive(w->unit_setting)};
  for (int d = 0; d < DISPLAY_NONE; ++d) {
    // The pulldown's children are indexed by display constant, so their order in the menu must
    // match the constants' order.
    WidgetList children;
    XtVaGetValues(w->display_pulldown, XmNchildren, &children, nullptr);
    if (sensitive(children[d])) s.displays.push_back(d);
  }
  for (int u = 0; u < UNIT_NONE; ++u) {
    // Shown and set are recorded separately, since a toggle keeps its state while it is unmanaged.
    if (XtIsManaged(w->unit_toggles[u])) s.units.push_back(u);
    if (XmToggleButtonGetState(w->unit_toggles[u])) s.set_unit = u;
  }
  return s;
}

// The steps form one sequence, each starting from the state the last one left, so reordering rows
// changes what is expected.
TEST_F(Analyzer, ChoicesFollowTheDataRows) {
  Analyzer_window* w = base_window;
  struct Step {
    const char* what;
    int data, display, unit;  // -1: not chosen in this step
    int want_display, want_unit;
    std::vector<int> displays, units;
    bool unit_box;
  };
  const std::vector<int> all_units = {0, 1, 2, 3, 4};
  // Cumulative shows the rule: chosen under user time, it survives the change to system time
  // because both offer displays {1, 2}. Sizes offers only {1}, so the display falls back to the
  // histogram. For statistics and process times all five unit toggles are shown, but their box is
  // insensitive and no unit is set.
  const Step steps[] = {
      {"sizes", DATA_SIZES, -1, -1, DISPLAY_HISTOGRAM, UNIT_FUNCTION, {1}, {2, 3, 4}, true},
      {"user time", DATA_USER_TIME, -1, -1, DISPLAY_HISTOGRAM, UNIT_FUNCTION, {1, 2}, {2, 3, 4}, true},
      {"cumulative", -1, DISPLAY_CUMULATIVE, -1, DISPLAY_CUMULATIVE, UNIT_FUNCTION, {1, 2}, {2, 3, 4}, true},
      {"system time keeps it", DATA_SYSTEM_TIME, -1, -1, DISPLAY_CUMULATIVE, UNIT_FUNCTION, {1, 2}, {2, 3, 4}, true},
      {"sizes falls back", DATA_SIZES, -1, -1, DISPLAY_HISTOGRAM, UNIT_FUNCTION, {1}, {2, 3, 4}, true},
      {"address space", DATA_ADDRESS_SPACE, -1, -1, DISPLAY_ADDRESS_SPACE, UNIT_PAGE, {3}, {0, 1}, true},
      {"segment unit", -1, -1, UNIT_SEGMENT, DISPLAY_ADDRESS_SPACE, UNIT_SEGMENT, {3}, {0, 1}, true},
      {"statistics", DATA_STATISTICS, -1, -1, DISPLAY_STATISTICS, UNIT_NONE, {4}, all_units, false},
      {"process times", DATA_PROCESS_TIMES, -1, -1, DISPLAY_OVERVIEW, UNIT_NONE, {0}, all_units, false},
  };
  for (const Step& s : steps) {
    if (s.data >= 0) data_menu_select(w, s.data);
    if (s.display >= 0) display_setting_select(w, s.display);
    if (s.unit >= 0) {
      // The last True runs the toggle's callbacks as a press would; in a radio box that also
      // clears the toggle set before.
      XmToggleButtonSetState(w->unit_toggles[s.unit], True, True);
      unit_setting_select(w, s.unit);
    }
    Choice_state got = state(w);
    EXPECT_EQ(w->display_type, s.want_display) << s.what;
    EXPECT_EQ(w->unit_type, s.want_unit) << s.what;
    EXPECT_EQ(got.set_unit, s.want_unit) << s.what;
    EXPECT_EQ(got.displays, s.displays) << s.what;
    EXPECT_EQ(got.units, s.units) << s.what;
    EXPECT_EQ(got.unit_box, s.unit_box) << s.what;
  }
}

TEST_F(Analyzer, FurtherWindowsCopyTheirSourceAndCloseWithTheNextOpen) {
  Analyzer_window* first = base_window;
  // Data, display and unit are all moved away from the state the previous test left, so that the
  // new window's matching values can only be copies.
  data_menu_select(first, DATA_USER_TIME);
  display_setting_select(first, DISPLAY_CUMULATIVE);
  XmToggleButtonSetState(first->unit_toggles[UNIT_FILE], True, True);
  unit_setting_select(first, UNIT_FILE);
  Analyzer_window* w = new_window(first);
  run_for(500);
  EXPECT_EQ(first->other_windows.size(), 1u);
  EXPECT_EQ(w->data_type, DATA_USER_TIME);
  EXPECT_EQ(w->display_type, DISPLAY_CUMULATIVE);
  EXPECT_EQ(w->unit_type, UNIT_FILE);
  EXPECT_TRUE(XmToggleButtonGetState(w->unit_toggles[UNIT_FILE]));
  EXPECT_FALSE(XmToggleButtonGetState(w->unit_toggles[UNIT_FUNCTION]));
  EXPECT_EQ(title(w->anal_shell), "Analyzer - t1.er");
  char* text = XmTextFieldGetString(w->samples_text);
  EXPECT_STREQ(text, "1-2");
  XtFree(text);
  EXPECT_FALSE(sensitive(w->load_btn));
  EXPECT_FALSE(sensitive(w->filter_btn));
  EXPECT_TRUE(sensitive(w->print_btn));
  EXPECT_EQ(label_text(w->exit_close_btn), "Close");
  EXPECT_EQ(label_text(first->exit_close_btn), "Exit");

  // Opened from the second window, yet counted in the first one's list: other_windows goes from 1
  // to 2. Closing w, the source, then removes only w and leaves the window made from it.
  new_window(w);
  run_for(500);
  EXPECT_EQ(first->other_windows.size(), 2u);
  close_window(w);
  settle();
  EXPECT_EQ(first->other_windows.size(), 1u);

  write_t1("again");
  // Opening through the first window closes the remaining further window, and the first takes the
  // new title.
  EXPECT_EQ(open_experiment(path("again.er").c_str(), first), 0);
  settle();
  EXPECT_TRUE(first->other_windows.empty());
  EXPECT_EQ(title(first->anal_shell), "Analyzer - again.er");
}

TEST_F(Analyzer, VersionTwoHasNoCumulative) {
  Analyzer_window* w = base_window;
  write_t1("v2", 2);
  ASSERT_EQ(open_experiment(path("v2.er").c_str(), w), 0);
  data_menu_select(w, DATA_USER_TIME);
  // Changes the option menu's current entry without running a callback, so the next data choice
  // meets a menu entry that display_setting_select() never handled.
  XtVaSetValues(w->display_setting, XmNmenuHistory,
                XtNameToWidget(w->display_pulldown, "button68"), nullptr);
  data_menu_select(w, DATA_SYSTEM_TIME);
  EXPECT_EQ(w->display_type, DISPLAY_HISTOGRAM);
  // Later tests check for t1.er as the loaded experiment.
  ASSERT_EQ(open_experiment(path("t1.er").c_str(), w), 0);
}

// Each experiment is damaged in one respect so that one message can be tied to one cause.
// missing.er is never written at all.
TEST_F(Analyzer, LoadChooserShowsWhyAnOpenFailed) {
  fixture::Experiment_files e;
  write_t1("badmagic", 4, 0x12345678);
  write_t1("v8", 8);
  write_t1("reverse", 4, Experiment::reversed_magic);
  e = t1("noword");
  e.pointer = fixture::pointer_file(4, "host", "");
  write("noword", e);
  // Only the pointer file is written; it names gone.exp, which does not exist.
  std::ofstream(path("nodir.er"), std::ios::binary) << t1("gone").pointer;
  e = t1("nojournal");
  e.files.erase("journal");
  write("nojournal", e);
  e = t1("noexit");
  std::string& journal = e.files["journal"];
  // Cuts the journal from its first "exit" to the end, so it can be opened but stops short.
  journal.erase(journal.find("exit"));
  write("noexit", e);

  const std::pair<const char*, const char*> cases[] = {
      {"missing.er", "No experiment specified"},
      {"badmagic.er", "Not an experiment"},
      {"v8.er", "Unrecognized version number; expected 7"},
      {"reverse.er", "Can't display an experiment with reverse byteorder"},
      {"noword.er", "Incomplete pointer file"},
      {"nodir.er", "Unable to open experiment directory"},
      {"nojournal.er", "Unable to open journal file"},
      {"noexit.er", "Load failed - incomplete or corrupted experiment"},
  };
  Analyzer_window* w = base_window;
  for (auto [name, message] : cases) {
    // Managed anew in each round, so that finding it still up afterwards shows that the failed
    // open left it there. The title check shows that t1.er stayed loaded.
    XtManageChild(w->load_fsel);
    choose(w->load_fsel, virtual_chooser_callback, path(name));
    EXPECT_EQ(chooser_message(w->load_fsel), message) << name;
    EXPECT_TRUE(XtIsManaged(w->load_fsel)) << name;
    EXPECT_EQ(title(w->anal_shell), "Analyzer - t1.er") << name;
  }
  choose(w->load_fsel, virtual_chooser_callback, "");
  EXPECT_EQ(chooser_message(w->load_fsel), "No experiment specified");
  // A successful open after all the failures takes the chooser down and clears the last message.
  choose(w->load_fsel, virtual_chooser_callback, path("t1.er"));
  EXPECT_FALSE(XtIsManaged(w->load_fsel));
  EXPECT_EQ(chooser_message(w->load_fsel), "");
}

TEST_F(Analyzer, DeleteChooserRemovesExperiments) {
  Analyzer_window* w = base_window;
  write_t1("plain");
  write_t1("extra");
  // A file added to the directory by hand. The delete leaves it behind, so the directory cannot be
  // removed and the pointer file stays as well.
  std::ofstream(path("extra.exp/sample.1")) << "x";
  fixture::Experiment_files bare = t1("bare");
  // The experiment's directory is made but holds none of its files; deleting it still succeeds.
  bare.files.clear();
  write("bare", bare);
  std::ofstream(path("empty.er"));
  // Has the magic number and the version but ends before the host name.
  std::ofstream(path("short.er"), std::ios::binary) << fixture::u32(Experiment::magic) << " 4";
  fixture::Experiment_files nojournal = t1("nojournal2");
  nojournal.files.erase("journal");
  write("nojournal2", nojournal);
  // A second name for the loaded experiment: the refusal must also hold when it is reached through
  // a link.
  fs::create_symlink(path("t1.er"), path("link.er"));

  struct Case {
    const char* name;
    const char* message;  // null: the system's text, checked by its start
    bool pointer_stays, directory_stays;
    // Compared only when the directory still exists.
    int files_left;
  };
  // t1.exp holds 9 files and must keep them all. nojournal2.exp was written with one file fewer,
  // and its 8 all remain, so that failed delete removes nothing. For empty.er and short.er the
  // directory is expected to be absent because none was written.
  const Case cases[] = {
      {"t1.er", "Cannot delete currently loaded experiment.", true, true, 9},
      {"link.er", "Cannot delete currently loaded experiment.", true, true, 9},
      {"plain.er", "", false, false, 0},
      {"extra.er", nullptr, true, true, 1},
      {"bare.er", "", false, false, 0},
      {"empty.er", "Unable to read magic number", true, false, 0},
      {"short.er", "Unable to read hostname", true, false, 0},
      {"nojournal2.er", nullptr, true, true, 8},
  };
  for (const Case& c : cases) {
    XtManageChild(w->delete_fsel);
    const std::string pointer = path(c.name);
    // Drops the three characters of ".er": plain.er becomes plain.exp.
    const std::string exp_dir = pointer.substr(0, pointer.size() - 3) + ".exp";
    choose(w->delete_fsel, delete_exp_callback, pointer);
    const std::string message = chooser_message(w->delete_fsel);
    if (c.message) {
      EXPECT_EQ(message, c.message) << c.name;
    } else {
      EXPECT_EQ(message.rfind(exp_dir + ": ", 0), 0u) << c.name << ": " << message;
    }
    // Only an empty expected message means success, and only then does the chooser go down; a
    // given text or a null keeps it up.
    EXPECT_EQ(XtIsManaged(w->delete_fsel), !(c.message && !*c.message)) << c.name;
    // symlink_status does not follow links, so for link.er this checks the link itself and not
    // t1.er behind it.
    EXPECT_EQ(fs::exists(fs::symlink_status(pointer)), c.pointer_stays) << c.name;
    // The link has no link.exp of its own; the directory at stake is that of t1.
    const std::string d = c.name == std::string("link.er") ? path("t1.exp") : exp_dir;
    EXPECT_EQ(fs::exists(d), c.directory_stays) << c.name;
    if (fs::exists(d)) {
      EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), c.files_left)
          << c.name;
    }
  }
}

TEST_F(Analyzer, DialogsHaveTheirShellsAndKeepTheirTexts) {
  Analyzer_window* w = base_window;
  const std::pair<const char*, const char*> shells[] = {
      {"sp_shell", "Sample Details"},
      {"cov_shell", "Segments Included from Files"},
      {"cmf_shell", "Create Mapfile"},
      {"sum_shell", "Print Summary"},
      {"print_shell", "Print"},
      {"load_shell", "Load Experiment"},
      {"find_shell", "Find"},
      {"delete_shell", "Delete Experiment"},
      {"exp_shell", "Export Experiment"},
      {"psp_shell", "Page Properties"},
  };
  for (auto [name, text] : shells) EXPECT_EQ(title(find(w->anal_shell, name)), text) << name;

  // Each round opens a dialog by its button, types, cancels and opens it again: Cancel takes the
  // dialog down but keeps the typed text.
  for (auto [button, field, cancel] :
       {std::tuple{w->find_btn, w->find_ss_text, "*find_cancel_btn"},
        {w->export_btn, w->exp_file_text, "*exp_cancel_btn"},
        {w->create_mf_btn, w->cmf_dir_text, "*cmf_cancel_btn"}}) {
    XtSetSensitive(button, True);
    XtCallCallbacks(button, XmNactivateCallback, nullptr);
    XmTextFieldSetString(field, const_cast<char*>("typed"));
    XtCallCallbacks(find(w->anal_shell, cancel), XmNactivateCallback, nullptr);
    // The dialog that Cancel unmanages is the field's third ancestor, so a change to the nesting
    // of these dialogs has to be followed here.
    EXPECT_FALSE(XtIsManaged(XtParent(XtParent(XtParent(field))))) << cancel;
    XtCallCallbacks(button, XmNactivateCallback, nullptr);
    char* text = XmTextFieldGetString(field);
    EXPECT_STREQ(text, "typed") << cancel;
    XtFree(text);
  }
  char* mapfile = XmTextFieldGetString(w->cmf_file_text);
  EXPECT_STREQ(mapfile, "mapfile");
  XtFree(mapfile);
}

// Filled by record_help() and cleared before each request, so a comparison with a one-element
// vector also catches a topic asked for twice.
std::vector<std::string> topics;

// Takes the place of the library's dialog creation. It notes the locationId argument and returns
// an ordinary message box, since the caller expects a widget back.
Widget record_help(Widget parent, String, ArgList args, Cardinal count) {
  for (Cardinal i = 0; i < count; ++i)
    if (std::string(args[i].name) == "locationId")
      topics.push_back(reinterpret_cast<const char*>(args[i].value));
  return XmCreateMessageBox(parent, const_cast<char*>("recorded_help"), nullptr, 0);
}
Widget no_child(Widget, unsigned char) { return nullptr; }
int no_pick(Widget, Cursor, Widget*) { return 1; }

TEST_F(Analyzer, HelpButtonsAskForTheirTopics) {
  Analyzer_window* w = base_window;
  // The help service is given a pointer to this local, so it must be reset with
  // HelpSvcUseLibrary(nullptr) before the test ends.
  const HelpSvcLibrary stand_in = {record_help, record_help, no_child, no_pick};
  HelpSvcUseLibrary(&stand_in);
  // The stand-in's dialogs lack the help dialog's callback lists.
  XtErrorHandler warnings = XtAppSetWarningHandler(app, [](String) {});
  const std::pair<const char*, const char*> buttons[] = {
      {"*find_help_btn", "AnalyzerFindDialog"},
      {"*cov_help_btn", "SegmentsIncludedFromFiles"},
      {"*cmf_help_btn", "CreateMapfile"},
      {"*exp_help_btn", "AnalyzerExportDialog"},
      {"*sp_help_btn", "SampleDetails"},
  };
  for (auto [name, topic] : buttons) {
    topics.clear();
    Widget button = find(w->anal_shell, name);
    XtCallCallbacks(button, XmNactivateCallback, nullptr);
    EXPECT_EQ(topics, std::vector<std::string>{topic}) << name;
    // The next request makes a dialog again.
    HelpSvcCleanUpCachedWindows(HelpSvcGetHelpInfo(button)->cached);
  }
  // Page Properties explains pages or segments, as the unit says.
  for (auto [unit, topic] : {std::pair{UNIT_PAGE, "AnalyzerPageProperties"},
                             {UNIT_SEGMENT, "AnalyzerSegmentProperties"}}) {
    topics.clear();
    // Set directly, without unit_setting_select(): the topic is picked from unit_type at the
    // moment the button is pressed.
    w->unit_type = unit;
    Widget button = find(w->anal_shell, "*psp_help_btn");
    XtCallCallbacks(button, XmNactivateCallback, nullptr);
    EXPECT_EQ(topics, std::vector<std::string>{topic});
    HelpSvcCleanUpCachedWindows(HelpSvcGetHelpInfo(button)->cached);
  }
  for (Widget chooser : {w->load_fsel, w->delete_fsel}) {
    topics.clear();
    XmAnyCallbackStruct r{XmCR_HELP, nullptr};
    XtCallCallbacks(chooser, XmNhelpCallback, &r);
    EXPECT_EQ(topics, std::vector<std::string>{"FileChooser"});
    HelpSvcCleanUpCachedWindows(HelpSvcGetHelpInfo(chooser)->cached);
  }
  XtAppSetWarningHandler(app, warnings);
  HelpSvcUseLibrary(nullptr);
  XtCallCallbacks(find(w->anal_shell, "*find_help_btn"), XmNactivateCallback, nullptr);
  settle();
  Widget fallback = XtNameToWidget(w->find_shell, "*no help");
  ASSERT_NE(fallback, nullptr);
  EXPECT_TRUE(XtIsManaged(fallback));
  XtCallCallbacks(fallback, XmNokCallback, nullptr);
}

// Presses Return on the message box once it is up.
void press_return(XtPointer, XtIntervalId*) {
  Widget box = message_box();
  Display* d = XtDisplay(box);
  // Tries again every 20 ms: the X server refuses input focus to a window that is not viewable.
  if (!IsWidgetMapped(box)) {
    XtAppAddTimeOut(app, 20, press_return, nullptr);
    return;
  }
  // The focus is set explicitly so that the key does not depend on a window manager. The traversal
  // then puts it on the Cancel button, which makes Return answer with that button.
  XSetInputFocus(d, XtWindow(XtParent(box)), RevertToParent, CurrentTime);
  XmProcessTraversal(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), XmTRAVERSE_CURRENT);
  // The key goes through the X server and comes back as a real event, so the box's own key
  // handling is tested. It needs both the press and the release, and the flush sends them at once.
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Return), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Return), False, 0);
  XFlush(d);
}

void press_ok(XtPointer, XtIntervalId*) {
  Widget box = message_box();
  // The box already exists from the question before, so being managed is checked as well as being
  // mapped.
  if (!XtIsManaged(box) || !IsWidgetMapped(box)) {
    XtAppAddTimeOut(app, 20, press_ok, nullptr);
    return;
  }
  // Runs the OK button's callbacks directly, so neither focus nor key events are involved.
  XmAnyCallbackStruct r{XmCR_ACTIVATE, nullptr};
  XtCallCallbacks(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), XmNactivateCallback, &r);
}

TEST_F(Analyzer, MessageBoxAsksAndWarns) {
  // The timer has to be armed before the call: AskUser() returns only once there is an answer, and
  // the timer fires while it waits.
  XtAppAddTimeOut(app, 20, press_return, nullptr);
  // The last argument is the number of the default answer. Here it is 2, "No", so the Cancel
  // button is the default and Return gives 2.
  EXPECT_EQ(AskUser(nullptr, "Overwrite?", "Yes", "No", 2), 2);
  Widget box = message_box();
  Widget def = nullptr;
  XtVaGetValues(box, XmNdefaultButton, &def, nullptr);
  EXPECT_EQ(def, XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
  EXPECT_EQ(title(XtParent(box)), "Analyzer: Question");

  XtAppAddTimeOut(app, 20, press_ok, nullptr);
  EXPECT_EQ(AskUser(nullptr, "Overwrite?", "Yes", "No", 1), 1);

  XtAppAddTimeOut(app, 20, press_ok, nullptr);
  // The warning reuses the question's box, so the Cancel button must be hidden and the title
  // changed; box still refers to the same widget.
  warn_user(nullptr, "Broken", "Dismiss");
  EXPECT_EQ(title(XtParent(box)), "Analyzer: Error");
  EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON)));
}

}  // namespace
