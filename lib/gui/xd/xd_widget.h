// Wrapper bases of the generated window classes: one wrapped widget with resource access,
// map and unmap, enable, disable and destroy; application shells, managed children,
// embedded forms (shown by mapping) and dialogs (shown by managing the shell's first child).
#pragma once
#include <X11/Intrinsic.h>
#include <vector>

class xd_XtWidget_c {
public:
    xd_XtWidget_c() = default;
    xd_XtWidget_c(const xd_XtWidget_c &) = delete;
    xd_XtWidget_c &operator=(const xd_XtWidget_c &) = delete;
    virtual void xd_enable();
    virtual void xd_disable();
    virtual void xd_destroy();
    virtual ~xd_XtWidget_c() = default;

    void SetValue(String name, XtArgVal value);
    void SetValues(ArgList args, Cardinal count);
    // Name and value pairs up to a null name.
    void VaSetValues(String name, ...);
    void GetValue(String name, XtPointer address);
    void GetValues(ArgList args, Cardinal count);
    // Name and address pairs up to a null name; a pair with a null address is left out.
    void VaGetValues(String name, ...);
    void Map();
    void Unmap();

    Widget widget = nullptr;

private:
    void apply(void (*values)(Widget, ArgList, Cardinal), std::vector<Arg> args);
};

class xd_ApplicationShell_c : public xd_XtWidget_c {
public:
    [[noreturn]] void xd_exit(int status);
    void Realize();
};

class xd_ChildWidget_c : public xd_XtWidget_c {
public:
    void Manage();
    void Unmanage();
};

class xd_NonShellWidget_c : public xd_XtWidget_c {
public:
    virtual void xd_show() { Map(); }
    virtual void xd_hide() { Unmap(); }
};

class xd_XmDialog_c : public xd_XtWidget_c {
public:
    virtual void xd_show();
    virtual void xd_hide();
    Widget xd_getchildwidget();
    void Raise();

    Widget childWidget = nullptr;
};
