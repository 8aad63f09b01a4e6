// The notification file: reading entries and file lists, its syntax errors with their line
// numbers, writing entries and the template, and choosing the subscribers of an event.
#include "ksm_fixture.h"
#include "wsk_mail.h"
#include "wsk_notify.h"

namespace {
// Puts notification files through Wsk_md_notify in both directions and checks the entries, the
// error texts and the bytes written. read() stores a text and parses it into list_, and summary()
// flattens list_ into one line, so a whole parse is checked by a single comparison. A table of
// cases covers the syntax; the tests after it cover the template, writing entries back, picking
// entries by event and comparing them. The last test covers the layout of the mail text and needs
// no workspace.
class NotifyTest : public KsmTest {
protected:
    void SetUp() override
    {
        KsmTest::SetUp();
        make_ws("ws");
        w_ = ws("ws");
        ASSERT_EQ(text_of(w_->get_md_notify(md_)), "");
    }
    // Reads TEXT (after the version line) into list_.
    Wsk_errp read(const std::string &text)
    {
        write_file(md("ws", "notification"), "VERSION 1\n" + text);
        // A new list for each read, so entries from an earlier one cannot turn up in summary().
        list_.reset(new Wsk_notifylist);
        return md_->get_contents(list_.get());
    }
    // "addr:ev,ev:file,file|..." for the entries read (files "-" when the whole workspace).
    std::string summary() const
    {
        std::string out;
        for (Wsk_listelem *e = list_->first(); e != list_->end(); e = e->next) {
            Wsk_notify *n = Wsk_notifylist::item(e);
            out += out.empty() ? "" : "|";
            out += n->address() ? n->address() : "?";
            // "-" stands for a null file list. A list that is present but empty would leave
            // nothing after the colon, so the cases can tell the two apart.
            out += ":" + join(n->events()) + ":" + (n->files() ? join(n->files()) : "-");
        }
        return out;
    }
    static std::string join(const Wsk_strlist *l)
    {
        std::string s;
        if (l)
            for (Wsk_listelem *e = l->first(); e != l->end(); e = e->next)
                s += (s.empty() ? "" : ",") + std::string(Wsk_strlist::text(e));
        return s;
    }
    std::unique_ptr<Wsk_workspace> w_;
    // Members are destroyed in reverse order, so md_ goes before the workspace it came from.
    std::unique_ptr<Wsk_md_notify> md_;
    Wsk_list_ptr<Wsk_notifylist> list_;
};

struct ReadCase {
    const char *name;
    const char *text;  // after the version line (line 1)
    // The expected summary(), checked after an error too: entries completed before the bad line
    // stay in the list.
    const char *entries;
    int code;
    const char *message;  // with FILE for the file's path
};

const ReadCase read_cases[] = {
    {"one entry", "a@x ferryin-to undo\n", "a@x:ferryin-to,undo:-", 0, ""},
    {"blanks and tabs", "  a@x \t ferryin-to\tundo  \n", "a@x:ferryin-to,undo:-", 0, ""},
    {"any word is an event", "a@x no-such-event\n", "a@x:no-such-event:-", 0, ""},
    {"file list", "a@x ferryin-to\nBEGIN\ndir/foo.cc\ndir\nEND\nb@y undo\n", "a@x:ferryin-to:dir/foo.cc,dir|b@y:undo:-",
     0, ""},
    {"dot alone is the whole workspace", "a@x ferryin-to\nBEGIN\n.\nEND\n", "a@x:ferryin-to:-", 0, ""},
    {"empty list is the whole workspace", "a@x ferryin-to\nBEGIN\nEND\n", "a@x:ferryin-to:-", 0, ""},
    {"dot among names is dropped", "a@x undo\nBEGIN\n.\nsrc\nEND\n", "a@x:undo:src", 0, ""},
    {"comments and blank lines", "# who\n\na@x undo\n# more\nb@y undo\n", "a@x:undo:-|b@y:undo:-", 0, ""},
    {"address alone", "a@x undo\nb@y\n", "a@x:undo:-", WSK_E_NOTIFY_MISSING_EVENT,
     "Corrupted file - \"FILE\", missing notification event, line 3.  Can't send notification"},
    {"address alone after comments", "# c\n\nb@y\n", "", WSK_E_NOTIFY_MISSING_EVENT,
     "Corrupted file - \"FILE\", missing notification event, line 4.  Can't send notification"},
    {"text after BEGIN", "a@x undo\nBEGIN here\nEND\n", "", WSK_E_NOTIFY_TEXT_AFTER_BEGIN,
     "Corrupted file - \"FILE\", text after \"BEGIN\", line 3.  Can't send notification"},
    {"text after END", "a@x undo\nBEGIN\nf\nEND now\n", "", WSK_E_NOTIFY_TEXT_AFTER_END,
     "Corrupted file - \"FILE\", text after \"END\", line 5.  Can't send notification"},
    {"no END", "a@x undo\nBEGIN\nf\ng\n", "", WSK_E_NOTIFY_MISSING_END,
     "Corrupted file - \"FILE\", missing \"END\", line 5.  Can't send notification"},
    {"no END after BEGIN alone", "a@x undo\nBEGIN\n", "", WSK_E_NOTIFY_MISSING_END,
     "Corrupted file - \"FILE\", missing \"END\", line 3.  Can't send notification"},
    {"blank in a file name", "a@x undo\nBEGIN\nmy file\nEND\n", "", WSK_E_NOTIFY_WHITESPACE,
     "Corrupted file - \"FILE\", whitespace in pathname, line 4.  Can't send notification"},
};

class NotifyRead : public NotifyTest, public testing::WithParamInterface<ReadCase> {};
}

TEST_P(NotifyRead, Table)
{
    const ReadCase &c = GetParam();
    Wsk_errp err = read(c.text);
    EXPECT_EQ(code_of(err), c.code);
    std::string msg = c.message;
    // The path depends on the fixture's directory, so it is filled in at run time. Cases without
    // an error have an empty message and skip this.
    if (std::size_t at = msg.find("FILE"); at != std::string::npos)
        msg.replace(at, 4, md("ws", "notification"));
    EXPECT_EQ(text_of(err), msg);
    EXPECT_EQ(summary(), c.entries);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotifyRead, testing::ValuesIn(read_cases),
                         [](const testing::TestParamInfo<ReadCase> &i) {
                             std::string n;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "one entry" becomes "one_entry". The cast is needed
                             // because isalnum is undefined for negative char values.
                             for (const char *s = i.param.name; *s; ++s)
                                 n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return n;
                         });

TEST_F(NotifyTest, MissingFileIsEmpty)
{
    list_.reset(new Wsk_notifylist);
    EXPECT_EQ(text_of(md_->get_contents(list_.get())), "");
    EXPECT_TRUE(list_->empty());
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(exists(md("ws", "notification")));
}

TEST_F(NotifyTest, DefaultFileIsTemplateAndReadsEmpty)
{
    ASSERT_EQ(text_of(md_->create_default_file()), "");
    std::string text = read_file(md("ws", "notification"));
    // The template is made of two parts, which the file holds one after the other behind the
    // version line.
    EXPECT_EQ(text, "VERSION 1\n" + Wsk_md_notify::create_default_string1() + Wsk_md_notify::create_default_string2());
    EXPECT_NE(text.find("#       BEGIN\n#       file1\n"), std::string::npos);
    EXPECT_NE(text.find("# <event> is one of the following:\n#       ferryin-from\n"), std::string::npos);
    EXPECT_NE(text.find("#       workspace-reparent-to\n#\n# The ferryin"), std::string::npos);
    EXPECT_NE(text.find("use a list of \".\", an empty list, or no list.\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 3), "#\n\n");
    list_.reset(new Wsk_notifylist);
    EXPECT_EQ(text_of(md_->get_contents(list_.get())), "");
    // The template must consist of comments and blank lines alone; a sample line without its "#"
    // would be read as a real subscriber.
    EXPECT_TRUE(list_->empty());
    // An empty list writes the template alone.
    ASSERT_EQ(text_of(md_->put_contents(list_.get())), "");
    EXPECT_EQ(read_file(md("ws", "notification")), text);
}

TEST_F(NotifyTest, WriteEntriesThenReadThemBack)
{
    // Only the second entry has a comment before it, so both ways of writing an entry are covered:
    // with its own comment and with the template in its place.
    ASSERT_EQ(text_of(read("a@x ferryin-to\nBEGIN\ndir/a.c\nEND\n# second\nb@y undo workspace-move\n")), "");
    ASSERT_EQ(text_of(md_->put_contents(list_.get())), "");
    std::string text = read_file(md("ws", "notification"));
    // The first entry had no comment: the template stands before it.
    std::string head = "VERSION 1\n" + Wsk_md_notify::create_default_string1() + Wsk_md_notify::create_default_string2();
    ASSERT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(head.size()), "a@x ferryin-to\nBEGIN\ndir/a.c\nEND\n# second\nb@y undo workspace-move\n");
    Wsk_list_ptr<Wsk_notifylist> again(new Wsk_notifylist);
    ASSERT_EQ(text_of(md_->get_contents(again.get())), "");
    EXPECT_EQ(again->count(), 2);
    // Here 1 means that the lists match. It is not the strcmp convention, where 0 would.
    EXPECT_EQ(again->compare(list_.get()), 1);
}

TEST_F(NotifyTest, EventSubscribers)
{
    // "undone" is there to catch a match on part of a word: b@y must not be picked for "undo". c@z
    // has the event in second place, so the whole event list has to be searched.
    write_file(md("ws", "notification"),
               "VERSION 1\na@x undo\nb@y ferryin-to undone\nc@z workspace-delete undo\n");
    Wsk_list_ptr<Wsk_notifylist> list;
    ASSERT_EQ(text_of(w_->get_notifications("undo", list)), "");
    list_ = std::move(list);
    // A chosen entry keeps all its events, not just the one asked for.
    EXPECT_EQ(summary(), "a@x:undo:-|c@z:workspace-delete,undo:-");
    // A null event picks every entry. list was emptied by the move above, and the call fills it
    // again.
    ASSERT_EQ(text_of(w_->get_notifications(nullptr, list)), "");
    EXPECT_EQ(list->count(), 3);
}

TEST_F(NotifyTest, KeyEqualIgnoresEventOrderAndFiles)
{
    // The first two entries have the same events in a different order, and only the first has a
    // file list. The third lacks ferryin-to.
    ASSERT_EQ(text_of(read("a@x undo ferryin-to\nBEGIN\nf\nEND\na@x ferryin-to undo\na@x undo\n")), "");
    Wsk_notify *a = Wsk_notifylist::item(list_->first());
    Wsk_notify *b = Wsk_notifylist::item(list_->first()->next);
    Wsk_notify *c = Wsk_notifylist::item(list_->first()->next->next);
    // 0 means "not equal" for compare, which looks at more than key_equal does for the same pair.
    EXPECT_EQ(a->compare(b), 0);
    EXPECT_EQ(a->key_equal(b), 1);
    EXPECT_EQ(a->key_equal(c), 0);
}

TEST(EventMail, PaddingAndText)
{
    // The padding lines up the values behind the labels: "Workspace: " takes 11 columns and
    // "User:" takes 5, leaving 6. When the other label is shorter, as with "Id", one blank
    // remains.
    EXPECT_EQ(wsk_event_mail_padding("Workspace", "User"), 6);
    EXPECT_EQ(wsk_event_mail_padding("New location", "User"), 9);
    EXPECT_EQ(wsk_event_mail_padding("Child workspace", "User"), 12);
    EXPECT_EQ(wsk_event_mail_padding("New parent", "User"), 7);
    EXPECT_EQ(wsk_event_mail_padding("Id", "User"), 1);
    // The blank line ends the mail headers. The given text has no newline at its end, so one is
    // put in before the User line, whose 6 blanks bring bob under /w.
    EXPECT_EQ(wsk_event_mail_text("a@x", "Event:     workspace-delete\nWorkspace: /w", 6, "bob"),
              "To: a@x\nSubject: Keystow notification\nPrecedence: junk\n\n"
              "Event:     workspace-delete\nWorkspace: /w\nUser:      bob\n");
}
