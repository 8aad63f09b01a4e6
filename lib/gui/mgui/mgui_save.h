// The writer behind the Save dialog of an output window: the whole text of the window's text
// widget into the chosen file, ending in exactly one newline of its own.
#pragma once
#include <Xm/Xm.h>
#include <memory>
#include <string>

#include "mgui_dialogs.h"

enum class Save_status { written, open_failed, short_write };
// Writes TEXT to NAME, with a newline after a text that does not end in one. A failed write,
// flush or close is a short write.
Save_status save_text(const char *name, const std::string &text);
// The first CHARACTERS multibyte characters of TEXT (the locale's rules).
std::string leading_characters(const char *text, long characters);

class save_shell_c {
public:
    // BUSY is covered by the busy cursor while saving; OUTPUT is the text widget written.
    save_shell_c(Widget parent, Widget busy, Widget output) : parent_(parent), busy_(busy), output_(output) {}

    void set_file_name(const char *name) { file_name_ = name ? name : ""; }
    const std::string &file_name() const { return file_name_; }
    void save_file();
    // The error dialog (made once) showing MESSAGE.
    void issue_errdialog(const char *message, int style);
    Wsk_mgui_dialogs *error_dialog() const { return error_dialog_.get(); }

private:
    Widget parent_, busy_, output_;
    std::string file_name_;
    std::unique_ptr<Wsk_mgui_dialogs> error_dialog_;
};
