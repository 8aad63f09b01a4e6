// libtv: the client library of the session message bus Talvex. A process opens one
// connection to the session's broker (tvbroker, found through TALVEX_SESSION), sends notices
// and requests, and receives what its patterns match, requests addressed to it and the replies
// to its own requests. Every string the library returns is a copy to be freed with tv_free.
#pragma once
#include <memory>

enum Tv_status : int {
    TV_OK = 0,
    TV_ERR_NOMP = 1006,       // no broker: TALVEX_SESSION unset, or nobody listening
    TV_ERR_PROCID = 1007,     // no connection, or no such process
    TV_ERR_SESSION = 1008,
    TV_ERR_MODE = 1012,
    TV_ERR_POINTER = 1013,    // a null or destroyed message or pattern
    TV_ERR_NUM = 1014,        // no argument of that number
    TV_ERR_VALUE = 1022,      // an argument of another type
    TV_ERR_NOTHANDLER = 1027, // a reply to a message this process was not asked to handle
    TV_ERR_ACCESS = 1044,     // the broker serves another user
    TV_ERR_NOMEM = 1041,
    TV_ERR_PROTOCOL = 1050,   // the broker sent something unreadable, or went away
    TV_FAILED_NO_HANDLER = 1053,
};

enum Tv_class : int { TV_CLASS_UNDEFINED = 0, TV_NOTICE = 1, TV_REQUEST = 2 };
enum Tv_address : int { TV_PROCEDURE = 0, TV_HANDLER = 1 };
enum Tv_scope : int { TV_SCOPE_NONE = 0, TV_SESSION = 1 };
enum Tv_mode : int { TV_IN = 1, TV_OUT = 2, TV_INOUT = 3 };
enum Tv_state : int { TV_CREATED = 0, TV_SENT = 1, TV_HANDLED = 2, TV_FAILED = 3, TV_REJECTED = 4 };
enum Tv_category : int { TV_OBSERVE = 1, TV_HANDLE = 2 };
enum Tv_callback_action : int { TV_CALLBACK_CONTINUE = 0, TV_CALLBACK_PROCESSED = 1 };

struct Tv_message;
struct Tv_pattern;
using Tv_message_callback = Tv_callback_action (*)(Tv_message *m, Tv_pattern *p);

// The status of the last call that returned a pointer or an integer.
Tv_status tv_pointer_error(const void *p);
Tv_status tv_int_error(int i);
void tv_free(void *p);
struct Tv_free_deleter {
    void operator()(char *p) const { tv_free(p); }
};
using Tv_string = std::unique_ptr<char, Tv_free_deleter>;

// Connection. tv_open returns this process's procid (null on failure).
char *tv_open();
// tv_open for the programs of a session: when TALVEX_SESSION names no socket, the session's
// socket is the one in tv_default_bus_dir(); when nobody listens there, RUN_DIR's tvbroker is
// started for it first. TALVEX_SESSION is then set for this process and its children.
char *tv_open_session(const char *run_dir);
int tv_fd();
char *tv_default_procid();
char *tv_default_session();
Tv_status tv_session_join(const char *session);
Tv_status tv_close();
// For control tools that receive nothing else: the number of the broker's other clients
// (-1 on failure). Frames that arrive before the answer are dropped.
int tv_client_count();

// Building and sending.
Tv_message *tv_message_create();
Tv_message *tv_pnotice_create(Tv_scope scope, const char *op);
Tv_status tv_message_class_set(Tv_message *m, Tv_class c);
Tv_status tv_message_address_set(Tv_message *m, Tv_address a);
Tv_status tv_message_handler_set(Tv_message *m, const char *procid);
Tv_status tv_message_scope_set(Tv_message *m, Tv_scope s);
Tv_status tv_message_session_set(Tv_message *m, const char *session);
Tv_status tv_message_op_set(Tv_message *m, const char *op);
// VALUE may be null (a null string).
Tv_status tv_message_arg_add(Tv_message *m, Tv_mode mode, const char *type, const char *value);
Tv_status tv_message_iarg_add(Tv_message *m, Tv_mode mode, const char *type, int value);
Tv_status tv_message_barg_add(Tv_message *m, Tv_mode mode, const char *type, const unsigned char *value, int len);
// CB runs when the reply to this request arrives (pattern null).
Tv_status tv_message_callback_add(Tv_message *m, Tv_message_callback cb);
Tv_status tv_message_send(Tv_message *m);
Tv_status tv_message_destroy(Tv_message *m);

// Receiving: the next message, after the callbacks of the patterns it matched (or, for a
// reply, the message's own callbacks) have run; null when one of them processed it.
Tv_message *tv_message_receive();
char *tv_message_op(Tv_message *m);
char *tv_message_sender(Tv_message *m);
// The process id of the sender's program, as the broker saw it.
int tv_message_sender_pid(Tv_message *m);
// The procid of the process that handled (or last held) a request.
char *tv_message_handler(Tv_message *m);
Tv_class tv_message_class(Tv_message *m);
Tv_state tv_message_state(Tv_message *m);
int tv_message_status(Tv_message *m);
int tv_message_args_count(Tv_message *m);
Tv_mode tv_message_arg_mode(Tv_message *m, int n);
char *tv_message_arg_type(Tv_message *m, int n);
// The string argument N; null for a null string (tv_pointer_error tells the two apart).
char *tv_message_arg_val(Tv_message *m, int n);
Tv_status tv_message_arg_ival(Tv_message *m, int n, int *value);
// *VALUE gets a copy of the bytes (free with tv_free), *LEN their count.
Tv_status tv_message_arg_bval(Tv_message *m, int n, unsigned char **value, int *len);
// Handlers set out and in/out arguments before replying.
Tv_status tv_message_arg_val_set(Tv_message *m, int n, const char *value);
// A request this process handles: replied (handled, with its out arguments), failed with a
// status, or rejected (the broker offers it to the next handler). Rejecting a notice only
// hands it back.
Tv_status tv_message_reply(Tv_message *m);
Tv_status tv_message_fail(Tv_message *m, int status);
Tv_status tv_message_reject(Tv_message *m);

// Patterns. An argument pattern with a null value (or tv_pattern_arg_add's null) matches any
// value of the type.
Tv_pattern *tv_pattern_create();
Tv_status tv_pattern_category_set(Tv_pattern *p, Tv_category c);
Tv_status tv_pattern_scope_add(Tv_pattern *p, Tv_scope s);
Tv_status tv_pattern_session_add(Tv_pattern *p, const char *session);
Tv_status tv_pattern_state_add(Tv_pattern *p, Tv_state s);
Tv_status tv_pattern_class_add(Tv_pattern *p, Tv_class c);
Tv_status tv_pattern_op_add(Tv_pattern *p, const char *op);
Tv_status tv_pattern_arg_add(Tv_pattern *p, Tv_mode mode, const char *type, const char *value);
Tv_status tv_pattern_iarg_add(Tv_pattern *p, Tv_mode mode, const char *type, int value);
Tv_status tv_pattern_user_set(Tv_pattern *p, int key, void *value);
void *tv_pattern_user(Tv_pattern *p, int key);
Tv_status tv_pattern_callback_add(Tv_pattern *p, Tv_message_callback cb);
Tv_status tv_pattern_register(Tv_pattern *p);
Tv_status tv_pattern_unregister(Tv_pattern *p);
Tv_status tv_pattern_destroy(Tv_pattern *p);
