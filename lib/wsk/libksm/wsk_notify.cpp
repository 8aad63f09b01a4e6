/*
 * Reads, writes, prints and filters the mail notification entries of a workspace. Reading takes
 * two passes: parse keeps each line raw with its preceding comments, and get_contents then folds
 * those lines into entries, because what a line means depends on the lines before it. Writing goes
 * the other way: put_contents hands the entries to the base class, with format_comment and
 * format_entry supplying the text. The workspace queries read the file afresh on each call and can
 * narrow the result to one event.
 */
#include "wsk_notify.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "libksm_cat.h"
#include "wsk_hash.h"

// Positions matter: create_default_string1 passes the names to the template text by index, so
// reordering them moves them within the written template.
const char *const wsk_notify_events[9] = {
    "ferryin-from",     "ferryin-to",     "ferryout-from",      "ferryout-to",           "undo",
    "workspace-delete", "workspace-move", "workspace-reparent", "workspace-reparent-to",
};

namespace {
// Null stays null instead of becoming an empty list, since a null file list stands for the whole
// workspace.
Wsk_strlist_ptr copy_strlist(const Wsk_strlist *list)
{
    if (!list)
        return nullptr;
    return Wsk_strlist_ptr(static_cast<Wsk_strlist *>(list->copy()));
}

// A null list equals only another null one, not an empty list. The list's own compare yields
// nonzero for equal, the reverse of strcmp.
bool strlists_equal(const Wsk_strlist *a, const Wsk_strlist *b)
{
    if (!a || !b)
        return a == b;
    return a->compare(b) != 0;
}

const char *skip_white(const char *s)
{
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 127 can give.
    while (*s && std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    return s;
}

// The word at S into WORD; returns the text after it.
const char *take_word(const char *s, std::string &word)
{
    // At the end of the text WORD becomes empty and the result points at the terminator, so
    // callers can loop until they meet it. The result points into S and must not outlive it.
    s = skip_white(s);
    const char *e = s;
    while (*e && !std::isspace(static_cast<unsigned char>(*e)))
        ++e;
    word.assign(s, e);
    return e;
}
}

// --- Wsk_notify ---

void Wsk_notify::set_cmtlist(const Wsk_strlist *list) { comments_ = copy_strlist(list); }

void Wsk_notify::set_emailaddr(const char *addr)
{
    // No address differs from an empty one: format_entry writes nothing at all for an entry
    // without an address.
    if (addr)
        address_ = addr;
    else
        address_.reset();
}

void Wsk_notify::add_event(const char *event)
{
    if (!events_)
        events_.reset(new Wsk_strlist);
    events_->add_copy(event);
}

void Wsk_notify::add_file(const char *name)
{
    if (!files_)
        files_.reset(new Wsk_strlist);
    files_->add_copy(name);
}

std::unique_ptr<Wsk_notify> Wsk_notify::copy() const
{
    auto n = std::make_unique<Wsk_notify>();
    n->comments_ = copy_strlist(comments_.get());
    n->address_ = address_;
    n->events_ = copy_strlist(events_.get());
    n->files_ = copy_strlist(files_.get());
    return n;
}

int Wsk_notify::compare(const Wsk_notify *other) const
{
    // The comments are left out, so entries differing only in them count as equal.
    return address_ == other->address_ && strlists_equal(events_.get(), other->events_.get()) &&
           strlists_equal(files_.get(), other->files_.get());
}

int Wsk_notify::key_equal(Wsk_notify *other)
{
    if (address_ != other->address_)
        return 0;
    // The sort lasts: both entries keep the new event order afterwards, and format_entry would
    // write it. Entries with different addresses are left untouched.
    if (events_)
        events_->sort(wsk_strlist_compare);
    if (other->events_)
        other->events_->sort(wsk_strlist_compare);
    return strlists_equal(events_.get(), other->events_.get());
}

void Wsk_notify::print() const
{
    // A null list prints nothing, and empty texts are passed over, so blank comment lines do not
    // appear.
    auto each = [](const Wsk_strlist *l, const char *fmt) {
        if (!l)
            return;
        for (Wsk_listelem *e = l->first(); e != l->end(); e = e->next)
            if (const char *t = Wsk_strlist::text(e); t && *t)
                std::printf(fmt, t);
    };
    each(comments_.get(), "%s\n");
    std::printf("%s\t", address_ ? address_->c_str() : "");
    each(events_.get(), "%s ");
    std::printf("\n");
    each(files_.get(), "\t%s\n");
}

bool Wsk_notify::has_event(const char *event) const
{
    if (!events_ || !event)
        return false;
    for (Wsk_listelem *e = events_->first(); e != events_->end(); e = e->next)
        if (wsk_str_compare(Wsk_strlist::text(e), event))
            return true;
    return false;
}

void Wsk_notifylist::get_event(const char *event)
{
    for (Wsk_listelem *e = first(), *nx; e != end(); e = nx) {
        // The successor is fetched first because delete_elem may destroy the element the loop
        // stands on.
        nx = e->next;
        if (!item(e)->has_event(event))
            delete_elem(e);
    }
}

// --- Wsk_notifyline ---

Wsk_notifyline::Wsk_notifyline() : comments_(new Wsk_strlist) {}

void Wsk_notifyline::set_line(const char *line) { line_ = line ? line : ""; }

void Wsk_notifyline::set_preceding_comments(const Wsk_strlist *list) { comments_ = copy_strlist(list); }

// The comment list is null after set_preceding_comments was given null, which counts as no lines.
// get_contents relies on this sum for its line numbers.
int Wsk_notifyline::get_no_of_lines() const { return 1 + (comments_ ? comments_->count() : 0); }

int Wsk_notifyline::compare(const Wsk_notifyline *other) const
{
    return line_ == other->line_ && strlists_equal(comments_.get(), other->comments_.get());
}

std::unique_ptr<Wsk_notifyline> Wsk_notifyline::copy() const
{
    auto n = std::make_unique<Wsk_notifyline>();
    n->line_ = line_;
    n->comments_ = copy_strlist(comments_.get());
    return n;
}

void Wsk_notifyline::print() const
{
    std::printf("Line: %s\n", line_.c_str());
    std::printf("Preceding_comments: ");
    if (comments_)
        comments_->print();
}

// --- Wsk_md_notify ---

Wsk_errp Wsk_md_notify::parse(const char *line, void **entry, Wsk_strlist *comments)
{
    // Nothing is checked here; get_contents judges the syntax once it can see neighbouring lines.
    // The caller takes ownership of the released object.
    auto n = std::make_unique<Wsk_notifyline>();
    n->set_line(line);
    n->set_preceding_comments(comments);
    *entry = n.release();
    return nullptr;
}

Wsk_errp Wsk_md_notify::get_contents(Wsk_list *list)
{
    Wsk_list_ptr<Wsk_notifyline_list> raw(new Wsk_notifyline_list);
    if (Wsk_errp e = Wsk_metadata::get_contents(raw.get()))
        return e;
    // Starts at 1 for the version line, and take adds each line with its comments. An entry below
    // two comment lines gives 1 + 3 = 4, the line of the entry itself.
    int lineno = 1;
    // Moves the first raw line out of the list: the element goes, the data passes to the returned
    // pointer. The list must not be empty.
    auto take = [&]() -> std::unique_ptr<Wsk_notifyline> {
        Wsk_listelem *e = raw->first();
        std::unique_ptr<Wsk_notifyline> l(Wsk_notifyline_list::item(e));
        raw->delete_elem_wrapper(e);
        lineno += l->get_no_of_lines();
        return l;
    };
    // Looks at the next line without consuming it, so a line that turns out not to be BEGIN stays
    // for the next round of the outer loop.
    auto first_word = [&](std::string &word) -> const char * {
        return take_word(Wsk_notifyline_list::item(raw->first())->get_line(), word);
    };
    while (!raw->empty()) {
        auto line = take();
        auto entry = std::make_unique<Wsk_notify>();
        entry->set_cmtlist(line->get_preceding_comments());
        std::string word;
        // REST points into LINE, which therefore has to live until the events are read.
        const char *rest = take_word(line->get_line(), word);
        entry->set_emailaddr(word.c_str());
        if (!*skip_white(rest))
            return wsk_make_err(WSK_E_NOTIFY_MISSING_EVENT, 0, libksm_text(KSM_NOTIFY_MISSING_EVENT), path(), lineno);
        // Skipping blanks before the test keeps trailing ones from adding an empty event: "user
        // undo  " gives just "undo". Event names are not checked against wsk_notify_events.
        while (*(rest = skip_white(rest))) {
            rest = take_word(rest, word);
            entry->add_event(word.c_str());
        }
        // A file list belongs to the entry only when BEGIN is the very next line; any other word
        // there starts a new entry.
        if (!raw->empty()) {
            std::string w;
            const char *after = first_word(w);
            if (w == "BEGIN") {
                auto begin = take();  // AFTER points into it
                if (*skip_white(after))
                    return wsk_make_err(WSK_E_NOTIFY_TEXT_AFTER_BEGIN, 0, libksm_text(KSM_NOTIFY_TEXT_AFTER_BEGIN),
                                        path(), lineno);
                bool ended = false;
                // Comments before BEGIN, END or a listed name are counted for the line numbers but
                // not stored in the entry.
                while (!raw->empty()) {
                    after = first_word(w);
                    auto listed = take();  // AFTER points into it
                    bool more = *skip_white(after) != '\0';
                    if (w == "END") {
                        if (more)
                            return wsk_make_err(WSK_E_NOTIFY_TEXT_AFTER_END, 0, libksm_text(KSM_NOTIFY_TEXT_AFTER_END),
                                                path(), lineno);
                        ended = true;
                        break;
                    }
                    if (more)
                        return wsk_make_err(WSK_E_NOTIFY_WHITESPACE, 0, libksm_text(KSM_NOTIFY_WHITESPACE), path(),
                                            lineno);
                    // With "." as the sole name, add_file is never called and the list stays null,
                    // meaning the whole workspace.
                    if (w != ".")
                        entry->add_file(w.c_str());
                }
                // The raw lines ran out before END, so the number reported is that of the last
                // line read.
                if (!ended)
                    return wsk_make_err(WSK_E_NOTIFY_MISSING_END, 0, libksm_text(KSM_NOTIFY_MISSING_END), path(),
                                        lineno);
            }
        }
        // Ownership passes to LIST only now; an error return above frees the unfinished entry.
        list->add_new_data(entry.release());
    }
    return nullptr;
}

std::string Wsk_md_notify::create_default_string1()
{
    const char *const *ev = wsk_notify_events;
    char buf[4096];
    // The arguments must match the message's conversions in number and order: the two keywords,
    // then the nine events. Text beyond 4095 characters is cut off.
    std::snprintf(buf, sizeof buf, libksm_text(KSM_NOTIFY_FILE_HEADER), "BEGIN", "END", ev[0], ev[1], ev[2], ev[3],
                  ev[4], ev[5], ev[6], ev[7], ev[8]);
    return buf;
}

std::string Wsk_md_notify::create_default_string2()
{
    char buf[4096];
    std::snprintf(buf, sizeof buf, libksm_text(KSM_NOTIFY_FILE_SAMPLE), "BEGIN", "END", "BEGIN", "END");
    return buf;
}

Wsk_errp Wsk_md_notify::create_default_file()
{
    Wsk_errp err = open("w");
    if (!err)
        err = fprintf_N_check(stream_, path(), "%s", create_default_string1().c_str());
    if (!err)
        err = fprintf_N_check(stream_, path(), "%s", create_default_string2().c_str());
    // The stream is closed even after a failed write, and the earlier error takes precedence over
    // one from closing.
    Wsk_errp cerr = close();
    return err ? std::move(err) : std::move(cerr);
}

bool Wsk_md_notify::first_entry_no_comment(Wsk_list *list)
{
    if (!list || list->empty())
        return false;
    const Wsk_strlist *c = Wsk_notifylist::item(list->first())->comments();
    return !c || c->empty();
}

void Wsk_md_notify::first_entry_insert_default(Wsk_list *list)
{
    if (!list || list->empty())
        return;
    Wsk_strlist c;
    std::string text = create_default_string1() + create_default_string2();
    // One comment text; format_comment adds the newline that ends it.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    c.add_copy(text.c_str());
    // The entry stores its own copy, so the local list can be emptied afterwards.
    Wsk_notifylist::item(list->first())->set_cmtlist(&c);
    c.clear();
}

Wsk_errp Wsk_md_notify::put_contents(Wsk_list *list)
{
    if (!list || list->empty())
        return create_default_file();
    // This changes the caller's list: its first entry keeps the template as its comment after the
    // call.
    if (first_entry_no_comment(list))
        first_entry_insert_default(list);
    if (!exists()) {
        // The base rewrite replaces an existing file.
        Wsk_errp err = open("w");
        Wsk_errp cerr = close();
        if (err || cerr)
            return err ? std::move(err) : std::move(cerr);
    }
    return Wsk_metadata::put_contents(list);
}

std::string Wsk_md_notify::format_comment(const void *entry)
{
    const auto *n = static_cast<const Wsk_notify *>(entry);
    const Wsk_strlist *c = n ? n->comments() : nullptr;
    std::string out;
    // Tells whether some line holds text. Blank lines among others are kept, so "" and "# a" give
    // "\n# a\n", while a comment of blank lines alone gives nothing.
    bool text = false;
    if (c)
        for (Wsk_listelem *e = c->first(); e != c->end(); e = e->next) {
            const char *t = Wsk_strlist::text(e);
            text = text || (t && *t);
            out += t ? t : "";
            out += "\n";
        }
    return text ? out : std::string();
}

std::string Wsk_md_notify::format_entry(const void *entry)
{
    const auto *n = static_cast<const Wsk_notify *>(entry);
    if (!n || !n->address())
        return "";
    std::string out = n->address();
    if (const Wsk_strlist *ev = n->events())
        for (Wsk_listelem *e = ev->first(); e != ev->end(); e = e->next) {
            out += " ";
            out += Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "";
        }
    out += "\n";
    // A null list writes no block, which reads back as the whole workspace. For address "user",
    // event "undo" and file "src" the result is "user undo\nBEGIN\nsrc\nEND\n".
    if (const Wsk_strlist *f = n->files()) {
        out += "BEGIN\n";
        for (Wsk_listelem *e = f->first(); e != f->end(); e = e->next) {
            out += Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "";
            out += "\n";
        }
        out += "END\n";
    }
    return out;
}

// --- workspace ---

Wsk_errp Wsk_workspace::get_md_notify(std::unique_ptr<Wsk_md_notify> &out) { return make_md(out); }

Wsk_errp Wsk_workspace::get_notifications(const char *event, Wsk_list_ptr<Wsk_notifylist> &out)
{
    out.reset(new Wsk_notifylist);
    // A workspace that does not exist gives an empty list rather than an error.
    if (!exists())
        return nullptr;
    std::unique_ptr<Wsk_md_notify> md;
    if (Wsk_errp e = get_md_notify(md))
        return e;
    if (Wsk_errp e = md->get_contents(out.get()))
        return e;
    // A null EVENT must not reach the filter: has_event is false for null, so every entry would be
    // destroyed.
    if (event)
        out->get_event(event);
    return nullptr;
}

Wsk_errp Wsk_workspace::print_notifications()
{
    Wsk_list_ptr<Wsk_notifylist> list;
    if (Wsk_errp e = get_notifications(nullptr, list))
        return e;
    list->print();
    return nullptr;
}
