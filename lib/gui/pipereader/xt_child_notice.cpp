/*
 * Keeps one input source on the notice pipe for each Xt application context and counts its
 * holders. The first acquire adds the input, whose callback reaps ended children in that loop; the
 * release that brings the count to zero removes it.
 */
#include "xt_child_notice.h"

#include <vector>

#include "child_watch.h"

namespace {
struct Notice {
    XtAppContext app;
    XtInputId input;
    int holders;
};

std::vector<Notice> &notices()
{
    static std::vector<Notice> list;
    return list;
}

void noticeReadable(XtPointer, int *, XtInputId *) { childWatchReap(); }
}

void xtChildNoticeAcquire(XtAppContext app)
{
    for (auto &n : notices()) {
        if (n.app == app) {
            ++n.holders;
            return;
        }
    }
    XtInputId input = XtAppAddInput(app, childWatchNoticeFd(), reinterpret_cast<XtPointer>(XtInputReadMask),
                                    noticeReadable, nullptr);
    notices().push_back({app, input, 1});
}

void xtChildNoticeRelease(XtAppContext app)
{
    // A release for a context without a record does nothing.
    auto &list = notices();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->app == app) {
            if (--it->holders == 0) {
                XtRemoveInput(it->input);
                list.erase(it);
            }
            return;
        }
    }
}
