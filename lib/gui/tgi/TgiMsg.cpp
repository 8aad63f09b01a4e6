// Packing of tool-data references, operation handlers and the descriptor wait.
#include <poll.h>

#include <cstring>
#include <list>

#include "Tgi.h"

namespace {
// The type plays no part in choosing a handler; it is passed back to the handler as its second
// argument.
struct Op_handler {
    int type;
    std::string op;
    Tgi_op_handler handler;
};
std::list<Op_handler> handlers;  // newest first
}  // namespace

std::string Tgi_pack_filenames(char **names, int count)
{
    std::string packed;
    for (int i = 0; names && i < count; ++i) {
        // A null name is packed as an empty one, so the number of names still agrees with count.
        // "a" and "bc" become five bytes.
        packed += names[i] ? names[i] : "";
        packed += '\0';
    }
    return packed.empty() ? std::string(1, '\0') : packed;
}

std::vector<std::string> Tgi_unpack_filenames(const unsigned char *bytes, int len, int count)
{
    std::vector<std::string> names;
    const char *p = reinterpret_cast<const char *>(bytes);
    std::size_t at = 0, size = len > 0 ? std::size_t(len) : 0;
    for (int i = 0; bytes && i < count && at < size; ++i) {
        // The bound keeps a last name without a NUL inside the buffer. For the five bytes of "a"
        // and "bc", at moves from 0 to 2 and then to 5, which ends the loop even if count is
        // larger.
        std::size_t n = strnlen(p + at, size - at);
        names.emplace_back(p + at, n);
        at += n + 1;
    }
    return names;
}

void Tgi_op_handler_register(int type, const char *op, Tgi_op_handler handler)
{
    if (op && handler)
        handlers.push_front({type, op, handler});
}

void Tgi_op_handlers_clear()
{
    handlers.clear();
}

int Tgi_op_dispatch(Tv_message *m)
{
    if (tv_message_state(m) != TV_SENT)
        return 0;
    Tv_string op(tv_message_op(m));
    if (!op)
        return 0;
    int result = 0;
    // Iterates over a copy, since a handler may register or clear handlers while it runs. The
    // first nonzero result ends the search and is returned.
    for (const Op_handler &h : std::list<Op_handler>(handlers))
        if (h.op == op.get() && (result = h.handler(m, h.type)) != 0)
            break;
    return result;
}

int wait_for_fd(int fd, int timeout_ms)
{
    pollfd p = {fd, POLLIN, 0};
    int n;
    // A wait interrupted by a signal is started again instead of being reported as an error.
    do
        n = poll(&p, 1, timeout_ms);
    while (n < 0 && errno == EINTR);
    return n;
}

// While an entry is hidden, just TGI_MAP has an effect; the other notices yield none and leave the
// state as it is.
Tgi_window_action Tgi_shell_step(Tgi_shell_state &state, int type, bool iconic)
{
    switch (type) {
    case TGI_ICONIFY:
        if (state.hidden)
            return Tgi_window_action::none;
        state.closed = true;
        return Tgi_window_action::iconify;
    case TGI_WITHDRAW:
        if (state.hidden)
            return Tgi_window_action::none;
        // Remembers how the shell looked when it was withdrawn. An iconic shell sets closed here,
        // so a later TGI_MAP gives map_iconified instead of map.
        state.closed = iconic;
        state.hidden = true;
        return Tgi_window_action::withdraw;
    case TGI_DEICONIFY:
        if (state.hidden)
            return Tgi_window_action::none;
        state.closed = false;
        return Tgi_window_action::deiconify;
    case TGI_MAP:
        if (!state.hidden)
            return Tgi_window_action::none;
        state.hidden = false;
        return state.closed || iconic ? Tgi_window_action::map_iconified : Tgi_window_action::map;
    default:
        return Tgi_window_action::none;
    }
}
