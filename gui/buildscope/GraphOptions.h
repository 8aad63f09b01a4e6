// The jobs chart's settings (time units, viewable time interval, update interval) with their
// dialog: read from ~/.buildscoperc in X resource syntax at start, written back on request.
#pragma once
#include <X11/Intrinsic.h>
#include <X11/Xresource.h>
#include <string>

#include "xd_widget.h"

// The window that shows the chart: its settings changed.
class GraphOptionsClient {
public:
    virtual ~GraphOptionsClient() = default;
    virtual void reload() = 0;
};

class Bs_graph_options;

// The chart options dialog "graph_options_shell": units, the two intervals, OK, Apply, Reset,
// Cancel and Save settings, calling its Bs_graph_options.
class graph_options_shell_c : public xd_XmDialog_c {
public:
    void create(Widget parent, Bs_graph_options *options, const char *name = nullptr);

    Widget main_form = nullptr, graph_options_dialog = nullptr, footer_label = nullptr, time_interval = nullptr,
           update_interval = nullptr, time_interval_units_tag = nullptr, unit_toggles[3] = {};
};

class Bs_graph_options {
public:
    enum Units { seconds = 0, minutes = 1, hours = 2 };

    // HOME: the directory of the settings file; none: the home of the user's password entry.
    explicit Bs_graph_options(Widget parent, const std::string &home = std::string());
    ~Bs_graph_options();
    Bs_graph_options(const Bs_graph_options &) = delete;
    Bs_graph_options &operator=(const Bs_graph_options &) = delete;

    // 1 when the file was read, else 0 (defaults, and the failure in message()).
    int read_resource_file();
    // False when the file could not be written.
    bool update_resource_file();
    void create_dialog();
    void show_dialog(GraphOptionsClient *graph);
    void unshow_dialog();
    void ok_apply();
    // Copies at most SIZE - 1 bytes of SOURCE and terminates DESTINATION within SIZE.
    static void safe_strncpy(char *destination, const char *source, size_t size);

    int timeUnits() const { return timeUnits_; }
    const char *timeInterval() const { return timeInterval_; }
    const char *updateInterval() const { return updateInterval_; }
    void setTimeInterval(const char *seconds) { safe_strncpy(timeInterval_, seconds, sizeof timeInterval_); }
    const char *message() const { return message_; }
    const char *path() const { return path_; }
    Widget shell() const { return widgets_.widget; }

private:
    friend class graph_options_shell_c;  // its items call the handlers
    void createWidgets();
    void apply();
    void reset();
    void save();
    void cancel();
    void unitsChanged();
    void footer(const char *text);
    void showUnitsTag(int units);
    int unitsOn() const;

    Widget parent_;
    GraphOptionsClient *graph_ = nullptr;
    XrmDatabase database_ = nullptr;
    char path_[1024] = {};
    char message_[1024] = {};
    char timeInterval_[16] = {};
    char updateInterval_[16] = {};
    int timeUnits_ = seconds;
    graph_options_shell_c widgets_;
};
