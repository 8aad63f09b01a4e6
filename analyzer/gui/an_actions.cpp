/*
 * Checks what was typed into a dialog, asks before replacing a file, then hands the work to a
 * child program, the current display or the experiment. The export and mapfile handlers go through
 * output_directory and may_write, and simply return when either says no. The two print handlers
 * report through the callback record instead, by way of print_result. Work runs synchronously
 * under a busy cursor, so a handler returns only when it is finished. The dialogs must exist
 * before init_action_handlers, which looks their widgets up.
 */
#include "experiment.h"
#include "coverage.h"
#include "sample_sel.h"
#include "pf_displays.h"

#include "an_actions.h"

#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Print.h"
#include "an_dialogs.h"
#include "an_display.h"
#include "an_messages.h"
#include "an_startup.h"
#include "an_window.h"
#include "analyzer_cat.h"
#include "expand_path.h"

extern char** environ;

namespace {

// The room expand_path is given for a typed path.
constexpr int expanded_size = 2048;

// XmTextFieldGetString returns an allocated copy, so the text is moved into a string and the copy
// freed here. A null result reads as empty.
std::string field_text(Widget field) {
  char* s = XmTextFieldGetString(field);
  std::string text = s ? s : "";
  XtFree(s);
  return text;
}

// OUT is assigned only on success, which expand_path signals with 0; on failure it keeps its old
// contents.
bool expand(const std::string& text, std::string& out) {
  std::vector<char> buf(expanded_size, '\0');
  if (expand_path(text.c_str(), buf.data(), expanded_size) != 0) return false;
  out = buf.data();
  return true;
}

// Formats twice: the first call only measures, the second writes. A measured length of 12 gives a
// buffer of 13 for the closing null, and a failed measurement gives one byte. The catalogue text
// must take exactly one string argument.
std::string formatted(int number, const std::string& arg) {
  const char* format = an_text(an_set_actions, number);
  const int n = std::snprintf(nullptr, 0, format, arg.c_str());
  std::vector<char> buf(n > 0 ? n + 1 : 1, '\0');
  std::snprintf(buf.data(), buf.size(), format, arg.c_str());
  return buf.data();
}

// The expansion of a Directory field, or false with the reason in FOOTER.
bool output_directory(const std::string& text, Widget footer, std::string& dir) {
  if (text.empty()) {
    display_msg(footer, MSG_NO_DIRECTORY);
    return false;
  }
  struct stat st;
  // The order matters: stat needs the expanded name, and is skipped when expansion fails. Success
  // also means DIR is not empty, as stat rejects an empty path.
  if (!expand(text, dir) || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    display_msg(footer, MSG_NO_SUCH_DIRECTORY);
    return false;
  }
  return true;
}

// The message-box texts of an output file's checks.
struct Output_texts {
  // Message numbers in an_set_actions. The texts of exists and denied are formats that receive the
  // shown name; the other three are button labels.
  int exists, overwrite, cancel, denied, button;
};
constexpr Output_texts export_texts{ACT_EXPORT_EXISTS, ACT_EXPORT_OVERWRITE, ACT_EXPORT_CANCEL,
                                    ACT_EXPORT_DENIED, ACT_EXPORT_CONTINUE};
constexpr Output_texts mapfile_texts{ACT_MAPFILE_EXISTS, ACT_MAPFILE_OVERWRITE,
                                     ACT_MAPFILE_CANCEL, ACT_MAPFILE_DENIED,
                                     ACT_MAPFILE_CONTINUE};

// True when PATH may be written: absent, or present, overwriting agreed and writable. SHOWN
// names it in the question and the note; system errors go to FOOTER.
bool may_write(const std::string& path, const std::string& shown, Widget footer,
               const Output_texts& t) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    // Only a missing file counts as free to write. Other stat errors, such as a directory that may
    // not be searched, stop here with the system's message.
    if (errno == ENOENT) return true;
    display_str(footer, std::strerror(errno));
    return false;
  }
  // Button 2 is the default, so pressing Return cancels rather than overwrites.
  if (AskUser(nullptr, formatted(t.exists, shown).c_str(), an_text(an_set_actions, t.overwrite),
              an_text(an_set_actions, t.cancel), 2) != 1)
    return false;
  if (access(path.c_str(), W_OK) == 0) return true;
  // A lack of permission gets a box naming the file; other failures, such as a read-only file
  // system, go to the footer.
  if (errno == EACCES)
    warn_user(nullptr, formatted(t.denied, shown).c_str(), an_text(an_set_actions, t.button));
  else
    display_str(footer, std::strerror(errno));
  return false;
}

Analyzer_window* window_of(XtPointer client) { return static_cast<Analyzer_window*>(client); }

// The print dialog learns the outcome from the written field of its record, and on failure gets a
// new message label.
void print_result(Widget print, DwPrintCallbackStruct* record, bool ok) {
  record->written = ok;
  // The built-in text: the print dialog does not use the analyzer's catalogue.
  if (ok) return;
  XmString text = XmStringCreateLocalized(const_cast<char*>("Print failed"));
  XtVaSetValues(print, "msgLabelString", text, nullptr);
  XmStringFree(text);
}

int included_segments(const Program_coverage& coverage) {
  int n = 0;
  for (int i = 0; i < coverage.segments.size(); ++i)
    if (coverage.segments.fetch(i)->included) ++n;
  return n;
}

}  // namespace

// Spawns the program and waits for it, so the caller is blocked until it ends. A false result
// covers a program that did not start, one killed by a signal and one with a non-zero exit status.
bool run_program(const std::vector<std::string>& argv, bool search, const std::string& out_path) {
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which stay alive through the spawn, and the array
  // must end in a null.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // A program that cannot start leaves the output as it was: none, or the old file whole.
  if (!search && access(args[0], X_OK) != 0) return false;
  // Noted before the spawn, because the child's redirection may create the file even when the
  // program then fails to start. Only a file that was absent before is removed in that case.
  const bool fresh_output = !out_path.empty() && access(out_path.c_str(), F_OK) != 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out_path.empty())
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0666);
  // Opened in the child only; the analyzer's own standard error is untouched.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int rc = search ? posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ)
                        : posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (fresh_output) unlink(out_path.c_str());
    return false;
  }
  int status;
  // A signal can interrupt the wait without the child having ended, so EINTR means wait again.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void exp_ok_notify(Widget, XtPointer client, XtPointer) {
  Analyzer_window* w = window_of(client);
  const std::string dir_text = field_text(w->exp_dir_text);
  const std::string file = field_text(w->exp_file_text);
  display_msg(w->exp_footer, MSG_CLEAR);
  std::string dir;
  if (!output_directory(dir_text, w->exp_footer, dir)) return;
  if (file.empty()) {
    display_msg(w->exp_footer, MSG_NO_FILE);
    return;
  }
  // A variable expands with a slash after it.
  const std::string path = dir + (dir.back() == '/' ? "" : "/") + file;
  if (!may_write(path, file, w->exp_footer, export_texts)) return;
  set_busy_cursor(nullptr, 1);
  // pf_export is searched along PATH and writes the file itself through -o, so no output path is
  // passed for redirection.
  const bool ok = run_program(
      {"pf_export", "-al", "-o", path, w->experiment->get_pointer_filename()}, true, "");
  set_busy_cursor(nullptr, 0);
  if (ok)
    XtUnmanageChild(w->exp_form);
  else
    display_msg(w->exp_footer, MSG_EXPORT_FAILED);
}

void print_ok_notify(Widget print, XtPointer client, XtPointer call) {
  Analyzer_window* w = window_of(client);
  auto* record = static_cast<DwPrintCallbackStruct*>(call);
  record->copies = 1;
  Print_params params;
  params.to_file = 1;
  params.name = record->file_name;
  params.kind = 1;
  params.copies = 1;
  set_busy_cursor(nullptr, 1);
  // Without a current display the result is 1, which is reported as a failed print just like a
  // non-zero return from print.
  const int rc = w->current_display ? w->current_display->print(params) : 1;
  print_result(print, record, rc == 0);
  set_busy_cursor(nullptr, 0);
}

void sum_ok_notify(Widget print, XtPointer client, XtPointer call) {
  Analyzer_window* w = window_of(client);
  auto* record = static_cast<DwPrintCallbackStruct*>(call);
  set_busy_cursor(nullptr, 1);
  // An empty run directory fails before anything is spawned; otherwise the path would become
  // "/pf_print". The summary is the program's standard output, redirected to the chosen file.
  const bool ok =
      !ana_run_dir().empty() &&
      run_program({ana_run_dir() + "/pf_print", "-m", w->experiment->get_pointer_filename()},
                  false, record->file_name);
  print_result(print, record, ok);
  set_busy_cursor(nullptr, 0);
}

void create_mf_notify(Widget, XtPointer client, XtPointer) {
  Analyzer_window* w = window_of(client);
  XmTextFieldSetString(w->cmf_us_text, const_cast<char*>(field_text(w->samples_text).c_str()));
  XtManageChild(w->cmf_form);
}

// Checks in turn the segment count, samples, directory and file name, and stops at the first that
// fails, before any file is touched. The form stays up afterwards, with reorder's failures shown
// in its footer.
void cmf_ok_notify(Widget, XtPointer client, XtPointer) {
  Analyzer_window* w = window_of(client);
  const int segments = included_segments(*w->coverage);
  if (segments != 1) {
    const bool none = segments == 0;
    warn_user(nullptr, an_text(an_set_actions, none ? ACT_NO_SEGMENT : ACT_MANY_SEGMENTS),
              an_text(an_set_actions,
                      none ? ACT_NO_SEGMENT_CONTINUE : ACT_MANY_SEGMENTS_CONTINUE));
    return;
  }
  const std::string dir_text = field_text(w->cmf_dir_text);
  const std::string file = field_text(w->cmf_file_text);
  const std::string samples = field_text(w->cmf_us_text);
  display_msg(w->cmf_footer, MSG_CLEAR);

  Sample_selection selection;
  selection.ap = w;
  selection.update_window = 0;
  if (!selection.load_sel(samples, w->cmf_footer)) return;
  // sel comes from the local selection, which therefore has to live until reorder returns.
  const Sample_sel* sel = selection.get_sample_sel();
  if (!sel || sel->size() == 0) return;

  std::string dir;
  if (!output_directory(dir_text, w->cmf_footer, dir)) return;
  if (file.empty()) {
    display_msg(w->cmf_footer, MSG_NO_MAPFILE);
    return;
  }
  // dir served only for the directory check. The path is built from the typed text and expanded as
  // a whole, so variables in the file name expand too, and the question shows the path as typed.
  const std::string path_text = dir_text + "/" + file;
  std::string path;
  if (!expand(path_text, path)) {
    display_msg(w->cmf_footer, MSG_NO_SUCH_DIRECTORY);
    return;
  }
  if (!may_write(path, path_text, w->cmf_footer, mapfile_texts)) return;
  set_busy_cursor(nullptr, 1);
  const int result = w->experiment->reorder(*sel, nullptr, path);
  set_busy_cursor(nullptr, 0);
  switch (result) {
    case Experiment::REORDER_NO_PROFILE:
      display_msg(w->cmf_footer, MSG_NO_PROFILE_DATA);
      break;
    case Experiment::REORDER_ALL_ZERO:
      display_msg(w->cmf_footer, MSG_ZERO_PROFILE);
      break;
    case Experiment::REORDER_NOT_REORDERABLE:
      display_msg(w->cmf_footer, MSG_NOT_COMPILED);
      break;
    case Experiment::REORDER_CANNOT_WRITE:
      display_msg(w->cmf_footer, MSG_CANNOT_OPEN_FILE);
      break;
    default:
      break;
  }
}

void init_action_handlers(Analyzer_window* w) {
  // The leading * finds the button at any depth, which is needed because it sits in the template
  // box inside the form.
  XtAddCallback(XtNameToWidget(w->exp_form, "*exp_ok_btn"), XmNactivateCallback, exp_ok_notify,
                w);
  XtAddCallback(XtNameToWidget(w->cmf_form, "*cmf_ok_btn"), XmNactivateCallback, cmf_ok_notify,
                w);
  XtAddCallback(w->print_form, "printCallback", print_ok_notify, w);
  XtAddCallback(w->sum_form, "printCallback", sum_ok_notify, w);
  XtAddCallback(w->create_mf_btn, XmNactivateCallback, create_mf_notify, w);
}
