// A dialog that edits a list of NAME=VALUE pairs (make macros, environment variables): the
// main list in alphabetical order, name and value fields, and a lower pane that offers the
// caller's pairs with a filter. Edits become the saved list on Apply or OK; Cancel restores
// the list shown when the dialog opened.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "MakefileMacros.h"
#include "NVPShell.h"

class MessageArea;
class QuestionWindow;

class NVPEditor : public nvp_shell_c {
public:
    using MoreCallback = void (*)(void *data);
    NVPEditor(Widget parent, const char *titlePrefix, const char *titleName, const char *heading,
              const char *listLabel, const char *helpTopic, const char *paneLabel, MoreCallback more = nullptr,
              void *moreData = nullptr);
    ~NVPEditor() override;

    void showWindow();
    void closeWindow();
    void front();
    void newParent(Widget parent);
    void createWidgets();

    void setDialogValues(const std::vector<std::string> &strings);
    void setDialogValues(const Bs_pair_list &pairs);
    void resetDialogValues();
    const std::vector<std::string> &getDialogValues();
    // The saved pairs, each split at its first "=".
    Bs_pair_list getDialogValuePairs();
    // A null VALUE removes the pair.
    void addPair(const char *name, const char *value);
    void removePair(const char *name);
    int count() const { return static_cast<int>(savedList.size()); }

    // The lower pane's pairs (null: emptied), from NAME=VALUE lines, an environ-style array or pairs.
    void addMultiplePairsToPaneList(const char *lines);
    void addMultiplePairsToPaneList(char *const *strings);
    void addMultiplePairsToPaneList(const Bs_pair_list &pairs);
    // One more pair in the lower pane (null: the pane emptied).
    void addStringToPaneList(const std::pair<std::string, std::string> *pair);

    void warnUser(const char *text);
    void clearWarning();

    bool applied() const { return applied_; }
    void setSavedPairs(bool applied) { applied_ = applied; }
    bool showing() const { return showing_; }

    // nvp_shell_c
    void onFilter(Widget, XtPointer) override;
    void onMore(Widget, XtPointer) override;
    void onPut(Widget, XtPointer) override;
    void onExtendedSelection(Widget, XtPointer) override;
    void onChange(Widget, XtPointer) override;
    void onDelete(Widget, XtPointer) override;
    void onDeleteAll(Widget, XtPointer) override;
    void onClear(Widget, XtPointer) override;
    void onOk(Widget, XtPointer) override;
    void onApply(Widget, XtPointer) override;
    void onCancel(Widget, XtPointer) override;
    void onHelp(Widget, XtPointer) override;
    void onAdd(Widget, XtPointer) override;
    void onValueActivate(Widget, XtPointer) override;
    void onValueFocus(Widget, XtPointer) override;
    void onNameActivate(Widget, XtPointer) override;
    void onNameFocus(Widget, XtPointer) override;

private:
    bool insertPair(Widget list, const std::string &name, const std::string &value);
    // Inserts the pairs of TEXT into the main list when it is pair text.
    bool parseMultiplePairs(const std::string &text);
    void fillMainList();
    void readMainList();
    void emptyFields();
    void deselectMain();
    void sensitivity();
    void focusName();
    // Apply and OK: false when the user cancelled at the unapplied-text question.
    bool checkUnappliedText();
    void closePane();
    // From 1, the first item of NAME; 0 for none.
    int getNamePosition(const std::string &name) const;
    static int getNamePosition(Widget list, const std::string &name);
    std::string nameText() const;
    std::string valueText() const;

    bool applied_ = false, expanded_ = false, unappliedCancel = false, showing_ = false, keepWarning = false;
    int selectedCount_ = 0;
    Widget parent_;
    std::vector<std::string> restoreList, savedList;
    const char *helpTopic_;
    std::unique_ptr<MessageArea> messageArea_;
    MoreCallback moreCallback;
    void *moreCallbackData;
    std::string titlePrefix_, titleName_, headingText, listLabelText, paneLabelText;
    std::vector<std::string> filterCopy;
    bool filterCopyPending = true;
};
