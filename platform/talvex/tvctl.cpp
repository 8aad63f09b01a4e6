// tvctl: watches and talks on the session's bus (TALVEX_SESSION). Each message it sees is
// printed as one line of JSON (tv_json.h).
//
//   tvctl [-t SECONDS] observe [-u A B] [-n COUNT] [-delay MS] OP [ARG...]
//       prints "ready PROCID" once its pattern is registered, then every notice or request of OP
//       whose leading arguments match ("s:*" any string); with -n it ends after COUNT
//       messages, printing "events COUNT", each one received after its own readable event.
//   tvctl [-t SECONDS] handle [-reject | -fail STATUS | -hold] [-n COUNT] OP
//       prints "ready PROCID", then handles requests of OP: answers each with its out and
//       in/out strings prefixed by "handled:", rejects it, fails it, or keeps it unanswered.
//   tvctl [-t SECONDS] send [-r] [-process] [-to PROCID] OP [ARG...] [-- OP [ARG...]]...
//       sends notices (requests with -r) back to back; for requests it waits for each reply,
//       printing "callback JSON" from the reply callback (which processes the reply with
//       -process) and then "returned JSON" or "returned null".
//
//   tvctl [-t SECONDS] server
//       keeps one connection and prints "procid PROCID"; then each line of standard input
//       "OP [ARG...]" is sent as a notice, and the line "count" prints "count N", the number
//       of the broker's other clients.
//
// An ARG is [in:|out:|inout:] then s:TEXT, i:NUMBER, b:BYTES or n (a null string); TEXT and
// BYTES take the escapes \0, \n and \\. Exit status 0, 1 on a time-out, 2 on a bus error.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tv.h"
#include "tv_json.h"

namespace {

int timeout_ms = 10000;
bool process_replies = false;

[[noreturn]] void fail(const char *what, int status)
{
    std::fprintf(stderr, "tvctl: %s: status %d\n", what, status);
    std::exit(2);
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: tvctl [-t seconds] observe|handle|send ...\n");
    std::exit(2);
}

std::string unescape(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == '0' ? '\0' : c == 'n' ? '\n' : c;
    }
    return out;
}

struct Spec {
    Tv_mode mode = TV_IN;
    char kind = 's';
    std::string value;
};

Spec parse_arg(std::string word)
{
    Spec s;
    for (auto [prefix, mode] : {std::pair{"in:", TV_IN}, {"out:", TV_OUT}, {"inout:", TV_INOUT}})
        if (word.compare(0, std::strlen(prefix), prefix) == 0) {
            s.mode = mode;
            word.erase(0, std::strlen(prefix));
        }
    if (word == "n") {
        s.kind = 'n';
        return s;
    }
    if (word.size() < 2 || word[1] != ':' || std::strchr("sib", word[0]) == nullptr) {
        std::fprintf(stderr, "tvctl: bad argument %s\n", word.c_str());
        std::exit(2);
    }
    s.kind = word[0];
    s.value = unescape(word.substr(2));
    return s;
}

std::string open_bus()
{
    Tv_string procid(tv_open());
    if (!procid)
        fail("tv_open", tv_pointer_error(nullptr));
    Tv_string session(tv_default_session());
    if (Tv_status st = tv_session_join(session.get()))
        fail("tv_session_join", st);
    return procid.get();
}

// Waits for the bus to become readable and receives one message.
Tv_message *receive_one()
{
    pollfd fd = {tv_fd(), POLLIN, 0};
    int n = poll(&fd, 1, timeout_ms);
    if (n <= 0) {
        std::printf("timeout\n");
        std::exit(1);
    }
    Tv_message *m = tv_message_receive();
    if (!m && tv_pointer_error(m) != TV_OK)
        fail("tv_message_receive", tv_pointer_error(m));
    return m;
}

// Registers P and waits for the broker's answer to a question asked after it: the broker reads
// a client's frames in order, so P is in place then and "ready" may be said.
void register_pattern(Tv_pattern *p)
{
    if (Tv_status st = tv_pattern_register(p))
        fail("tv_pattern_register", st);
    if (tv_client_count() < 0)
        fail("tv_client_count", tv_int_error(-1));
}

// WORDS[FROM, TO) as the message's arguments.
void add_args(Tv_message *m, const std::vector<std::string> &words, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i) {
        Spec s = parse_arg(words[i]);
        if (s.kind == 'i')
            tv_message_iarg_add(m, s.mode, "integer", std::atoi(s.value.c_str()));
        else if (s.kind == 'b')
            tv_message_barg_add(m, s.mode, "bytes", reinterpret_cast<const unsigned char *>(s.value.data()),
                                int(s.value.size()));
        else
            tv_message_arg_add(m, s.mode, "string", s.kind == 'n' ? nullptr : s.value.c_str());
    }
}

Tv_callback_action print_observed(Tv_message *m, Tv_pattern *p)
{
    const char *u0 = static_cast<const char *>(tv_pattern_user(p, 0));
    const char *u1 = static_cast<const char *>(tv_pattern_user(p, 1));
    std::printf("observed %s %s %s\n", u0 ? u0 : "-", u1 ? u1 : "-", tv_json_message(m).c_str());
    return TV_CALLBACK_PROCESSED;
}

int observe(std::vector<std::string> args)
{
    static std::string user[2];
    long count = -1, delay = 0;
    std::size_t i = 0;
    for (; i < args.size() && args[i][0] == '-'; ++i) {
        if (args[i] == "-u" && i + 2 < args.size()) {
            user[0] = args[++i];
            user[1] = args[++i];
        } else if (args[i] == "-n" && i + 1 < args.size()) {
            count = std::atol(args[++i].c_str());
        } else if (args[i] == "-delay" && i + 1 < args.size()) {
            delay = std::atol(args[++i].c_str());
        } else {
            usage();
        }
    }
    if (i >= args.size())
        usage();
    std::string procid = open_bus();
    Tv_pattern *p = tv_pattern_create();
    tv_pattern_category_set(p, TV_OBSERVE);
    tv_pattern_scope_add(p, TV_SESSION);
    tv_pattern_op_add(p, args[i].c_str());
    for (++i; i < args.size(); ++i) {
        Spec s = parse_arg(args[i]);
        if (s.kind == 'i')
            tv_pattern_iarg_add(p, s.mode, "integer", std::atoi(s.value.c_str()));
        else
            tv_pattern_arg_add(p, s.mode, s.kind == 'b' ? "bytes" : "string", s.value == "*" ? nullptr : s.value.c_str());
    }
    if (!user[0].empty()) {
        tv_pattern_user_set(p, 0, user[0].data());
        tv_pattern_user_set(p, 1, user[1].data());
    }
    tv_pattern_callback_add(p, print_observed);
    register_pattern(p);
    std::printf("ready %s\n", procid.c_str());
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    for (long seen = 0; count < 0 || seen < count; ++seen)
        if (Tv_message *m = receive_one())
            tv_message_destroy(m);
    std::printf("events %ld\n", count);
    tv_pattern_destroy(p);
    return 0;
}

int handle(std::vector<std::string> args)
{
    enum { reply, reject, failing, hold } how = reply;
    int status = 0;
    long count = -1;
    std::size_t i = 0;
    for (; i < args.size() && args[i][0] == '-'; ++i) {
        if (args[i] == "-reject") {
            how = reject;
        } else if (args[i] == "-hold") {
            how = hold;
        } else if (args[i] == "-fail" && i + 1 < args.size()) {
            how = failing;
            status = std::atoi(args[++i].c_str());
        } else if (args[i] == "-n" && i + 1 < args.size()) {
            count = std::atol(args[++i].c_str());
        } else {
            usage();
        }
    }
    if (i + 1 != args.size())
        usage();
    std::string procid = open_bus();
    Tv_pattern *p = tv_pattern_create();
    tv_pattern_category_set(p, TV_HANDLE);
    tv_pattern_scope_add(p, TV_SESSION);
    tv_pattern_class_add(p, TV_REQUEST);
    tv_pattern_op_add(p, args[i].c_str());
    register_pattern(p);
    std::printf("ready %s\n", procid.c_str());
    for (long seen = 0; count < 0 || seen < count;) {
        Tv_message *m = receive_one();
        if (!m)
            continue;
        ++seen;
        std::printf("request %s\n", tv_json_message(m).c_str());
        if (how == hold) {
            pause();
        } else if (how == reject) {
            tv_message_reject(m);
        } else if (how == failing) {
            tv_message_fail(m, status);
        } else {
            for (int a = 0; a < tv_message_args_count(m); ++a) {
                if (tv_message_arg_mode(m, a) == TV_IN)
                    continue;
                Tv_string v(tv_message_arg_val(m, a));
                if (tv_pointer_error(nullptr) == TV_OK)
                    tv_message_arg_val_set(m, a, ("handled:" + std::string(v ? v.get() : "")).c_str());
            }
            tv_message_reply(m);
        }
        tv_message_destroy(m);
    }
    tv_pattern_destroy(p);
    return 0;
}

Tv_callback_action print_reply(Tv_message *m, Tv_pattern *)
{
    std::printf("callback %s\n", tv_json_message(m).c_str());
    return process_replies ? TV_CALLBACK_PROCESSED : TV_CALLBACK_CONTINUE;
}

int send(std::vector<std::string> args)
{
    bool request = false;
    std::string to;
    std::size_t i = 0;
    for (; i < args.size() && args[i][0] == '-'; ++i) {
        if (args[i] == "-r")
            request = true;
        else if (args[i] == "-process")
            process_replies = true;
        else if (args[i] == "-to" && i + 1 < args.size())
            to = args[++i];
        else
            usage();
    }
    if (i >= args.size())
        usage();
    open_bus();
    std::vector<Tv_message *> sent;
    while (i < args.size()) {
        Tv_message *m = tv_message_create();
        tv_message_class_set(m, request ? TV_REQUEST : TV_NOTICE);
        tv_message_address_set(m, to.empty() ? TV_PROCEDURE : TV_HANDLER);
        if (!to.empty())
            tv_message_handler_set(m, to.c_str());
        tv_message_scope_set(m, TV_SESSION);
        tv_message_op_set(m, args[i].c_str());
        std::size_t end = i + 1;
        while (end < args.size() && args[end] != "--")
            ++end;
        add_args(m, args, i + 1, end);
        i = end + 1;
        if (request)
            tv_message_callback_add(m, print_reply);
        if (Tv_status st = tv_message_send(m))
            fail("tv_message_send", st);
        sent.push_back(m);
    }
    if (request) {
        for (std::size_t n = 0; n < sent.size(); ++n) {
            Tv_message *m = receive_one();
            std::printf("returned %s\n", m ? tv_json_message(m).c_str() : "null");
        }
    } else {
        for (Tv_message *m : sent)
            tv_message_destroy(m);
    }
    tv_close();
    return 0;
}

Tv_message *notice(const std::vector<std::string> &words)
{
    Tv_message *m = tv_pnotice_create(TV_SESSION, words[0].c_str());
    add_args(m, words, 1, words.size());
    return m;
}

int server()
{
    std::printf("procid %s\n", open_bus().c_str());
    char buf[4096];
    while (std::fgets(buf, sizeof buf, stdin)) {
        std::vector<std::string> words;
        std::istringstream in(buf);
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.empty())
            continue;
        if (words[0] == "count") {
            std::printf("count %d\n", tv_client_count());
            continue;
        }
        Tv_message *m = notice(words);
        if (Tv_status st = tv_message_send(m))
            fail("tv_message_send", st);
        tv_message_destroy(m);
        std::printf("sent %s\n", words[0].c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "-t") {
        timeout_ms = std::atoi(args[1].c_str()) * 1000;
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        usage();
    std::string cmd = args[0];
    args.erase(args.begin());
    if (cmd == "observe")
        return observe(args);
    if (cmd == "handle")
        return handle(args);
    if (cmd == "send")
        return send(args);
    if (cmd == "server")
        return server();
    usage();
}
