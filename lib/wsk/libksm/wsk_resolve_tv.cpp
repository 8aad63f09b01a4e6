/*
 * Builds and sends the bus requests that load files into the merge tool, set its footer text,
 * unload it and quit it, and turns the tool's Saved notice back into a resolve object. request()
 * fills in the fields the requests share, then each sender appends its arguments by position, so
 * the order of those calls is part of the protocol. Except for a load with a callback, a message
 * is destroyed here right after its send. The load reports failure as a Wsk_errp, the other
 * senders as a plain bus status.
 */
#include "wsk_resolve_tv.h"

#include "libksm_cat.h"
#include "wsk_resolve.h"

// A const at namespace scope is private to its source file in C++; the extern declarations in the
// header included above are what let other files link to these names.
const char tv_op_load[] = "Morvane_Weavediff_Load";
const char tv_op_set_lftr[] = "Morvane_Weavediff_Set_LFtr";
const char tv_op_unload[] = "Morvane_Weavediff_Unload";
const char tv_op_quit[] = "Morvane_Weavediff_Quit";
const char tv_op_started[] = "Morvane_Weavediff_Started";
const char tv_op_loaded[] = "Morvane_Weavediff_Loaded";
const char tv_op_saved[] = "Morvane_Weavediff_Saved";
const char tv_op_quitted[] = "Morvane_Weavediff_Quitted";

namespace {
// Length of the ".C.XXXXXX" suffix of a temporary name.
constexpr std::size_t tmp_suffix = 9;

// A request of OP in the default session, to HANDLER or by procedure.
Tv_message *request(const char *op, const std::string &handler)
{
    Tv_message *m = tv_message_create();
    if (!m)
        return nullptr;
    Tv_string session(tv_default_session());
    tv_message_class_set(m, TV_REQUEST);
    // The address kind and the handler field must agree, so both depend on the same test of
    // HANDLER.
    tv_message_address_set(m, handler.empty() ? TV_PROCEDURE : TV_HANDLER);
    if (!handler.empty())
        tv_message_handler_set(m, handler.c_str());
    tv_message_scope_set(m, TV_SESSION);
    // Without a default session the field stays unset and the message is still returned.
    if (session)
        tv_message_session_set(m, session.get());
    tv_message_op_set(m, op);
    return m;
}

// Sends M and lets the reply come back as a message of its own.
int send_and_release(Tv_message *m)
{
    // The status is taken before the message goes. M is destroyed whether or not the send worked,
    // so a caller must not touch it afterwards.
    int st = tv_message_send(m);
    tv_message_destroy(m);
    return st;
}

int send_int_request(const char *op, const std::string &handler, int value)
{
    Tv_message *m = request(op, handler);
    if (!m)
        return tv_pointer_error(m);
    tv_message_iarg_add(m, TV_IN, "integer", value);
    return send_and_release(m);
}
}  // namespace

Wsk_errp resolve_send_tv_load_msg(int reuse, const Wsk_resolve &f, const std::string &handler, int autosave,
                                  Tv_message_callback cb)
{
    Tv_message *m = request(tv_op_load, handler);
    if (!m)
        return wsk_make_err(WSK_E_TALVEX_MESSAGE, 0, libksm_text(KSM_RESOLVE_TV_CREATE), int(tv_pointer_error(m)));
    // This one answer picks both the ancestor argument and the two titles, which keeps them in
    // step.
    bool ancestor = f.has_ancestor();
    tv_message_iarg_add(m, TV_IN, "integer", reuse);
    tv_message_iarg_add(m, TV_IN, "integer", 0);
    // Without an ancestor the argument is added with a null value, not left out, so that the later
    // ones keep their places: the child stays seventh, the parent eighth and the merged file
    // ninth.
    tv_message_arg_add(m, TV_IN, "string", ancestor ? f.ancestor_tmp().c_str() : nullptr);
    tv_message_arg_add(m, TV_IN, "string",
                       libksm_text(ancestor ? KSM_RESOLVE_TITLE_CHILD_ANCESTOR : KSM_RESOLVE_TITLE_CHILD));
    tv_message_arg_add(m, TV_IN, "string",
                       libksm_text(ancestor ? KSM_RESOLVE_TITLE_PARENT_ANCESTOR : KSM_RESOLVE_TITLE_PARENT));
    tv_message_arg_add(m, TV_IN, "string", nullptr);
    tv_message_arg_add(m, TV_IN, "string", f.child_tmp().c_str());
    tv_message_arg_add(m, TV_IN, "string", f.parent_tmp().c_str());
    // The one argument marked TV_INOUT; the others go one way.
    tv_message_arg_add(m, TV_INOUT, "string", f.merged_tmp().c_str());
    tv_message_arg_add(m, TV_IN, "string", f.path().c_str());
    tv_message_arg_add(m, TV_IN, "string", libksm_text(KSM_RESOLVE_TITLE_MERGED));
    tv_message_iarg_add(m, TV_IN, "integer", 1);
    tv_message_iarg_add(m, TV_IN, "integer", autosave);
    // The callback has to be attached before the send, or a reply could come with nothing to
    // receive it. If either step fails the message is still owned here and is destroyed; after a
    // good send it must stay alive for the reply.
    if (cb) {
        if (Tv_status st = tv_message_callback_add(m, cb)) {
            tv_message_destroy(m);
            return wsk_make_err(WSK_E_TALVEX_MESSAGE, 0, libksm_text(KSM_RESOLVE_TV_CALLBACK), int(st));
        }
        if (Tv_status st = tv_message_send(m)) {
            tv_message_destroy(m);
            return wsk_make_err(WSK_E_TALVEX_MESSAGE, 0, libksm_text(KSM_RESOLVE_TV_SEND), int(st));
        }
        return nullptr;  // the callback's owner destroys it with the reply
    }
    if (int st = send_and_release(m))
        return wsk_make_err(WSK_E_TALVEX_MESSAGE, 0, libksm_text(KSM_RESOLVE_TV_SEND), st);
    return nullptr;
}

int resolve_send_tv_footer_msg(const std::string &handler, const char *text, int flag)
{
    Tv_message *m = request(tv_op_set_lftr, handler);
    if (!m)
        return tv_pointer_error(m);
    // A null TEXT is sent as an empty string, which is also how the unload request clears the
    // footer.
    tv_message_arg_add(m, TV_IN, "string", text ? text : "");
    tv_message_iarg_add(m, TV_IN, "integer", flag);
    return send_and_release(m);
}

int resolve_send_tv_unload_msg(const std::string &handler)
{
    // The status of the footer request is dropped: the caller learns only how the unload itself
    // went.
    resolve_send_tv_footer_msg(handler, "", 0);
    return send_int_request(tv_op_unload, handler, 1);
}

int resolve_send_tv_quit_msg(const std::string &handler)
{
    return send_int_request(tv_op_quit, handler, 1);
}

Wsk_errp resolve_get_tv_save_msg(Tv_message *m, Wsk_workspace *ws, std::unique_ptr<Wsk_resolve> &out,
                                 int *parent_chosen, int *child_chosen)
{
    std::string names[4];
    // Keeps a missing argument apart from an empty one, since both end up as "" in names. Only the
    // first name may be missing.
    bool present[4];
    for (int i = 0; i < 4; ++i) {
        Tv_string v(tv_message_arg_val(m, i));
        present[i] = v != nullptr;
        names[i] = v ? v.get() : "";
    }
    *parent_chosen = *child_chosen = 0;
    // The second name must be longer than the suffix, or the path cut from it below would be
    // empty. On this failure OUT is left as it was, while both choices have already been zeroed
    // and may have been written again.
    if (!present[1] || !present[2] || !present[3] || names[1].size() <= tmp_suffix ||
        tv_message_arg_ival(m, 4, parent_chosen) != TV_OK || tv_message_arg_ival(m, 5, child_chosen) != TV_OK)
        return wsk_make_err(WSK_E_TALVEX_MESSAGE, 0, libksm_text(KSM_RESOLVE_TV_CREATE), int(TV_ERR_VALUE));
    // The path is the second name less its nine-character suffix: "src/a.c.C.x1Y2z3" has 16
    // characters, so the first 7 remain, "src/a.c".
    std::string path = names[1].substr(0, names[1].size() - tmp_suffix);
    // OUT is replaced before set_names() runs, so it holds an object even when that fails; callers
    // must go by the returned error, not by OUT.
    out = std::make_unique<Wsk_resolve>();
    return out->set_names(path.c_str(), present[0] ? names[0].c_str() : nullptr, names[1].c_str(),
                          names[2].c_str(), names[3].c_str(), ws);
}
