// The analyzer's main windows: the window record every callback reaches through the user data
// of the widget that fired, the widget tree, the Data, Display and Unit choices, further
// windows, the busy cursor and leaving the program.
#ifndef FORGEBAY_AN_WINDOW_H
#define FORGEBAY_AN_WINDOW_H

#include <X11/Intrinsic.h>

#include <memory>
#include <string>
#include <vector>

#include "an_choices.h"
#include "an_selection.h"

class Experiment;
class Program_coverage;
class Data_display;

struct Analyzer_window {
  // Main window.
  Widget anal_shell = nullptr, anal_form = nullptr, anal_menubar = nullptr;
  Widget data_menu = nullptr, data_pulldown = nullptr, display_setting = nullptr,
         display_pulldown = nullptr, unit_setting = nullptr, unit_label = nullptr;
  Widget unit_toggles[UNIT_NONE] = {};  // page_tb, segment_tb, function_tb, file_tb, load_object_tb
  Widget load_btn = nullptr, export_btn = nullptr, delete_btn = nullptr, print_btn = nullptr,
         print_sum_btn = nullptr, create_mf_btn = nullptr, exit_close_btn = nullptr;
  Widget view_button = nullptr, options_button = nullptr, help_button = nullptr;
  Widget new_win_btn = nullptr, select_all_btn = nullptr, select_none_btn = nullptr,
         sort_by_cbtn = nullptr, find_btn = nullptr, filter_btn = nullptr, details_btn = nullptr;
  Widget column_width_cbtn = nullptr, hist_names_cbtn = nullptr;
  Widget values_tgl = nullptr, names_tgl = nullptr, fixed_tgl = nullptr, proportional_tgl = nullptr,
         long_tgl = nullptr, short_tgl = nullptr;
  Widget draw_area1 = nullptr, draw_area2 = nullptr, scroll_win = nullptr,
         scrollbar_ver = nullptr, scrollbar_hor = nullptr;
  Widget samples_form = nullptr, samples_label = nullptr, samples_text = nullptr,
         gauge_label = nullptr, prev_sample_button = nullptr, next_sample_button = nullptr;
  Widget anal_footer = nullptr;
  // Dialogs (the top widget each is shown by, and its shell).
  Widget load_shell = nullptr, load_fsel = nullptr, delete_shell = nullptr, delete_fsel = nullptr;
  Widget print_shell = nullptr, print_form = nullptr, sum_shell = nullptr, sum_form = nullptr;
  Widget find_shell = nullptr, find_form = nullptr, find_ss_text = nullptr, find_footer = nullptr,
         find_apply_btn = nullptr, find_reset_btn = nullptr, find_forward_tgl = nullptr;
  Widget exp_shell = nullptr, exp_form = nullptr, exp_dir_text = nullptr, exp_file_text = nullptr,
         exp_footer = nullptr;
  Widget cmf_shell = nullptr, cmf_form = nullptr, cmf_us_text = nullptr, cmf_dir_text = nullptr,
         cmf_file_text = nullptr, cmf_footer = nullptr;
  Widget cov_shell = nullptr, cov_form = nullptr, cov_list = nullptr;
  Widget sp_shell = nullptr, sp_dialog = nullptr;
  Widget psp_shell = nullptr, psp_dialog = nullptr;

  int data_type = DATA_NONE;
  int display_type = DISPLAY_NONE;
  int unit_type = UNIT_NONE;
  Analyzer_window* parent_window = nullptr;
  // First window only: the further windows in order of creation.
  std::vector<std::unique_ptr<Analyzer_window>> other_windows;
  // The samples chosen; the block of several samples the arrows stepped out of, and whether
  // that step went forward.
  Sample_selection sample_selection;
  std::unique_ptr<Sample_selection> saved_selection;
  int saved_forward = 0;
  // The experiment and coverage belong to the first window; further windows refer to them.
  Experiment* experiment = nullptr;
  Program_coverage* coverage = nullptr;
  std::unique_ptr<Experiment> owned_experiment;
  std::unique_ptr<Program_coverage> owned_coverage;
  std::unique_ptr<Data_display> current_display;

  Analyzer_window();
  ~Analyzer_window();
  Analyzer_window(const Analyzer_window&) = delete;
  Analyzer_window& operator=(const Analyzer_window&) = delete;

  // The ten dialog shells, as destroy_notify and the busy cursor take them.
  std::vector<Widget> dialog_shells() const;
};

extern Analyzer_window* base_window;

// Builds a window's widget tree: with a name the first window's application shell of class
// "ANALYZER", else a dialog shell "new_analyzer_shell" under the first window's shell.
void create_anal_shell(Analyzer_window* w, Display* display, const char* app_name, int argc,
                       char** argv);
// Builds the window's ten dialogs under its shell.
void create_window_dialogs(Analyzer_window* w);
// Attaches every callback with the window as user data.
void init_event_handlers(Analyzer_window* w);

// The three choices by index, as their callbacks (data_menu_notify, display_setting_notify,
// unit_setting_notify) make them.
void data_menu_select(Analyzer_window* w, int index);
void display_setting_select(Analyzer_window* w, int index);
void unit_setting_select(Analyzer_window* w, int unit);
void show_display(Analyzer_window* w);

// View > New Window from SOURCE; the new window, listed in the first window.
Analyzer_window* new_window(Analyzer_window* source);
// Destroys a further window's dialogs and shell and drops it from the first window's list.
void close_window(Analyzer_window* w);
void close_further_windows();
// Experiment > Exit: tool integration ends, the catalogue closes, status 0.
[[noreturn]] void exit_notify_proc();

void set_busy_cursor(Widget ignored, int on);
void set_sensitive(std::initializer_list<Widget> widgets, bool on);
// The samples row and its parts.
void set_samples_row_sensitive(Analyzer_window* w, bool on);
// Include Samples (Return) and the two arrows.
void samples_notify_proc(Analyzer_window* w);
void sample_button_notify(Analyzer_window* w, bool next);

#endif
