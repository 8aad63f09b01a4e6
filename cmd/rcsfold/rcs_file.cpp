/*
 * Reads the revision tree of an RCS file and lists its revisions so that each one comes after the
 * revision it was made from. The Lexer cuts the stream into tokens with one token of look-ahead,
 * and the Parser takes these in the fixed order of the format to fill an Rcs_file, keyed by
 * revision number. rcs_order then works on that filled structure: it links predecessors, adjusts
 * times and sorts, so parsing has to come first. Problems go to the caller's report function, and
 * parsing ends at the first corrupt spot.
 */
#include "rcs_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// bad_string is a string cut off by the end of the file. It is kept apart from eof so that the
// parser can name the section in which the string was left open.
enum class Tok { number, ident, string, semi, eof, bad_string };

// A fresh token is already an end of file. For a string, the text leaves out the enclosing "@"
// signs and holds each doubled one once.
struct Token {
    Tok kind = Tok::eof;
    std::string text;
};

// Borrows the stream and never closes it. After a peek the stream is already one token ahead, so
// nothing else may read from it in between.
class Lexer {
public:
    explicit Lexer(std::FILE *f) : f_(f) {}

    Token next()
    {
        if (have_peek_) {
            have_peek_ = false;
            return peeked_;
        }
        return read();
    }
    // The reference is to peeked_, which a later peek overwrites; copy the text if it must outlive
    // the token.
    const Token &peek()
    {
        if (!have_peek_) {
            peeked_ = read();
            have_peek_ = true;
        }
        return peeked_;
    }

private:
    Token read()
    {
        int c;
        do
            c = std::getc(f_);
        while (c != EOF && std::isspace(c));
        Token t;
        if (c == EOF)
            return t;
        if (c == ';') {
            t.kind = Tok::semi;
            return t;
        }
        if (c == '@')
            return read_string();
        // A token that starts with a digit or dot ends at the first other character, so "1.2abc"
        // gives the number "1.2" and then the identifier "abc". Identifiers run on to a space, ";"
        // or "@", so "a:1.2" stays one token.
        bool number = std::isdigit(c) || c == '.';
        t.kind = number ? Tok::number : Tok::ident;
        while (c != EOF && !std::isspace(c) && c != ';' && c != '@' &&
               (!number || std::isdigit(c) || c == '.')) {
            t.text += static_cast<char>(c);
            c = std::getc(f_);
        }
        // The character that ended the token may itself be a ";" or "@" that starts the next one,
        // so it goes back.
        if (c != EOF)
            std::ungetc(c, f_);
        return t;
    }

    // Called with the opening "@" already taken. A doubled "@" stands for one and a single one
    // closes the string: a@@b@; gives the text a@b and leaves the ";" for the next token.
    Token read_string()
    {
        Token t;
        t.kind = Tok::string;
        for (;;) {
            int c = std::getc(f_);
            if (c == EOF) {
                t.kind = Tok::bad_string;
                return t;
            }
            if (c == '@') {
                int d = std::getc(f_);
                if (d != '@') {
                    if (d != EOF)
                        std::ungetc(d, f_);
                    return t;
                }
            }
            t.text += static_cast<char>(c);
        }
    }

    std::FILE *f_;
    Token peeked_;
    bool have_peek_ = false;
};

// Every method that returns false has already reported the reason, so callers just pass the false
// on. The report function is held by reference and has to outlive the parser. Its flag is true for
// corruption, false for remarks such as an unknown phrase or an empty file.
class Parser {
public:
    Parser(std::FILE *f, const char *name,
           const std::function<void(const std::string &, bool)> &report)
        : lex_(f), name_(name), report_(report)
    {
    }

    // On a corrupt result, out keeps whatever was read up to that point.
    Rcs_parse_result parse(Rcs_file &out)
    {
        if (!keyword("head"))
            return Rcs_parse_result::corrupt;
        Token t = lex_.next();
        // A head without a number means a file with no revisions, which is a result of its own and
        // not corruption.
        if (t.kind != Tok::number) {
            report_("file \"" + name_ + "\" is empty", false);
            return Rcs_parse_result::empty;
        }
        out.head = t.text;
        if (!section_end("head"))
            return Rcs_parse_result::corrupt;
        if (is_ident("branch") && !skip_phrase())
            return Rcs_parse_result::corrupt;
        // These three must be present and in this order, but their contents are skipped.
        for (const char *kw : {"access", "symbols", "locks"})
            if (!keyword(kw) || !section_end(kw))
                return Rcs_parse_result::corrupt;
        if (!admin_phrases())
            return Rcs_parse_result::corrupt;
        while (lex_.peek().kind == Tok::number)
            if (!delta(out))
                return Rcs_parse_result::corrupt;
        if (!keyword("desc") || !string("desc", nullptr))
            return Rcs_parse_result::corrupt;
        while (lex_.peek().kind == Tok::number)
            if (!delta_text(out))
                return Rcs_parse_result::corrupt;
        return Rcs_parse_result::ok;
    }

private:
    bool fail(const std::string &text)
    {
        report_("file \"" + name_ + "\" is " + text, true);
        return false;
    }
    bool unterminated(const char *section)
    {
        return fail(std::string("corrupted - unterminated string in the \"") + section + "\" section");
    }

    // Looks without consuming, so the caller can still read the word or leave it to another
    // method.
    bool is_ident(const char *kw) { return lex_.peek().kind == Tok::ident && lex_.peek().text == kw; }

    bool keyword(const char *kw)
    {
        Token t = lex_.next();
        if (t.kind == Tok::ident && t.text == kw)
            return true;
        if (t.kind == Tok::bad_string)
            return unterminated(kw);
        // Puts a token back into its written form for the message; at the end of the file the text
        // is empty.
        std::string found = t.kind == Tok::semi ? ";" : t.kind == Tok::string ? "@" + t.text + "@" : t.text;
        return fail("corrupted - found \"" + found + "\" when \"" + kw + "\" expected");
    }

    // Skips to the ";" that ends SECTION.
    bool section_end(const char *section)
    {
        // A string arrives as one token, so a ";" inside it does not end the section.
        for (;;) {
            Token t = lex_.next();
            switch (t.kind) {
            case Tok::semi: return true;
            case Tok::eof:
                return fail(std::string("corrupt - missing semicolon to terminate the \"") + section + "\" section");
            case Tok::bad_string: return unterminated(section);
            default: break;
            }
        }
    }

    // A keyword and the rest of its phrase up to ";".
    bool skip_phrase()
    {
        std::string kw = lex_.next().text;
        return section_end(kw.c_str());
    }

    // A value of one token, then ";".
    bool value(const char *section, std::string &out)
    {
        Token t = lex_.next();
        // An empty value leaves out untouched. That is how "next ;" leaves next empty, which
        // rcs_order takes as the end of a line of revisions.
        if (t.kind == Tok::semi)
            return true;
        if (t.kind == Tok::bad_string)
            return unterminated(section);
        // Reading again at the end of the file gives eof again, so section_end reports the missing
        // semicolon.
        if (t.kind == Tok::eof)
            return section_end(section);
        out = t.text;
        return section_end(section);
    }

    // With a null out, the string is still checked for its end but its text is dropped.
    bool string(const char *section, std::string *out)
    {
        Token t = lex_.next();
        if (t.kind == Tok::bad_string)
            return unterminated(section);
        if (t.kind != Tok::string)
            return fail(std::string("corrupted - string field for section \"") + section + "\" is missing");
        if (out)
            *out = std::move(t.text);
        return true;
    }

    // "strict", "comment", "expand" and other phrases between the locks and the first delta.
    bool admin_phrases()
    {
        // A number, the start of the first delta, ends this loop as well as "desc" does. Unknown
        // phrases are reported but do not fail the parse.
        while (lex_.peek().kind == Tok::ident && lex_.peek().text != "desc") {
            const std::string kw = lex_.peek().text;
            if (kw != "strict" && kw != "comment" && kw != "expand")
                report_("unknown token \"" + kw + "\" seen after lock entry", false);
            if (!skip_phrase())
                return false;
        }
        return true;
    }

    bool delta(Rcs_file &out)
    {
        Rcs_revision rev;
        rev.revision = lex_.next().text;
        std::string date;
        if (!keyword("date") || !value("date", date) || !keyword("author") ||
            !value("author", rev.author) || !keyword("state") || !section_end("state") ||
            !keyword("branches"))
            return false;
        for (;;) {
            Token t = lex_.next();
            if (t.kind == Tok::semi)
                break;
            if (t.kind == Tok::eof)
                return section_end("branches");
            if (t.kind == Tok::bad_string)
                return unterminated("branches");
            rev.branches.push_back(t.text);
        }
        if (!keyword("next") || !value("next", rev.next))
            return false;
        // Phrases newer writers add to a delta.
        while (lex_.peek().kind == Tok::ident && lex_.peek().text != "desc")
            if (!skip_phrase())
                return false;
        if (!rcs_set_date(rev, date))
            return fail("corrupted - found \"" + date + "\" when \"date\" expected");
        // The key is copied because the next line moves rev away. A repeated revision number
        // replaces the earlier entry.
        std::string key = rev.revision;
        out.revisions[key] = std::move(rev);
        return true;
    }

    bool delta_text(Rcs_file &out)
    {
        std::string rev = lex_.next().text;
        // Only revisions that delta() has entered can take a log, so a text for any other number
        // fails the parse.
        Rcs_revision *r = out.find(rev);
        if (!r) {
            report_("delta \"" + rev + "\" is disconnected.", true);
            return false;
        }
        if (!keyword("log") || !string("log", &r->log))
            return false;
        while (lex_.peek().kind == Tok::ident && lex_.peek().text != "text")
            if (!skip_phrase())
                return false;
        return keyword("text") && string("text", nullptr);
    }

    Lexer lex_;
    std::string name_;
    const std::function<void(const std::string &, bool)> &report_;
};

// Reads the fields as UTC. It works on a copy because timegm may rewrite the structure it is
// given.
std::time_t seconds(const std::tm &t)
{
    std::tm copy = t;
    return timegm(&copy);
}

}  // namespace

// Takes six fields split by dots, the year with two or four digits: "99.1.2.3.4.5" becomes
// "99/01/02 03:04:05". rev is changed only after every check has passed.
bool rcs_set_date(Rcs_revision &rev, const std::string &rcs_date)
{
    int field[6];
    size_t pos = 0;
    size_t first_len = 0;
    for (int i = 0; i < 6; ++i) {
        size_t end = rcs_date.find('.', pos);
        if (end == std::string::npos)
            end = rcs_date.size();
        // Refuses an empty field, a missing dot after one of the first five fields and any dot
        // after the sixth. This also keeps pos within the string for the next round.
        if (end == pos || (i < 5) != (end < rcs_date.size()))
            return false;
        const std::string digits = rcs_date.substr(pos, end - pos);
        // Digits only, and four at most, so stoi can neither throw nor overflow.
        if (digits.size() > (i == 0 ? 4u : 2u) || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        if (i == 0)
            first_len = digits.size();
        field[i] = std::stoi(digits);
        pos = end + 1;
    }
    if (first_len != 2 && first_len != 4)
        return false;
    int year = field[0];
    // 70 becomes 1970 and 68 becomes 2068.
    if (first_len == 2)
        year += year < 70 ? 2000 : 1900;
    // The dates an s-file holds: two-digit years from 1969 to 2068, and a real day and time.
    static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int month = field[1], day = field[2];
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is tested before the day because it indexes month_days; an invalid month must end
    // the test before that read. February gets its 29th day only when leap adds 1 to 28.
    if (year < 1969 || year > 2068 || month < 1 || month > 12 || day < 1 ||
        day > month_days[month - 1] + (month == 2 && leap) || field[3] > 23 || field[4] > 59 || field[5] > 59)
        return false;
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", year % 100, month, day, field[3],
                  field[4], field[5]);
    rev.date = text;
    rev.time = std::tm{};
    rev.time.tm_year = year - 1900;
    rev.time.tm_mon = month - 1;
    rev.time.tm_mday = day;
    rev.time.tm_hour = field[3];
    rev.time.tm_min = field[4];
    rev.time.tm_sec = field[5];
    return true;
}

Rcs_parse_result rcs_parse(std::FILE *stream, const char *name, Rcs_file &out,
                           const std::function<void(const std::string &, bool)> &report)
{
    return Parser(stream, name, report).parse(out);
}

// The phases build on each other: the trunk gives the revisions from which branches start, and the
// links give the order in which times are adjusted. A broken link clears ok but still returns what
// was reached; only a missing head gives an empty list. The pointers refer to entries of file,
// which must outlive them.
std::vector<Rcs_revision *> rcs_order(Rcs_file &file, const std::function<void(const std::string &)> &report,
                                      bool &ok)
{
    ok = true;
    std::vector<Rcs_revision *> reached;
    std::set<const Rcs_revision *> seen;
    auto missing = [&](const char *what) {
        report(what);
        ok = false;
    };
    // The revision NAME, newly reached; null (WHAT reported) when it is missing or already
    // reached (a loop of names).
    auto follow = [&](const std::string &name, const char *what) -> Rcs_revision * {
        Rcs_revision *r = file.find(name);
        if (!r || seen.count(r)) {
            missing(what);
            return nullptr;
        }
        seen.insert(r);
        reached.push_back(r);
        return r;
    };

    Rcs_revision *r = file.find(file.head);
    if (!r) {
        missing("no deltas on trunk");
        return {};
    }
    seen.insert(r);
    reached.push_back(r);
    // The trunk runs from the head to older revisions.
    while (!r->next.empty()) {
        Rcs_revision *older = follow(r->next, "missing trunk delta");
        if (!older)
            break;
        // On the trunk, next leads to the older revision, so it names the predecessor directly:
        // with head 1.3, the predecessor of 1.3 is 1.2.
        r->predecessor = older;
        r = older;
    }
    // Branches run to newer revisions; a branch revision may start branches of its own.
    for (size_t i = 0; i < reached.size(); ++i) {
        // reached grows while this loop runs, because follow appends to it. The index stays valid
        // where an iterator would not, and the added branch revisions get their own branches
        // visited in turn.
        Rcs_revision *from = reached[i];
        for (const std::string &start : from->branches) {
            Rcs_revision *b = follow(start, "missing branch delta");
            if (!b)
                continue;
            b->predecessor = from;
            b->branch_start = true;
            for (;;) {
                b->on_branch = true;
                if (b->next.empty())
                    break;
                Rcs_revision *newer = follow(b->next, "missing branch delta");
                if (!newer)
                    break;
                // On a branch, next leads to the newer revision, so the link is set the other way
                // round than on the trunk.
                newer->predecessor = b;
                b = newer;
            }
        }
    }

    // Each revision later than its predecessor, oldest first along every line.
    std::set<const Rcs_revision *> timed;
    for (Rcs_revision *rev : reached) {
        std::vector<Rcs_revision *> chain;
        // Collects the revision and its ancestors up to the first one already done. Going through
        // them backwards makes a predecessor's time final before its successor is compared with
        // it.
        for (Rcs_revision *c = rev; c && !timed.count(c); c = c->predecessor)
            chain.push_back(c);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Rcs_revision *c = *it;
            // A time equal to or before the predecessor's becomes one second later than it, so
            // three revisions in a row that all carry time t end up at t, t+1 and t+2. Only the
            // time changes; the date text stays as it was set.
            if (c->predecessor && seconds(c->time) <= seconds(c->predecessor->time)) {
                std::time_t later = seconds(c->predecessor->time) + 1;
                gmtime_r(&later, &c->time);
            }
            timed.insert(c);
        }
    }
    // Successors are strictly later by now, so sorting by time puts every predecessor first. Ties
    // can only occur between revisions of different lines; they are settled by comparing the
    // numbers as text, where "1.10" comes before "1.2".
    std::stable_sort(reached.begin(), reached.end(), [](const Rcs_revision *a, const Rcs_revision *b) {
        std::time_t ta = seconds(a->time), tb = seconds(b->time);
        if (ta != tb)
            return ta < tb;
        return std::strcmp(a->revision.c_str(), b->revision.c_str()) < 0;
    });
    return reached;
}
