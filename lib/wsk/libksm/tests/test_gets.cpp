// The queue of background gets: five at a time in queue order, failures kept on their file,
// a missing get program reported once, and a directory's files in one get that prints and
// leaves what one get per file does.
#include <signal.h>

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "../../libsccs/tests/sccs_fixture.h"
#include "ksm_fixture.h"
#include "wsk_gets.h"

namespace {

// Stands in for get: logs its start and end; fails for s.bad.
const char stand_in[] = "#!/bin/sh\n"
                        "echo \"start $$ $3\" >> \"$(dirname \"$0\")/log\"\n"
                        "sleep 0.2\n"
                        "echo \"end $3\" >> \"$(dirname \"$0\")/log\"\n"
                        "case \"$3\" in s.bad) exit 3 ;; esac\n"
                        "exit 0\n";

class GetsTest : public KsmTest {
protected:
    std::string program()
    {
        std::string path = p("get");
        std::ofstream(path) << stand_in;
        chmod(path.c_str(), 0755);
        return path;
    }
    std::vector<std::string> log() const
    {
        std::vector<std::string> out;
        std::ifstream in(p("log"));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
};

}  // namespace

TEST_F(GetsTest, FiveAtATimeInQueueOrder)
{
    Wsk_get_queue q(program());
    std::vector<Wsk_errp> errs(8);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(q.add("g" + std::to_string(i), i == 6 ? "s.bad" : "s." + std::to_string(i), &errs[i]));
    wsk_gets_finish(q);
    // Started in queue order (by process id), never more than five at once, the sixth only
    // after one had ended.
    std::map<pid_t, std::string> started;
    int running = 0, most = 0, ended_before_sixth = -1;
    for (const std::string &l : log()) {
        std::istringstream in(l);
        std::string word, name;
        pid_t pid = 0;
        in >> word;
        if (word == "start") {
            in >> pid >> name;
            started[pid] = name;
            most = std::max(most, ++running);
            if (started.size() == 6)
                ended_before_sixth = 6 - running;
        } else {
            --running;
        }
    }
    std::vector<std::string> order;
    for (pid_t pid : q.started())
        order.push_back(started[pid]);
    EXPECT_EQ(order, (std::vector<std::string>{"s.0", "s.1", "s.2", "s.3", "s.4", "s.5", "s.bad", "s.7"}));
    EXPECT_EQ(most, 5);
    EXPECT_GE(ended_before_sixth, 1);
    EXPECT_EQ(q.failures(), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(errs[i] != nullptr, i == 6) << i;
    EXPECT_EQ(errs[6]->code(), WSK_E_COMMAND_FAILED);
}

TEST_F(GetsTest, NothingQueuedFinishesAtOnce)
{
    Wsk_get_queue q(program());
    wsk_gets_finish(q);
    EXPECT_TRUE(log().empty());
}

TEST_F(GetsTest, MissingGetIsReportedOnce)
{
    mkdirs("empty");
    const char *old = getenv("PATH");
    std::string saved = old ? old : "";
    setenv("PATH", p("empty").c_str(), 1);
    Wsk_get_queue q;
    Wsk_errp e1, e2;
    testing::internal::CaptureStdout();
    bool first = q.add("a", "s.a", &e1);
    bool second = q.add("b", "s.b", &e2);
    std::string out = testing::internal::GetCapturedStdout();
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_NE(out.find("Not updating g-files because \"get\" command couldn't be found in PATH \"" + p("empty") +
                       "\"  (Warning 2628)"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("2628"), out.rfind("2628"));
}

namespace {

// A tree of s-files made by CSSC, copied so that the same gets can run on both copies.
class RealGetsTest : public KsmTest {
protected:
    static void SetUpTestSuite()
    {
        // get names itself as it was called: "get", found along PATH.
        std::string path = fx::sccs_dir() + ":/usr/bin:/bin";
        setenv("PATH", path.c_str(), 1);
    }
    struct Pair {
        std::string gfile, sfile;
    };
    // Makes TREE/<dir>SCCS/s.<name> holding TEXT.
    void make_sfile(const std::string &tree, const std::string &dir, const std::string &name, const std::string &text)
    {
        const std::string sccs = p(tree + "/" + dir + "SCCS");
        mkdirs(tree + "/" + dir + "SCCS");
        write_file(sccs + "/" + name + ".init", text);
        fx::Result r = fx::sccs(sccs, "admin", {"-i" + name + ".init", "-yinitial", "s." + name});
        ASSERT_EQ(r.status, 0) << r.err;
        ::unlink((sccs + "/" + name + ".init").c_str());
    }
    // What one get per file prints (in order) and the files whose get failed, run in TREE.
    std::pair<std::string, std::vector<bool>> one_by_one(const std::string &tree, const std::vector<Pair> &pairs)
    {
        std::string printed;
        std::vector<bool> failed;
        for (const Pair &pr : pairs) {
            fx::Result r = fx::run(p(tree), {"get", "-s", "-G" + pr.gfile, pr.sfile});
            printed += r.out + r.err;
            failed.push_back(r.status != 0);
        }
        return {printed, failed};
    }
};

}  // namespace

TEST_F(RealGetsTest, ADirectorysFilesInOneGetPrintAndLeaveWhatOneGetPerFileDoes)
{
    mkdirs("w");
    for (const char *n : {"clean", "writable", "garbage", "edited", "zlocked", "noread"})
        make_sfile("w", "a/", n, std::string("text of ") + n + "\n");
    make_sfile("w", "a/", "keyword", "%M% %I%\n");
    for (const char *n : {"one", "two", "three"})
        make_sfile("w", "b/deep/", n, std::string(n) + "\n");
    for (const char *n : {"top1", "top2"})
        make_sfile("w", "", n, std::string(n) + "\n");
    // The troubles: a clear file the user may be editing, an s-file that is none, one
    // checked out, one under a z-file lock, one that may not be read, one that is missing.
    write_file(p("w/a/writable"), "my edits\n", 0644);
    write_file(p("w/a/SCCS/s.garbage"), "not an s-file\n", 0444);
    ASSERT_EQ(fx::sccs(p("w/a"), "get", {"-e", "-s", "SCCS/s.edited"}).status, 0);
    ::unlink(p("w/a/edited").c_str());
    write_file(p("w/a/SCCS/z.zlocked"), "99999\n", 0444);
    ::chmod(p("w/a/SCCS/s.noread").c_str(), 0);
    std::filesystem::copy(p("w"), p("ref"), std::filesystem::copy_options::recursive);
    ::chmod(p("ref/a/SCCS/s.noread").c_str(), 0);

    std::vector<Pair> pairs;
    for (const char *n : {"clean", "writable", "garbage", "missing", "edited", "zlocked", "keyword", "noread"})
        pairs.push_back({std::string("a/") + n, std::string("a/SCCS/s.") + n});
    for (const char *n : {"one", "two", "three"})
        pairs.push_back({std::string("b/deep/") + n, std::string("b/deep/SCCS/s.") + n});
    pairs.push_back({"b/deep/elsewhere", "b/deep/SCCS/s.one"});
    for (const char *n : {"top1", "top2"})
        pairs.push_back({n, std::string("SCCS/s.") + n});
    auto [expected, failed] = one_by_one("ref", pairs);

    ASSERT_EQ(chdir(p("w").c_str()), 0);
    std::vector<Wsk_errp> errs(pairs.size());
    Wsk_get_queue q(fx::sccs_dir() + "/get");
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < pairs.size(); ++i)
        ASSERT_TRUE(q.add(pairs[i].gfile, pairs[i].sfile, &errs[i]));
    wsk_gets_finish(q);
    const std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_EQ(printed, expected);
    EXPECT_NE(expected.find("a/writable"), std::string::npos) << expected;
    EXPECT_NE(expected.find("b/deep/SCCS/s.two"), std::string::npos) << expected;
    int failures = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(errs[i] != nullptr, failed[i]) << pairs[i].sfile;
        if (errs[i]) {
            ++failures;
            EXPECT_EQ(text_of(errs[i]), "Command \"get -s -G" + pairs[i].gfile + " " + pairs[i].sfile +
                                            "\"\nexited with status 1");
        }
    }
    EXPECT_EQ(q.failures(), failures);
    EXPECT_GE(failures, 3);
    // The clean directories took fewer gets than files.
    EXPECT_LT(q.started().size(), pairs.size());
    for (const Pair &pr : pairs)
        for (const std::string &f : {pr.gfile, pr.sfile, pr.sfile.substr(0, pr.sfile.rfind('/') + 1) + "p." +
                                                      pr.sfile.substr(pr.sfile.rfind("s.") + 2)}) {
            EXPECT_EQ(read_file(p("w/" + f)), read_file(p("ref/" + f))) << f;
            EXPECT_EQ(mode_of(p("w/" + f)), mode_of(p("ref/" + f))) << f;
        }
}
