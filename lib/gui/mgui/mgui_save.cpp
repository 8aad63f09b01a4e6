/*
 * Writes a text widget's contents to a file and reports failures in an error dialog. save_file
 * fetches the text, cuts it with leading_characters, hands it to save_text and turns the returned
 * status into a message.
 */
#include "mgui_save.h"

#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mgui_text.h"
#include "mgui_util.h"

Save_status save_text(const char *name, const std::string &text)
{
    // Opening empties an existing file, so a short write leaves partial contents behind.
    FILE *f = std::fopen(name, "w");
    if (!f)
        return Save_status::open_failed;
    bool whole = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // "abc" is written as "abc" plus a newline, while empty text gives an empty file.
    if (whole && !text.empty() && text.back() != '\n')
        whole = std::fputc('\n', f) != EOF;
    // The calls stand left of && so that the flush and close happen even after a failed write.
    whole = std::fflush(f) == 0 && whole;
    whole = std::fclose(f) == 0 && whole;
    return whole ? Save_status::written : Save_status::short_write;
}

std::string leading_characters(const char *text, long characters)
{
    std::size_t at = 0, length = std::strlen(text);
    // Resets the shift state of mblen, which is kept between calls.
    std::mblen(nullptr, 0);
    for (long i = 0; i < characters && at < length; ++i) {
        int n = std::mblen(text + at, length - at);
        // An invalid sequence counts as one character of one byte, so the loop always advances. In
        // UTF-8, a two-byte letter followed by "!" gives at = 2 for one character.
        at += n > 0 ? static_cast<std::size_t>(n) : 1;
    }
    return std::string(text, at);
}

void save_shell_c::issue_errdialog(const char *message, int style)
{
    if (!error_dialog_) {
        error_dialog_ = std::make_unique<Wsk_mgui_dialogs>(parent_, "errorDialog", XmDIALOG_ERROR);
        XtVaSetValues(error_dialog_->dialog_shell, XmNtitle, "Error Dialog", nullptr);
    }
    error_dialog_->show_dialog(message, static_cast<unsigned char>(style));
}

void save_shell_c::save_file()
{
    Wsk_mgui_util::set_busy_cursor(busy_, busy_);
    char *all = XmTextGetString(output_);
    // The widget counts its last position in characters, not bytes, hence the multibyte-aware cut.
    std::string text = leading_characters(all, XmTextGetLastPosition(output_));
    XtFree(all);
    switch (save_text(file_name_.c_str(), text)) {
    case Save_status::open_failed:
        // The base show_dialog returns at once, so the normal cursor comes back while the message
        // is still up.
        issue_errdialog(mgui_format(SAVE_OPEN_FAILED, file_name_.c_str()).c_str(), XmDIALOG_MODELESS);
        break;
    case Save_status::short_write:
        issue_errdialog(mgui_text(SAVE_SHORT_WRITE), XmDIALOG_MODELESS);
        break;
    case Save_status::written:
        break;
    }
    Wsk_mgui_util::set_normal_cursor(busy_);
}
