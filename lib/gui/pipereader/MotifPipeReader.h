// The pipe reader of a Motif program: the pipe is read from the Xt loop, each line and each
// report is inserted into a text widget (none when it is null), and the end is reported from
// the loop as well.
#pragma once
#include <Xm/Xm.h>

#include "PipeReader.h"

class MotifPipeReader : public PipeReader {
public:
    MotifPipeReader(const char *command, Widget text, XtAppContext app);
    MotifPipeReader(std::vector<std::string> argv, std::string shown, Widget text, XtAppContext app);
    ~MotifPipeReader() override;

    // The text was cleared up to the insert position: what comes next goes to its start.
    void textCleared() { insertPosition_ = 0; }

protected:
    void postExec() override;
    void processLine(char *text, int length) override;
    void errorHandler(PipeReaderStatus status) override;
    void stopReading() override;
    // The program's translation of the catalogue's default text.
    const char *statusFormat(PipeReaderStatus status) const override;

    // Inserts TEXT at the insert position, moves the position past it and shows it.
    virtual void insertText(const char *text);

    Widget text_;
    XtAppContext app_;

private:
    static void motifReadPipe(XtPointer reader, int *fd, XtInputId *id);

    XtInputId inputId_ = 0;
    XmTextPosition insertPosition_ = 0;
    bool firstLine_ = true;
};
