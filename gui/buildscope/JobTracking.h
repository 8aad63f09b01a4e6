// Job tracking of a hivebuild build: the job messages of one build decoded into running and
// finished jobs, which drive the jobs chart. The resource message that came last stays for
// the whole program; the jobs window takes its chart rows from it.
#pragma once
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Bs_chart_wrapper;
class RWCollectable;
class Wsk_BsToolJobStartMsg;
class Wsk_BsToolJobResultMsg;
class Wsk_BsToolRsrcInfoMsg;

struct Bs_job {
    std::string target;
    std::string host;
    std::vector<std::pair<std::string, int>> commands;  // command line, option bits
    std::optional<std::vector<std::string>> output;     // lines ending in "\n", once finished
    time_t startTime = 0;
    time_t endTime = 0;  // 0 while running
    int chartRow = -1;
    int jobNumber = 0;
    int exitStatus = 0;  // the exit code of the command status
    bool reassigned = false;

    void init(Wsk_BsToolJobStartMsg &message, time_t now);
    // The same job: same host and job number.
    bool compare(const Bs_job &other) const { return host == other.host && jobNumber == other.jobNumber; }
    bool key_equal(const Bs_job &other) const { return compare(other); }
    // The key, exit status and commands; target, output and times stay empty.
    std::unique_ptr<Bs_job> copy() const;
    // Host and job number on standard output.
    void print() const;
};

// What job tracking needs of the window: whether hivebuild is there, the chart, the clock.
class JobsDisplay {
public:
    virtual ~JobsDisplay() = default;
    virtual bool hivebuildPresent() = 0;
    // The chart, or none (no jobs window yet, or no plug-in).
    virtual Bs_chart_wrapper *chart() = 0;
    // The chart shows JOB as a bar's user data: it must live as long as the chart does.
    virtual void keepShown(std::shared_ptr<Bs_job> job) = 0;
    // A resource message arrived: rebuild the chart from its rows.
    virtual void resourcesChanged() = 0;
    virtual time_t now() { return time(nullptr); }
};

class Bs_build {
public:
    explicit Bs_build(JobsDisplay &display) : display_(display) {}

    // Handles one decoded message; other classes are ignored.
    void get_msgs(std::unique_ptr<RWCollectable> message);
    // A running job equal to JOB (same host and job number) was given again: it is marked
    // reassigned and moves to the finished jobs.
    void check_job_reassignment(const Bs_job &job);
    void process_start(Wsk_BsToolJobStartMsg &message);
    void process_result(Wsk_BsToolJobResultMsg &message);
    void process_resource_info(std::unique_ptr<Wsk_BsToolRsrcInfoMsg> message);

    time_t startTime() const { return startTime_; }
    bool hasResources() const { return hasResources_; }
    const std::vector<std::shared_ptr<Bs_job>> &running() const { return running_; }
    const std::vector<std::shared_ptr<Bs_job>> &finished() const { return finished_; }

private:
    JobsDisplay &display_;
    std::vector<std::shared_ptr<Bs_job>> running_;   // in arrival order
    std::vector<std::shared_ptr<Bs_job>> finished_;  // in order of finishing
    time_t startTime_ = 0;
    bool hasResources_ = false;
};

// The resource message received last, or none.
Wsk_BsToolRsrcInfoMsg *rsrcInfoMsg();
// The chart's row labels from it: each host once per job slot, at most 200 in all.
std::vector<std::string> chartLabels();
