// The experiment actions started in process on t1: Export against a recording pf_export on
// PATH, Print through the current display (into a file or through a recording lp), Print
// Summary and the child runner, and Create Mapfile's checks and results (on t1 and variants).
#include <gtest/gtest.h>

#include "coverage.h"
#include "experiment.h"
#include "exp_fixture.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Print.h"
#include "an_actions.h"
#include "an_dialogs.h"
#include "an_display.h"
#include "an_messages.h"
#include "an_open.h"
#include "an_startup.h"
#include "an_window.h"
#include "wsk_test_dir.h"

namespace {

// Starts the analyzer once in the test process and drives its action handlers directly, then
// checks dialog fields, footers and the files that stub programs leave behind. The suite setup
// builds a scratch directory with the experiment and the stubs, puts the stubs first on PATH and
// opens the main window; the fixture's SetUp then returns that shared window to known choices
// before each test. Handlers run synchronously, so a test that expects a question must arm a timer
// with expect_box first. Stubs report through files and are steered by environment variables,
// which they inherit from this process.
std::unique_ptr<Wsk_test_dir> dir;
XtAppContext app = nullptr;

// Drains pending events, makes a round trip to the X server so that events caused by requests
// already sent reach the queue, then drains again. Each drain stops after 400 events, so a source
// that keeps producing them cannot hang a test.
void settle() {
  for (int i = 0; i < 400 && XtAppPending(app); ++i) XtAppProcessEvent(app, XtIMAll);
  XSync(XtDisplay(base_window->anal_shell), False);
  for (int i = 0; i < 400 && XtAppPending(app); ++i) XtAppProcessEvent(app, XtIMAll);
}

// A file that cannot be opened reads as an empty string, so comparing two results proves nothing
// unless one is also known not to be empty.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A missing file gives an empty list, which the export tests take as the sign that the exporter
// did not run.
std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void write_script(const std::string& path, const std::string& body) {
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before it is made executable.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
}

// Leaves the XmString to the caller, because box_text must free its string and print_message must
// not. Only the unparsed text is freed here.
std::string unparsed(XmString s) {
  if (!s) return "";
  char* t = static_cast<char*>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                               nullptr, 0, XmOUTPUT_ALL));
  std::string text = t ? t : "";
  XtFree(t);
  return text;
}

// The message box hands out a copy of its message.
std::string box_text(Widget box) {
  XmString s = nullptr;
  XtVaGetValues(box, XmNmessageString, &s, nullptr);
  std::string text = unparsed(s);
  XmStringFree(s);
  return text;
}

// The print dialog's message line (its own string, not a copy).
std::string print_message(Widget print) {
  XmString s = nullptr;
  XtVaGetValues(print, "msgLabelString", &s, nullptr);
  return unparsed(s);
}

// What the message box said last, and which button the next one gets.
std::string box_message;
int box_answer = 0;  // XmDIALOG_OK_BUTTON or XmDIALOG_CANCEL_BUTTON; 0: Return (the default)

// Timer callback that waits for the message box and answers it. It fires while the handler under
// test is still inside its own call, which is why tests can check box_message as soon as the
// handler returns.
void answer_box(XtPointer, XtIntervalId*) {
  Widget box = message_box();
  // A timeout fires only once, so it is armed again every 20 ms until the box is both managed and
  // mapped. If no box appears it stays armed and would answer a later one, so each expect_box
  // needs an action that really asks.
  if (!XtIsManaged(box) || !IsWidgetMapped(box)) {
    XtAppAddTimeOut(app, 20, answer_box, nullptr);
    return;
  }
  // The text is taken before the answer, since answering ends the question.
  box_message = box_text(box);
  Display* d = XtDisplay(box);
  if (box_answer == 0) {
    // The faked key goes to whichever window has the focus, so the box's shell gets it first. A
    // real Return tests which button is the default, which calling a button's callback could not
    // show.
    XSetInputFocus(d, XtWindow(XtParent(box)), RevertToParent, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Return), True, 0);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Return), False, 0);
    XFlush(d);
    return;
  }
  XmAnyCallbackStruct r{XmCR_ACTIVATE, nullptr};
  // Runs the chosen button's activate callbacks directly, with no pointer movement or focus
  // needed.
  XtCallCallbacks(XmMessageBoxGetChild(box, box_answer), XmNactivateCallback, &r);
}

// Arms the message box's answer before an action that may ask.
void expect_box(int answer) {
  // Clearing the text keeps a message from an earlier box from satisfying the next check.
  box_message.clear();
  box_answer = answer;
  XtAppAddTimeOut(app, 20, answer_box, nullptr);
}

class Actions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The toolkit and main window are set up once per process; a repeated suite setup keeps using
    // them.
    if (app) return;
    dir = std::make_unique<Wsk_test_dir>("an_actions");
    // Experiments are later opened by bare names such as t1.er, which resolve only from this
    // directory.
    ASSERT_EQ(chdir(dir->str().c_str()), 0);
    fixture::Experiment_files e = fixture::t1(4);
    e.pointer = fixture::pointer_file(4, "host", "t1.exp");
    fixture::write_experiment(dir->str(), e, "t1", "t1.exp");
    mkdir((dir->str() + "/bin").c_str(), 0755);
    mkdir((dir->str() + "/out").c_str(), 0755);
    // The stub exporter writes one argument per line, so a file name with a space, such as "exp
    // 1", shows up as a single argument. It also records NLSPATH and takes its exit status from
    // EXPORT_EXIT.
    write_script(dir->str() + "/bin/pf_export",
                 "for a in \"$@\"; do echo \"$a\"; done > \"$RECORD\"\n"
                 "echo \"$NLSPATH\" > \"$RECORD.env\"\n"
                 "echo noise >&2\n"
                 "exit ${EXPORT_EXIT:-0}\n");
    setenv("PATH", (dir->str() + "/bin:" + std::getenv("PATH")).c_str(), 1);
    setenv("RECORD", (dir->str() + "/record").c_str(), 1);
    // With these cleared, a value found later comes from the analyzer's startup and not from the
    // shell that ran the tests. The export test relies on startup setting NLSPATH.
    unsetenv("NLSPATH");
    unsetenv("XFILESEARCHPATH");
    unsetenv("TGI_SERVER_PROCID");
    // A link copy of the staged tree, its run directory holding a recording pf_print.
    const std::string stage = dir->str() + "/stage";
    const std::string copy = "cp -al '" + std::string(std::getenv("FORGEBAY_STAGE")) + "' '" +
                             stage + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    // Prints its first two arguments to standard output and noise to standard error, so a test can
    // tell whether the two were kept apart. A non-empty SUM_SIGNAL makes it kill itself before it
    // reaches the exit line.
    write_script(stage + "/forgebay/bin/pf_print",
                 "echo \"summary $1 $2\"\necho noise >&2\n"
                 "[ -n \"$SUM_SIGNAL\" ] && kill -9 $$\nexit ${SUM_EXIT:-0}\n");
    // These are static so the argument strings and the pointer array outlive this function. The
    // program path lies in the copied tree, beside the stub pf_print.
    static std::string program = stage + "/forgebay/bin/analyzer";
    static std::vector<std::string> words = {program, "t1.er"};
    static std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    app = analyzer_start(int(words.size()), argv.data());
    settle();
  }
  // The window is shared, so every test starts from the same data, display and samples "1-2".
  // Removing the record makes its absence mean that no export has run in this test.
  void SetUp() override {
    data_menu_select(base_window, DATA_PROCESS_TIMES);
    display_setting_select(base_window, DISPLAY_OVERVIEW);
    base_window->sample_selection.load_sel("1-2", base_window->anal_footer);
    settle();
    unlink((dir->str() + "/record").c_str());
  }
};

void set_field(Widget w, const std::string& text) {
  XmTextFieldSetString(w, const_cast<char*>(text.c_str()));
}

// Walks the export dialog through three refusals and three runs. "$D" and "~/out" must both expand
// to the scratch out directory, so file "exp 1" reaches the stub as that directory followed by
// "/exp 1". The stub creates no such file, so no overwrite question comes up.
TEST_F(Actions, ExportChecksItsFieldsAndRunsTheExporter) {
  Analyzer_window* w = base_window;
  setenv("D", (dir->str() + "/out").c_str(), 1);
  setenv("HOME", dir->str().c_str(), 1);
  struct Case {
    const char* name;
    const char* directory;
    const char* file;
    const char* exit;
    const char* message;
    bool runs;
  } cases[] = {
      {"no directory", "", "x", "0", "No directory specified", false},
      {"missing directory", "/no/such/dir", "x", "0", "No such directory", false},
      {"no file", "$D", "", "0", "No file specified", false},
      {"variable", "$D", "exp 1", "0", "", true},
      {"tilde", "~/out", "exp 2", "0", "", true},
      {"failure", "$D", "exp 3", "1", "Export failed", true},
  };
  for (const Case& c : cases) {
    // Without this, a refused case could find the arguments recorded by an earlier one.
    unlink((dir->str() + "/record").c_str());
    setenv("EXPORT_EXIT", c.exit, 1);
    XtManageChild(w->exp_form);
    set_field(w->exp_dir_text, c.directory);
    set_field(w->exp_file_text, c.file);
    exp_ok_notify(nullptr, w, nullptr);
    settle();
    EXPECT_EQ(label_text(w->exp_footer), c.message) << c.name;
    // The dialog closes only when there is no message. The "failure" case therefore runs the
    // exporter and still leaves the dialog up.
    EXPECT_EQ(XtIsManaged(w->exp_form), *c.message != 0) << c.name;
    const std::vector<std::string> args = lines_of(dir->str() + "/record");
    if (!c.runs) {
      EXPECT_TRUE(args.empty()) << c.name;
      continue;
    }
    const std::vector<std::string> expected = {
        "-al", "-o", dir->str() + "/out/" + c.file, w->experiment->get_pointer_filename()};
    EXPECT_EQ(args, expected) << c.name;
    EXPECT_EQ(read_file(dir->str() + "/record.env"), std::string(std::getenv("NLSPATH")) + "\n");
  }
}

// Answers the overwrite question both ways on the same file. Cancelling must leave the dialog up
// and start nothing; accepting must run the exporter with its four arguments and close the dialog.
TEST_F(Actions, ExportAsksBeforeOverwriting) {
  Analyzer_window* w = base_window;
  setenv("EXPORT_EXIT", "0", 1);
  std::ofstream(dir->str() + "/out/old") << "old";
  set_field(w->exp_dir_text, dir->str() + "/out");
  set_field(w->exp_file_text, "old");
  XtManageChild(w->exp_form);
  expect_box(0);  // Return takes Cancel, the default
  exp_ok_notify(nullptr, w, nullptr);
  EXPECT_EQ(box_message, "File \"old\" exists.");
  EXPECT_TRUE(lines_of(dir->str() + "/record").empty());
  EXPECT_TRUE(XtIsManaged(w->exp_form));

  expect_box(XmDIALOG_OK_BUTTON);
  exp_ok_notify(nullptr, w, nullptr);
  EXPECT_EQ(lines_of(dir->str() + "/record").size(), 4u);
  EXPECT_FALSE(XtIsManaged(w->exp_form));
}

TEST_F(Actions, PrintWritesTheDisplaysReportOrFails) {
  Analyzer_window* w = base_window;
  DwPrintCallbackStruct record{};
  const std::string file = dir->str() + "/printed";
  std::snprintf(record.file_name, sizeof record.file_name, "%s", file.c_str());
  print_ok_notify(w->print_form, w, &record);
  EXPECT_TRUE(record.written);
  // The record starts zeroed, so a count of 1 must have been set by the handler.
  EXPECT_EQ(record.copies, 1);
  Print_params params;
  params.name = dir->str() + "/direct";
  ASSERT_EQ(w->current_display->print(params), 0);
  EXPECT_EQ(read_file(file), read_file(params.name));
  // Needed because two missing files would also compare equal.
  EXPECT_NE(read_file(file), "");

  // The same record still says written from the first call, so the handler has to clear it when
  // the file cannot be opened.
  std::snprintf(record.file_name, sizeof record.file_name, "%s/no/such/file", dir->str().c_str());
  print_ok_notify(w->print_form, w, &record);
  EXPECT_FALSE(record.written);
  EXPECT_EQ(print_message(w->print_form), "Print failed");
}

// To a printer: the dialog's own temporary file, then the spooler found on PATH.
TEST_F(Actions, PrintToAPrinterSpoolsTheDisplaysReport) {
  Analyzer_window* w = base_window;
  const std::string spooled = dir->str() + "/spooled";
  // The loop leaves f holding the last argument, the file to print. The stub copies it because the
  // temporary file is gone by the time the test looks.
  write_script(dir->str() + "/bin/lp",
               "for a in \"$@\"; do echo \"$a\"; f=$a; done > \"$SPOOLED.args\"\n"
               "cp \"$f\" \"$SPOOLED\"\n");
  setenv("SPOOLED", spooled.c_str(), 1);
  const char* tmpdir = std::getenv("TMPDIR");
  // The value is copied because a later setenv may invalidate the pointer getenv returned;
  // afterwards that pointer only tells whether the variable was set.
  const std::string old_tmpdir = tmpdir ? tmpdir : "";
  setenv("TMPDIR", dir->str().c_str(), 1);
  XtManageChild(w->print_form);
  settle();
  XmTextFieldSetString(XtNameToWidget(w->print_form, "*printer_text"), const_cast<char*>("P"));
  XtCallCallbacks(XtNameToWidget(w->print_form, "*OK"), XmNactivateCallback, nullptr);
  settle();
  const std::vector<std::string> args = lines_of(spooled + ".args");
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 3),
            (std::vector<std::string>{"-d", "P", "-n1"}));
  EXPECT_EQ(args[3].rfind(dir->str() + "/dwprint", 0), 0u) << args[3];
  EXPECT_EQ(access(args[3].c_str(), F_OK), -1);   // removed once spooled
  Print_params params;
  params.name = dir->str() + "/direct";
  ASSERT_EQ(w->current_display->print(params), 0);
  EXPECT_EQ(read_file(spooled), read_file(params.name));
  EXPECT_FALSE(XtIsManaged(w->print_form));
  // Removed so that later tests do not find this stub on PATH.
  unlink((dir->str() + "/bin/lp").c_str());
  if (tmpdir)
    setenv("TMPDIR", old_tmpdir.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// Checks that the outcome follows how the report program ended. Output already written stays in
// the file even when the program exits with 1 or dies by a signal.
TEST_F(Actions, PrintSummaryRunsTheReportProgramIntoTheFile) {
  Analyzer_window* w = base_window;
  struct Case {
    const char* exit;
    const char* signal;
    bool written;
  } cases[] = {{"0", "", true}, {"1", "", false}, {"0", "1", false}};
  for (const Case& c : cases) {
    setenv("SUM_EXIT", c.exit, 1);
    setenv("SUM_SIGNAL", c.signal, 1);
    DwPrintCallbackStruct record{};
    // Preset to the opposite of the expected result, so a handler that never stores it fails the
    // check.
    record.written = !c.written;
    const std::string file = dir->str() + "/summary";
    std::snprintf(record.file_name, sizeof record.file_name, "%s", file.c_str());
    // Old text in the file shows that the output replaces it and is not appended.
    std::ofstream(file) << "left over from before";
    XmString before = XmStringCreateLocalized(const_cast<char*>("before"));
    // A known message is planted to show that success leaves the line alone while failure
    // overwrites it.
    XtVaSetValues(w->sum_form, "msgLabelString", before, nullptr);
    XmStringFree(before);
    sum_ok_notify(w->sum_form, w, &record);
    EXPECT_EQ(bool(record.written), c.written) << c.exit << c.signal;
    EXPECT_EQ(read_file(file), "summary -m " + w->experiment->get_pointer_filename() + "\n");
    EXPECT_EQ(print_message(w->sum_form), c.written ? "before" : "Print failed");
  }
  // A report program that cannot start leaves no output file behind.
  const std::string program = dir->str() + "/stage/forgebay/bin/pf_print";
  ASSERT_EQ(chmod(program.c_str(), 0644), 0);
  DwPrintCallbackStruct record{};
  const std::string file = dir->str() + "/summary.new";
  std::snprintf(record.file_name, sizeof record.file_name, "%s", file.c_str());
  sum_ok_notify(w->sum_form, w, &record);
  // Made executable again straight after the call, so later users of the stub find it working.
  chmod(program.c_str(), 0755);
  EXPECT_FALSE(record.written);
  EXPECT_NE(access(file.c_str(), F_OK), 0);
  EXPECT_EQ(print_message(w->sum_form), "Print failed");
}

// Runs small scripts that succeed, exit with 1 or kill themselves. Only the first counts as
// success, but all three must leave "a b|$HOME": the space does not split the argument, the
// variable is not expanded and standard error stays out of the file.
TEST_F(Actions, ChildRunnerRedirectsAndJudgesTheOutcome) {
  const std::string out = dir->str() + "/child.out";
  // This text is longer than the expected output, so a file that was not truncated would show a
  // leftover tail.
  std::ofstream(out) << "old contents that go";
  struct Case {
    const char* script;
    bool ok;
  } cases[] = {
      {"echo \"$1|$2\"; echo noise >&2; exit 0", true},
      {"echo \"$1|$2\"; exit 1", false},
      {"echo \"$1|$2\"; kill -9 $$", false},
  };
  for (const Case& c : cases) {
    write_script(dir->str() + "/child", std::string(c.script) + "\n");
    EXPECT_EQ(run_program({dir->str() + "/child", "a b", "$HOME"}, false, out), c.ok) << c.script;
    EXPECT_EQ(read_file(out), "a b|$HOME\n") << c.script;
  }
  // A program that does not start: an old output stays whole, a new one is not made.
  EXPECT_FALSE(run_program({dir->str() + "/absent"}, false, out));
  EXPECT_EQ(read_file(out), "a b|$HOME\n");
  const std::string fresh = dir->str() + "/fresh.out";
  EXPECT_FALSE(run_program({dir->str() + "/absent"}, false, fresh));
  // The process id makes it unlikely that a program of this name exists on PATH.
  EXPECT_FALSE(run_program({"child-not-on-path-" + std::to_string(getpid())}, true, fresh));
  EXPECT_NE(access(fresh.c_str(), F_OK), 0);
  EXPECT_TRUE(run_program({"child-not-on-path-" + std::to_string(getpid())}, true, "") == false);
}

// Takes Create Mapfile through its checks in turn: exactly one included segment, readable samples,
// a file name, then a file that can be opened. The segment flags are changed in the shared
// coverage, so the old value is saved and put back at the end.
TEST_F(Actions, CreateMapfileChecksSegmentsSamplesAndWrites) {
  Analyzer_window* w = base_window;
  Program_coverage* cov = w->coverage;
  ASSERT_EQ(cov->segments.size(), 1);
  Segment* only = cov->segments.fetch(0);
  const int was = only->included;

  only->included = 0;
  expect_box(XmDIALOG_OK_BUTTON);
  cmf_ok_notify(nullptr, w, nullptr);
  EXPECT_EQ(box_message.rfind("No segment selected. Please select one segment", 0), 0u)
      << box_message;

  only->included = 1;
  Segment* second = w->experiment->new_segment();
  second->included = 1;
  cov->segments.append(second);
  expect_box(XmDIALOG_OK_BUTTON);
  cmf_ok_notify(nullptr, w, nullptr);
  EXPECT_EQ(box_message.rfind("More than one segment selected.", 0), 0u) << box_message;
  // Takes the extra segment at index 1 out again, leaving one included segment so that the calls
  // below get past the segment check.
  cov->segments.remove(1);

  // Create Mapfile... takes the window's samples.
  create_mf_notify(nullptr, w, nullptr);
  char* us = XmTextFieldGetString(w->cmf_us_text);
  EXPECT_STREQ(us, "1-2");
  XtFree(us);

  // The main footer is emptied first to prove that the sample error appears in the dialog's own
  // footer only.
  display_str(w->anal_footer, "");
  set_field(w->cmf_us_text, "x");
  cmf_ok_notify(nullptr, w, nullptr);
  EXPECT_EQ(label_text(w->cmf_footer), "Sample selection unrecognized. Please reenter.");
  EXPECT_EQ(label_text(w->anal_footer), "");

  setenv("HOME", dir->str().c_str(), 1);
  mkdir((dir->str() + "/maps").c_str(), 0755);
  set_field(w->cmf_us_text, "1-2");
  set_field(w->cmf_dir_text, "~/maps");
  set_field(w->cmf_file_text, "");
  cmf_ok_notify(nullptr, w, nullptr);
  EXPECT_EQ(label_text(w->cmf_footer), "No mapfile specified");
  set_field(w->cmf_file_text, "mapfile");
  cmf_ok_notify(nullptr, w, nullptr);
  EXPECT_EQ(label_text(w->cmf_footer), "");
  EXPECT_NE(read_file(dir->str() + "/maps/mapfile"), "");
  // Unlike Export, this dialog stays up after a success.
  EXPECT_TRUE(XtIsManaged(w->cmf_form));

  // A directory in the mapfile's place cannot be opened.
  mkdir((dir->str() + "/maps/taken").c_str(), 0755);
  // The name exists, so the overwrite question comes first and shows the directory as typed, tilde
  // included. Accepting it leads to the failed open.
  set_field(w->cmf_file_text, "taken");
  expect_box(XmDIALOG_OK_BUTTON);
  cmf_ok_notify(nullptr, w, nullptr);
  EXPECT_EQ(box_message, "File \"~/maps/taken\" exists.");
  EXPECT_EQ(label_text(w->cmf_footer), "failed: unable to open file");
  only->included = was;
}

// Results 1 to 3 of the data engine's mapfile writer, on t1 variants.
TEST_F(Actions, CreateMapfileWordsWhatTheDataLack) {
  Analyzer_window* w = base_window;
  using Edit = void (*)(fixture::Experiment_files&);
  const struct {
    const char* name;
    Edit edit;
    const char* message;
  } cases[] = {
      {"unprofiled",
       [](fixture::Experiment_files& e) {
         std::string& journal = e.files["journal"];
         // The count 18 is the length of "profile_mode stack". The text must be present in the
         // journal, since replace throws when find returns npos.
         journal.replace(journal.find("profile_mode stack"), 18, "profile_mode off");
       },
       "failed: no profile data available"},
      {"zero",
       [](fixture::Experiment_files& e) {
         // Profile packets are present here, so the result must differ from the unprofiled case,
         // which has no profile data to use.
         e.files["profile"] = fixture::profile_packet(4, 0, {0x10150}) +
                              fixture::profile_packet(4, 0, {0x10210, 0x10150});
       },
       "failed: all zero values in profile data"},
      {"not_reorderable",
       [](fixture::Experiment_files& e) {
         e.files["modules"] = std::string(16, '\0') +
                              fixture::module_record(fixture::MAIN_C, 0, 0, 0, 0) +
                              fixture::module_record(fixture::UTIL_C, 0, 0, 0, 0);
       },
       "failed: files not compiled '-xF'"},
  };
  mkdir((dir->str() + "/refused").c_str(), 0755);
  for (const auto& c : cases) {
    // Each case edits a fresh copy of t1, so one variant's change does not carry into the next.
    fixture::Experiment_files e = fixture::t1(4);
    e.pointer = fixture::pointer_file(4, "host", std::string(c.name) + ".exp");
    c.edit(e);
    fixture::write_experiment(dir->str(), e, c.name, std::string(c.name) + ".exp");
    ASSERT_EQ(open_experiment((std::string(c.name) + ".er").c_str(), w), 0) << c.name;
    settle();
    set_field(w->cmf_us_text, "1-2");
    set_field(w->cmf_dir_text, dir->str() + "/refused");
    set_field(w->cmf_file_text, c.name);
    cmf_ok_notify(nullptr, w, nullptr);
    EXPECT_EQ(label_text(w->cmf_footer), c.message) << c.name;
    // A refused mapfile must leave no file behind; naming it after the case gives each check its
    // own path.
    EXPECT_EQ(access((dir->str() + "/refused/" + c.name).c_str(), F_OK), -1) << c.name;
  }
  // Puts t1 back in the shared window, which the other tests expect to find open.
  ASSERT_EQ(open_experiment("t1.er", w), 0);
  settle();
}

}  // namespace
