// The requests with which the resolve engine drives the merge tool over the session bus, and
// the reading of the tool's Saved notice. A request goes to HANDLER when that procid is
// known (non-empty), otherwise to whichever process handles the operation.
#pragma once
#include <memory>
#include <string>

#include "tv.h"
#include "wsk_err.h"

class Wsk_resolve;
class Wsk_workspace;

extern const char tv_op_load[], tv_op_set_lftr[], tv_op_unload[], tv_op_quit[];
extern const char tv_op_started[], tv_op_loaded[], tv_op_saved[], tv_op_quitted[];

// The Load request of F's temporary files (13 arguments); REUSE is its first argument.
// CB, when given, runs on the reply. Error 2042 when creating, attaching or sending fails.
Wsk_errp resolve_send_tv_load_msg(int reuse, const Wsk_resolve &f, const std::string &handler, int autosave,
                                  Tv_message_callback cb);
// The bus status of each send (0 on success).
int resolve_send_tv_footer_msg(const std::string &handler, const char *text, int flag);
// Clears the footer first.
int resolve_send_tv_unload_msg(const std::string &handler);
int resolve_send_tv_quit_msg(const std::string &handler);
// Reads a Saved notice: a new resolve object for its four names in WS, and the two choices.
Wsk_errp resolve_get_tv_save_msg(Tv_message *m, Wsk_workspace *ws, std::unique_ptr<Wsk_resolve> &out,
                                 int *parent_chosen, int *child_chosen);
