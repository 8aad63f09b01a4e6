/*
 * Builds the JSON text of a message by calling the public getters of the client library, so it
 * needs no access to the message's internals. tv_json_message assembles the object, and each
 * string goes through tv_json_string, which keeps the output plain ASCII on one line.
 */
#include "tv_json.h"

#include <cstdio>

std::string tv_json_string(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += char(ch);
        } else if (ch < 0x20 || ch >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else {
            out += char(ch);
        }
    }
    return out + "\"";
}

namespace {
std::string owned(char *p)
{
    Tv_string s(p);
    return s ? tv_json_string(s.get()) : "null";
}

// The type name picks the getter. An "integer" argument that holds no integer falls through to the
// string getter.
std::string arg_value(Tv_message *m, int i, const std::string &type)
{
    int ival = 0;
    if (type == "integer" && tv_message_arg_ival(m, i, &ival) == TV_OK)
        return std::to_string(ival);
    if (type == "bytes") {
        unsigned char *bytes = nullptr;
        int len = 0;
        if (tv_message_arg_bval(m, i, &bytes, &len) != TV_OK)
            return "null";
        // Built with the explicit length, so zero bytes inside the value are kept.
        std::string value(reinterpret_cast<char *>(bytes), std::size_t(len));
        tv_free(bytes);
        return tv_json_string(value);
    }
    return owned(tv_message_arg_val(m, i));
}
}  // namespace

std::string tv_json_message(Tv_message *m)
{
    std::string out = "{\"op\": " + owned(tv_message_op(m)) + ", \"sender\": " + owned(tv_message_sender(m)) +
                      ", \"pid\": " + std::to_string(tv_message_sender_pid(m)) +
                      ", \"handler\": " + owned(tv_message_handler(m)) +
                      ", \"class\": " + std::to_string(int(tv_message_class(m))) +
                      ", \"state\": " + std::to_string(int(tv_message_state(m))) +
                      ", \"status\": " + std::to_string(tv_message_status(m)) + ", \"args\": [";
    int n = tv_message_args_count(m);
    // A dead handle gives a count of -1, so the loop is skipped and args is empty.
    for (int i = 0; i < n; ++i) {
        Tv_string type(tv_message_arg_type(m, i));
        std::string t = type ? type.get() : "";
        out += std::string(i ? ", " : "") + "{\"mode\": " + std::to_string(int(tv_message_arg_mode(m, i))) +
               ", \"type\": " + tv_json_string(t) + ", \"value\": " + arg_value(m, i, t) + "}";
    }
    return out + "]}";
}
