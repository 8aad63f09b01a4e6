// The Command Output window: every SCCS command's line, output and errors, each part kept
// or left out by its toggle when the command is reported.
#pragma once
#include <X11/Intrinsic.h>
#include <string>

class Sccs_cmd;

class RL_output_obj {
public:
    explicit RL_output_obj(Widget parent);
    void report_cmd(const Sccs_cmd &command);
    // A record without command line or output: only its error text.
    void report_error(const std::string &errors);
    void manage();

    Widget shell, output_dlg, com_tgl, res_tgl, err_tgl, text;

private:
    void report(const std::string &cmd, const std::string &results, const std::string &errors);
    void insert_string(const std::string &s);
    static void clear_cb(Widget, XtPointer self, XtPointer);
};

RL_output_obj &get_output_popup();
