// The queue of background gets: five at a time in queue order, failures kept on their file,
// and a missing get program reported once.
#include <signal.h>

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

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
    q.finish();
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
    EXPECT_EQ(errs[6]->code(), 2012);
}

TEST_F(GetsTest, NothingQueuedFinishesAtOnce)
{
    Wsk_get_queue q(program());
    q.finish();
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
