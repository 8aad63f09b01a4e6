/*
 * Feeds a child's output into a Motif text widget from the Xt event loop. The base class's exec
 * starts the child and calls postExec, which registers the pipe as an Xt input; from then on each
 * readable event runs the base's readPipe, which comes back through processLine to insertText.
 * Lines and end reports share one insert position, so they follow each other in the widget.
 */
#include "MotifPipeReader.h"

#include <Xm/Text.h>
#include <cstring>
#include <libintl.h>

#include "libutil_msgs.h"
#include "pipereader_msgs.h"
#include "xt_child_notice.h"

MotifPipeReader::MotifPipeReader(const char *command, Widget text, XtAppContext app)
    : MotifPipeReader({"sh", "-c", command}, command, text, app)
{
}

MotifPipeReader::MotifPipeReader(std::vector<std::string> argv, std::string shown, Widget text,
                                 XtAppContext app)
    : PipeReader(std::move(argv), std::move(shown)), text_(text), app_(app)
{
    prefix_ = gettext("motifPipeReader: ");
}

MotifPipeReader::~MotifPipeReader()
{
    // The input callback holds a raw pointer to this reader, so it must not outlive it.
    if (inputId_)
        XtRemoveInput(inputId_);
}

void MotifPipeReader::postExec()
{
    inputId_ = XtAppAddInput(app_, readFd(), reinterpret_cast<XtPointer>(XtInputReadMask), motifReadPipe, this);
    xtChildNoticeAcquire(app_);
    // The hook can run after the reader is gone, so it captures only the application context,
    // never this. It balances the acquire above.
    onReap([app = app_] { xtChildNoticeRelease(app); });
}

void MotifPipeReader::motifReadPipe(XtPointer reader, int *, XtInputId *)
{
    static_cast<MotifPipeReader *>(reader)->readPipe();
}

void MotifPipeReader::stopReading()
{
    // Xt has to forget the descriptor before the base closes it, or the loop would watch a closed
    // or reused number. Zeroing the id keeps the destructor from removing it again.
    if (inputId_) {
        XtRemoveInput(inputId_);
        inputId_ = 0;
    }
    PipeReader::stopReading();
}

void MotifPipeReader::processLine(char *text, int length)
{
    // The position is taken when the first line arrives, so text already in the widget by then
    // stays ahead of the output.
    if (firstLine_) {
        if (text_)
            insertPosition_ = XmTextGetLastPosition(text_);
        firstLine_ = false;
    }
    text[length] = '\0';
    insertText(text);
}

void MotifPipeReader::insertText(const char *text)
{
    if (!text_)
        return;
    XmTextInsert(text_, insertPosition_, const_cast<char *>(text));
    insertPosition_ += static_cast<XmTextPosition>(std::strlen(text));
    XmTextShowPosition(text_, insertPosition_);
    XmTextSetInsertionPosition(text_, insertPosition_);
}

const char *MotifPipeReader::statusFormat(PipeReaderStatus status) const
{
    const char *text = libutil_default(pipeReaderTextNumber(status));
    return *text ? gettext(text) : text;  // gettext("") is the catalogue's header
}

void MotifPipeReader::errorHandler(PipeReaderStatus status)
{
    // This status is raised in the forked child, which must not touch the parent's X connection.
    // The base writes to standard error, by then the pipe, so the parent shows the message as
    // ordinary output.
    if (status == PIPE_READER_EXEC_FAILED)
        PipeReader::errorHandler(status);
    else if (status == PIPE_READER_NOTHING)
        insertText("");
    else if (status <= PIPE_READER_KILLED)
        insertText(statusMessage(status).c_str());
}
