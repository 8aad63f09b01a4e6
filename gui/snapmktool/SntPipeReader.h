// The reader of one snapmk command of snapmktool: every output line goes to the output text,
// the per-file progress lines move the main window's footer on, and the end of the command is
// shown in the footer, the output text and the error dialog.
#pragma once
#include <string>

#include "MotifPipeReader.h"

// What the reader changes in snapmktool's windows.
class SntWindows {
public:
    virtual ~SntWindows() = default;
    virtual void display_footer_label(const std::string &text) = 0;
    // Busy cursor on the main window, or its normal one.
    virtual void setBusy(bool busy) = 0;
    // True while the output window's message box is managed.
    virtual bool outputWindowOpen() const = 0;
    virtual void showError(const std::string &message) = 0;
};

enum SntOperation { SNT_SNAPSHOT = 0, SNT_EXTRACT = 1 };

class SntPipeReader : public MotifPipeReader {
public:
    // OPERATION: SNT_SNAPSHOT (create and update) or SNT_EXTRACT; any other has its own footer.
    SntPipeReader(const char *command, Widget text, XtAppContext app, int operation, SntWindows &windows);
    SntPipeReader(std::vector<std::string> argv, std::string shown, Widget text, XtAppContext app,
                  int operation, SntWindows &windows);

    int processed() const { return processed_; }

protected:
    void postExec() override;
    void processLine(char *text, int length) override;
    void errorHandler(PipeReaderStatus status) override;
    const char *statusFormat(PipeReaderStatus status) const override;

private:
    int operation_;
    int processed_ = 0;
    SntWindows &windows_;
};
