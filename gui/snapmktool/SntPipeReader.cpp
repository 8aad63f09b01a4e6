/*
 * Turns the output and the end of one snapmk run into footer texts, a file count and error
 * messages. postExec sets the busy state, processLine counts the progress lines in processed_, and
 * errorHandler shows the final count or the failure and ends the busy state. The overrides of
 * postExec and processLine call the base class first and then add their own part.
 */
#include "SntPipeReader.h"

#include <cstdio>
#include <cstring>
#include <libintl.h>

namespace {
std::string withCount(const char *format, int count)
{
    char text[256];
    std::snprintf(text, sizeof text, format, count);
    return text;
}

bool beginsWith(const char *text, const char *word) { return std::strncmp(text, word, std::strlen(word)) == 0; }
}

// The shell parses COMMAND here, while the other constructor takes the argument vector as it is;
// COMMAND also serves as the text shown.
SntPipeReader::SntPipeReader(const char *command, Widget text, XtAppContext app, int operation,
                             SntWindows &windows)
    : SntPipeReader({"sh", "-c", command}, command, text, app, operation, windows)
{
}

SntPipeReader::SntPipeReader(std::vector<std::string> argv, std::string shown, Widget text,
                             XtAppContext app, int operation, SntWindows &windows)
    : MotifPipeReader(std::move(argv), std::move(shown), text, app), operation_(operation), windows_(windows)
{
    prefix_ = gettext("snapmktool: ");
}

void SntPipeReader::postExec()
{
    MotifPipeReader::postExec();
    const char *footer = operation_ == SNT_SNAPSHOT  ? gettext("snapmarking...")
                         : operation_ == SNT_EXTRACT ? gettext("extracting...")
                                                     : gettext("unknown...");
    windows_.display_footer_label(footer);
    windows_.setBusy(true);
}

void SntPipeReader::processLine(char *text, int length)
{
    MotifPipeReader::processLine(text, length);
    // The words are translated, so a line is counted when snapmk prints it in the same language as
    // this program.
    const char *extractWord = gettext("extract:");
    const char *snapmarkWord = gettext("snapmark:");
    auto size = static_cast<std::size_t>(length);
    if (size <= std::strlen(extractWord) && size <= std::strlen(snapmarkWord))
        return;
    if (!beginsWith(text, extractWord) && !beginsWith(text, snapmarkWord))
        return;
    ++processed_;
    windows_.display_footer_label(withCount(operation_ == SNT_SNAPSHOT ? gettext("%d file(s) snapmarked")
                                                            : gettext("%d file(s) extracted"),
                                 processed_));
}

const char *SntPipeReader::statusFormat(PipeReaderStatus status) const
{
    // Replaces the text of an abnormal exit alone; a translation has to keep the %s and both %d in
    // their order.
    if (status == PIPE_READER_EXITED_ABNORMALLY)
        return gettext("%sChild process %d exited abnormally with exit code %d.\nView the output window "
                       "for the error message.\n");
    return MotifPipeReader::statusFormat(status);
}

void SntPipeReader::errorHandler(PipeReaderStatus status)
{
    switch (status) {
    // The busy state and the footer are left as they are in this case.
    case PIPE_READER_EXEC_FAILED:
        MotifPipeReader::errorHandler(status);
        break;
    case PIPE_READER_PIPE_FAILED:
    case PIPE_READER_FORK_FAILED:
    case PIPE_READER_READ_FAILED:
    case PIPE_READER_EXITED_ABNORMALLY:
    case PIPE_READER_ABORTED:
    case PIPE_READER_KILLED: {
        std::string message = statusMessage(status);
        insertText(" \n");
        // The text for an abnormal exit refers the user to the output window, so it goes to the
        // dialog and is not repeated in that window.
        if (status != PIPE_READER_EXITED_ABNORMALLY)
            insertText(message.c_str());
        windows_.setBusy(false);
        windows_.display_footer_label(status == PIPE_READER_ABORTED ? gettext("Aborted") : gettext("Failed"));
        windows_.showError(message);
        break;
    }
    // The remaining statuses count as done; with the output window closed, the footer also names
    // the menu entry that opens it.
    default:
        windows_.setBusy(false);
        windows_.display_footer_label(withCount(windows_.outputWindowOpen()
                                         ? gettext("Done - %d File(s) Processed")
                                         : gettext("Done %d File(s) Processed - Use View->Snapmark output..."),
                                     processed_));
    }
}
