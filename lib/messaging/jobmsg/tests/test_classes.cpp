// The job-message classes: registration, cursors, parsing of server texts, comparison,
// copies, list elements of the wrong class, and objects kept in files.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "jobmsg_examples.h"
#include "rwfile.h"
#include "wsk_server_state.h"
#include "wsk_test_dir.h"

namespace {

// Nothing in the test registers a class, so each creator found must come from static
// initialisation.
TEST(Registration, EveryClassIsInTheFactoryBeforeMain)
{
    // The numbers are part of the wire format, as 00 00 03 09 at the head of a job-start message
    // shows. Spelling them out makes a renumbered class fail here.
    const std::pair<RWClassID, const char *> classes[] = {
        {0x300, "Wsk_HivebuildCommand"},   {0x301, "Wsk_HivebuildCommands"},  {0x303, "Wsk_CmdOutput"},
        {0x304, "Wsk_UserHost"},           {0x305, "Wsk_AbstractJob"},        {0x307, "Wsk_ServerJob"},
        {0x309, "Wsk_BsToolJobStartMsg"},  {0x30c, "Wsk_HivebuildJobResult"}, {0x30e, "Wsk_BuildScopeJobResult"},
        {0x30f, "Wsk_BsToolJobResultMsg"}, {0x310, "Wsk_BsToolRsrcInfoMsg"},  {0x31f, "Wsk_JobDoneMsg"},
        {0x327, "Wsk_ServerState"},
    };
    for (const auto &[id, name] : classes) {
        SCOPED_TRACE(name);
        RWUserCreator create = rwFactoryCreator(id);
        // Fatal, because the creator is called on the next line.
        ASSERT_TRUE(create);
        std::unique_ptr<RWCollectable> made(create());
        EXPECT_EQ(made->isA(), id);
        EXPECT_STREQ(rwFactoryName(id), name);
        // Asked through the base pointer, so a class that took newSpecies over from another one
        // would show the wrong number.
        std::unique_ptr<RWCollectable> species(made->newSpecies());
        EXPECT_EQ(species->isA(), id);
    }
}

// The next calls move the cursor and then read; the get and current calls read where it stands.
// Before the first element and past the last they answer null or 0.
TEST(Cursors, EmptyMessagesAndTheEnd)
{
    Wsk_BsToolJobStartMsg none;
    EXPECT_EQ(none.elementCount(), 0u);
    EXPECT_EQ(none.getOptions(), 0);
    EXPECT_EQ(none.getCmd(), nullptr);
    EXPECT_EQ(none.nextCmd(), nullptr);

    auto start = example_job_start();
    EXPECT_EQ(start->getOptions(), 0);
    EXPECT_STREQ(start->nextCmd(), "cc -c x.c");
    EXPECT_STREQ(start->getCmd(), "cc -c x.c");
    EXPECT_EQ(start->nextCmd(), nullptr);
    start->appendCmd(new Wsk_HivebuildCommand("late", 1));  // past the end: still the end
    // The end has to hold however often it is asked. nextCmd and nextOptions share one cursor:
    // with a cursor of its own, nextOptions would return the 1 of "late" on the second round.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(start->nextCmd(), nullptr);
        EXPECT_EQ(start->nextOptions(), 0);
    }
    // The cursor goes back in front of the first command, so the two steps give 0 for "cc -c x.c"
    // and 1 for "late".
    start->reset();
    EXPECT_EQ(start->nextOptions(), 0);
    EXPECT_EQ(start->nextOptions(), 1);

    Wsk_BsToolJobResultMsg no_output;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(no_output.nextOutput(), nullptr);
    auto result = example_job_result();
    // The list holds a line already, but none is current until the first nextOutput.
    EXPECT_EQ(result->currentOutput(), nullptr);
    EXPECT_STREQ(result->nextOutput(), "ok");
    EXPECT_STREQ(result->currentOutput(), "ok");
    EXPECT_EQ(result->nextOutput(), nullptr);
    EXPECT_EQ(result->nextOutput(), nullptr);
    // Past the end there is no current line; the last one does not linger.
    EXPECT_EQ(result->current(), nullptr);
    // The cursor lives in the output object inside the result, so it is reset there.
    result->getJobResult().getOutput().reset();
    EXPECT_STREQ(result->nextOutput(), "ok");

    Wsk_BsToolRsrcInfoMsg no_servers;
    EXPECT_FALSE(no_servers.next());
    auto rsrc = example_rsrc_info();
    EXPECT_TRUE(rsrc->next());
    EXPECT_FALSE(rsrc->next());
    EXPECT_FALSE(rsrc->next());
    rsrc->reset();
    EXPECT_TRUE(rsrc->next());
}

// The host is the text up to the first blank. What follows is read as a number with leading blanks
// and a sign allowed; it stops at the first other character, gives 0 without digits and is held to
// the range of int. So "a b 5" gives 0, because "b" comes first.
TEST(RsrcInfo, ServerTexts)
{
    struct Case {
        const char *text, *host;
        int max;
    } cases[] = {
        {"hostA 12", "hostA", 12}, {"hostA 3x", "hostA", 3},   {"hostA -1", "hostA", -1},
        {"hostA   +7", "hostA", 7}, {"a b 5", "a", 0},         {"hostA", "hostA", 0},
        {"h 99999999999", "h", INT_MAX}, {"h -99999999999", "h", INT_MIN}, {"", "", 0},
    };
    Wsk_BsToolRsrcInfoMsg msg;
    for (const Case &c : cases)
        msg.getServers().append(new RWCollectableString(c.text));
    // next hands the entries out in the order of appending, which is what pairs each one with its
    // case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        auto entry = msg.next();
        // An empty text is still an entry, with host "" and maximum 0; it does not end the list.
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->host, c.host);
        EXPECT_EQ(entry->max, c.max);
    }
}

TEST(Elements, WrongClassCountsAsNull)
{
    Wsk_BsToolJobStartMsg start;
    // A reference into the message, so the appends below change the list that the message's own
    // cursor walks.
    Wsk_HivebuildCommands &commands = start.getServerJob().getJob().getCommands();
    commands.append(new RWCollectableInt(5));
    // release gives up ownership, since the temporary pointer would otherwise destroy the message
    // at the end of the statement.
    commands.append(example_job_start().release());
    commands.append(nullptr);
    // One step for each of the three elements: the number 5 must not come out as options, nor the
    // nested message as a command.
    for (std::size_t i = 0; i < commands.entries(); ++i) {
        EXPECT_EQ(start.nextCmd(), nullptr);
        EXPECT_EQ(start.getOptions(), 0);
        EXPECT_EQ(start.getCmd(), nullptr);
    }
    start.reset();
    EXPECT_EQ(start.nextOptions(), 0);

    Wsk_BsToolJobResultMsg result;
    result.getJobResult().getOutput().getCommands().append(new RWCollectableInt(7));
    EXPECT_EQ(result.nextOutput(), nullptr);
    EXPECT_EQ(result.currentOutput(), nullptr);
    EXPECT_EQ(result.current(), nullptr);

    Wsk_BsToolRsrcInfoMsg rsrc;
    rsrc.getServers().append(new Wsk_BsToolRsrcInfoMsg);
    // An element of the wrong class gives the same answer as the end of the list, so a loop on
    // next stops at it.
    EXPECT_FALSE(rsrc.next());
}

TEST(Copies, EitherSideOutlivesTheOther)
{
    std::unique_ptr<RWCollectable> sources[] = {example_job_start(), example_job_result(), example_rsrc_info()};
    // Taken by reference because the loop destroys the source itself.
    for (auto &source : sources) {
        SCOPED_TRACE(source->isA());
        // Encoded while the source still exists, to have something to compare with afterwards.
        Bytes bytes = encode(source.get());
        std::unique_ptr<RWCollectable> copy(source->copy());
        // A copy that shared elements with its source would now point at freed memory, which
        // encoding it would touch.
        source.reset();
        EXPECT_EQ(encode(copy.get()), bytes);
        std::unique_ptr<RWCollectable> again(copy->copy());
        copy.reset();
        EXPECT_EQ(encode(again.get()), bytes);
    }
    // A copy's cursor starts afresh.
    auto start = example_job_start();
    // Moves the original past its one command: a copy that took the position along would return
    // null below.
    start->nextCmd();
    std::unique_ptr<Wsk_BsToolJobStartMsg> copy(static_cast<Wsk_BsToolJobStartMsg *>(start->copy()));
    EXPECT_STREQ(copy->nextCmd(), "cc -c x.c");
}

// A file holds objects as a message does: whole objects through << and >>, and the contents
// alone through saveGuts and restoreGuts.
TEST(Files, ObjectsAndContentsReadBack)
{
    const char *tmp = std::getenv("TMPDIR");
    // An unset TMPDIR and an empty one both lead to /tmp.
    Wsk_test_dir dir("jobmsg_files", tmp && *tmp ? tmp : "/tmp");
    std::unique_ptr<RWCollectable> sources[] = {example_job_start(), example_job_result(), example_rsrc_info()};
    for (auto &source : sources) {
        SCOPED_TRACE(source->isA());
        const std::string whole = dir.path("whole"), guts = dir.path("guts");
        {
            // The inner block ends the writers' lives before the same files are opened for
            // reading.
            RWFile out(whole.c_str(), "w");
            out << source.get();
            EXPECT_TRUE(out.good());
            RWFile contents(guts.c_str(), "w");
            // Writes the members without the class, so whoever reads them back has to know the
            // class beforehand.
            source->saveGuts(contents);
            EXPECT_TRUE(contents.good());
        }
        RWFile in(whole.c_str(), "r");
        RWCollectable *read = nullptr;
        in >> read;
        // Takes ownership before the assertion, so that a failing check does not leak the object.
        std::unique_ptr<RWCollectable> owned(read);
        ASSERT_TRUE(owned && in.good());
        EXPECT_EQ(encode(owned.get()), encode(source.get()));

        // restoreGuts fills an existing object; newSpecies supplies an empty one of the right
        // class.
        std::unique_ptr<RWCollectable> empty(source->newSpecies());
        RWFile contents(guts.c_str(), "r");
        empty->restoreGuts(contents);
        EXPECT_TRUE(contents.good());
        EXPECT_EQ(encode(empty.get()), encode(source.get()));
    }
    // An object of another class than the one asked for is refused.
    {
        RWFile out(dir.path("start").c_str(), "w");
        out << sources[0].get();
    }
    RWFile in(dir.path("start").c_str(), "r");
    // The file holds a job-start message. Asking for a job result leaves the pointer null and the
    // stream no longer good.
    Wsk_BsToolJobResultMsg *result = nullptr;
    in >> result;
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(in.good());
    // A file that cannot be opened is reported by isValid, not by an exception.
    EXPECT_FALSE(RWFile(dir.path("missing/none").c_str(), "r").isValid());
}

// The user decides first and the host breaks ties: v@g ranks above u@h although g comes before h.
TEST(Comparison, UserHostAndResults)
{
    struct Case {
        const char *user_a, *host_a, *user_b, *host_b;
        int expected;
    } cases[] = {
        {"u", "h", "u", "h", 0},  {"u", "i", "u", "h", 1},  {"v", "h", "u", "h", 1},
        {"u", "g", "v", "h", -1}, {"v", "g", "u", "h", 1},  {"t", "h", "u", "h", -1},
    };
    for (const Case &c : cases) {
        Wsk_UserHost a(c.user_a, c.host_a), b(c.user_b, c.host_b);
        EXPECT_EQ(a.compareTo(&b), c.expected) << c.user_a << "@" << c.host_a << " vs " << c.user_b << "@" << c.host_b;
        EXPECT_EQ(a.isEqual(&b), c.expected == 0);
    }

    // Separate objects with equal contents: isEqual accepts them, yet compareTo gives 0 just for
    // the object itself. Which of the two ranks higher is not fixed, so the test asks for 1 or -1
    // and for the opposite sign the other way round.
    auto r1 = example_job_result(), r2 = example_job_result();
    EXPECT_EQ(r1->compareTo(r1.get()), 0);
    int c = r1->compareTo(r2.get());
    EXPECT_TRUE(c == 1 || c == -1) << c;
    EXPECT_EQ(r2->compareTo(r1.get()), -c);
    EXPECT_TRUE(r1->isEqual(r2.get()));  // equal results

    // INT_MIN - 1 is -2147483649, which wraps to 2147483647, so the lower id compares as the
    // greater one.
    Wsk_HivebuildJobResult lo(INT_MIN, 0, 0), hi(1, 0, 0);
    EXPECT_EQ(lo.compareTo(&hi), INT_MAX) << "the difference wraps as a 32-bit number";
    Wsk_AbstractJob j1("a", 5), j2("b", 2);
    // The result is the difference of the job ids, 5 - 2, and not merely a sign; the targets play
    // no part.
    EXPECT_EQ(j1.compareTo(&j2), 3);
    EXPECT_TRUE(j1.isEqual(&j1));
    // An object of another class is unequal, whatever its numbers are.
    EXPECT_FALSE(j1.isEqual(&lo));
}

// What binaryStoreSize promises is what a stream gets: for every class, empty and filled.
TEST(StoreSize, IsTheBytesWritten)
{
    std::vector<std::unique_ptr<RWCollectable>> objects;
    // Creates one empty object of each class through the factory, as a reader of a stream would.
    for (RWClassID id : {0x300, 0x301, 0x303, 0x304, 0x305, 0x307, 0x309, 0x30c, 0x30e, 0x30f, 0x310, 0x31f, 0x327})
        objects.emplace_back(rwFactoryCreator(id)());
    objects.push_back(example_job_start());
    objects.push_back(example_job_result());
    objects.push_back(example_rsrc_info());
    // The target has 22 characters, so it needs two bytes of padding; "x" and "yy" below need
    // three and two. A size that left padding out would show.
    auto job = std::make_unique<Wsk_AbstractJob>("a target of odd length", 9);
    job->appendCmd(new Wsk_HivebuildCommand("x", 1));
    job->appendCmd(new Wsk_HivebuildCommand("yy", 2));
    objects.push_back(std::move(job));
    auto state = std::make_unique<Wsk_ServerState>(4, "host", "user");
    state->setPath("/a/path");
    objects.push_back(std::move(state));
    for (const auto &obj : objects) {
        SCOPED_TRACE(obj->isA());
        // The recursive size takes in the nested objects, such as the commands of a job, and must
        // match the real encoding exactly.
        EXPECT_EQ(recursiveStoreSize(obj.get()), encode(obj.get()).size());
    }
}

// Hashes follow the members the class compares on, so equal objects hash alike.
TEST(Hash, EqualObjectsHashAlike)
{
    std::vector<std::pair<std::unique_ptr<RWCollectable>, std::unique_ptr<RWCollectable>>> cases;
    // Each pair takes ownership of the two raw pointers.
    auto add = [&](RWCollectable *a, RWCollectable *b) { cases.emplace_back(a, b); };
    add(new Wsk_HivebuildCommand("cc", 1), new Wsk_HivebuildCommand("cc", 1));
    add(new Wsk_UserHost("u", "h"), new Wsk_UserHost("u", "h"));
    add(new Wsk_AbstractJob("a", 5), new Wsk_AbstractJob("b", 5));
    // Server jobs compare on the id alone: target, host and user all differ here.
    add(new Wsk_ServerJob(5, "a", "h", "u"), new Wsk_ServerJob(5, "b", "i", "v"));
    // Job results, too, count as equal by id, whatever the two statuses are.
    add(new Wsk_HivebuildJobResult(7, 0, 1), new Wsk_HivebuildJobResult(7, 256, 2));
    auto r1 = example_job_result(), r2 = example_job_result();
    // The extra line changes neither equality nor the hash.
    r2->appendOutput("more");
    add(r1.release(), r2.release());
    // setResult was not called on either, so their ids agree; count, maximum and load do not enter
    // the comparison.
    add(new Wsk_JobDoneMsg(1, 2, 3), new Wsk_JobDoneMsg(4, 5, 6));
    for (const auto &[a, b] : cases) {
        SCOPED_TRACE(a->isA());
        EXPECT_TRUE(a->isEqual(b.get()));
        EXPECT_EQ(a->hash(), b->hash());
    }
    EXPECT_EQ(Wsk_AbstractJob("a", 5).hash(), 5u);
    EXPECT_EQ(Wsk_HivebuildJobResult(7, 0, 0).hash(), 7u);
    Wsk_UserHost uh("u", "h");
    // A sum of both hashes, so u@h and h@u hash alike although they are unequal.
    EXPECT_EQ(uh.hash(), RWCollectableString("h").hash() + RWCollectableString("u").hash());
    // The options, 3 here, are left out of the hash.
    EXPECT_EQ(Wsk_HivebuildCommand("cc", 3).hash(), RWCollectableString("cc").hash());
}

// The option accessors return the masked bit itself and not 0 or 1, so callers may test them for
// non-zero but not compare them with 1.
TEST(Accessors, OptionBitsAndStatus)
{
    Wsk_HivebuildCommand all("c", 0x1f), none("c", 0);
    EXPECT_EQ(all.ignore(), 0x01);
    EXPECT_EQ(all.silent(), 0x02);
    EXPECT_EQ(all.meta(), 0x04);
    EXPECT_EQ(all.make_refd(), 0x08);
    EXPECT_EQ(all.do_not_exec(), 0x10);
    // The combined value is 0 just when every one of the five is 0.
    EXPECT_EQ(none.ignore() | none.silent() | none.meta() | none.make_refd() | none.do_not_exec(), 0);

    Wsk_BsToolJobResultMsg msg;
    msg.setResult(4, 512, 7);
    // done and reject both return the job status, the third argument of setResult.
    EXPECT_EQ(msg.done(), 7);
    EXPECT_EQ(msg.reject(), 7);
    EXPECT_EQ(msg.getCmdStatus(), 512);
    EXPECT_EQ(msg.getId(), 4);
}

TEST(Dump, Listings)
{
    std::ostringstream out;
    Wsk_AbstractJob job("all", 3);
    job.appendCmd(new Wsk_HivebuildCommand("cc", 2));
    job.dump(out);
    Wsk_UserHost("u", "h").dump(out);
    // A line of dashes opens an object and a line of equals signs closes it, so the command nests
    // inside its list and the list inside the job. A user and host print as one line without such
    // a frame.
    EXPECT_EQ(out.str(),
              "---------- Wsk_AbstractJob ----------\njobId: 3\nimmediateOutput: 0\ntarget: all\n"
              "---------- Wsk_HivebuildCommands ----------\n"
              "---------- Wsk_HivebuildCommand ----------\ncommand: cc\noptions: 2\n"
              "========== Wsk_HivebuildCommand ==========\n"
              "========== Wsk_HivebuildCommands ==========\n"
              "========== Wsk_AbstractJob ==========\n"
              "user name: u host name: h\n");
}

}  // namespace
