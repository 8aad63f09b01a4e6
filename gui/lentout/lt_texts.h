// The texts of the check-in dialog (no catalogue is opened for them).
#pragma once

// Pairs message identifiers with the dialog's wording: lt_text uses the enumerator directly as an
// index into its table. A new text must therefore be inserted at the same position in both lists.
enum Lt_text {
    LT_NO_DISPLAY,
    LT_ONE_BUTTON_OK,
    LT_SKIP,
    LT_TITLE,
    LT_NOT_CHECKED_IN,
    LT_BEING_CHECKED_IN,
    LT_OK_LABEL,
    LT_SKIP_LABEL,
    LT_CANCEL_LABEL,
};

inline const char *lt_text(Lt_text t)
{
    // The first entry is a printf format taking one string.
    static const char *const texts[] = {
        "%s: can't open display, exiting...\n",
        "OK",
        "Skip",
        "Keystow: Resolve Checkin",
        "is not checked in.  It must be checked in before it can be resolved.\n"
        "To check it in, enter comments below and use the <OK> button.\n"
        "Otherwise, use the <Skip> button to resolve the next file.\n"
        "Use the <Cancel> button to return control to the command\n"
        "line prompt.",
        "is being checked in.  If you would like to add comments\nto the default, enter them here.",
        "Ok",
        "Skip",
        "Cancel",
    };
    return texts[t];
}
