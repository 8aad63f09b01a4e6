/*
 * Follows one build by its job messages. A start message adds a running job and, with hivebuild
 * and a chart there, a bar for it; a result message moves the job to the finished ones and stops
 * its bar. A resource message replaces the program-wide lastResources, which chartLabels reads,
 * and tells the display. Jobs are shared pointers, so the display can keep alive those the chart
 * points to.
 */
#include "JobTracking.h"

#include <algorithm>
#include <cstdio>

#include "ChartWrapper.h"
#include "wsk_job.h"
#include "wsk_job_result.h"
#include "wsk_rsrc_info.h"

namespace {

std::unique_ptr<Wsk_BsToolRsrcInfoMsg> lastResources;

constexpr std::size_t max_chart_labels = 200;

}  // namespace

Wsk_BsToolRsrcInfoMsg *rsrcInfoMsg() { return lastResources.get(); }

std::vector<std::string> chartLabels()
{
    std::vector<std::string> labels;
    if (!lastResources)
        return labels;
    // The walk below uses up the message's own cursor, so each call rewinds it first.
    lastResources->reset();
    // Entries a with max 3 and b with max 2 give the rows a, a, a, b, b.
    while (auto entry = lastResources->next())
        for (int slot = 0; slot < entry->max && labels.size() < max_chart_labels; ++slot)
            labels.push_back(entry->host);
    return labels;
}

std::unique_ptr<Bs_job> Bs_job::copy() const
{
    auto job = std::make_unique<Bs_job>();
    job->host = host;
    job->jobNumber = jobNumber;
    job->exitStatus = exitStatus;
    job->commands = commands;
    return job;
}

void Bs_job::print() const { std::printf("hostname=%s, jobno =%d\n \n", host.c_str(), jobNumber); }

void Bs_job::init(Wsk_BsToolJobStartMsg &message, time_t now)
{
    target = message.getTarget();
    host = message.getHost();
    jobNumber = message.getJobId();
    message.reset();
    for (std::size_t i = 0; i < message.elementCount(); ++i) {
        const char *command = message.nextCmd();
        if (!command)
            break;
        commands.emplace_back(command, message.getOptions());
    }
    startTime = now;
}

void Bs_build::get_msgs(std::unique_ptr<RWCollectable> message)
{
    if (!message)
        return;
    switch (message->isA()) {
    case Wsk_BsToolJobStartMsg::classID:
        process_start(static_cast<Wsk_BsToolJobStartMsg &>(*message));
        break;
    case Wsk_BsToolJobResultMsg::classID:
        process_result(static_cast<Wsk_BsToolJobResultMsg &>(*message));
        break;
    case Wsk_BsToolRsrcInfoMsg::classID:
        // The message outlives this call as lastResources, so ownership moves on instead of a
        // reference being passed.
        process_resource_info(std::unique_ptr<Wsk_BsToolRsrcInfoMsg>(static_cast<Wsk_BsToolRsrcInfoMsg *>(message.release())));
        break;
    default:
        break;
    }
}

void Bs_build::process_start(Wsk_BsToolJobStartMsg &message)
{
    const time_t now = display_.now();
    // The first job's start is the chart's zero: with startTime_ 1000, a job started at 1007 gets
    // its bar at 7.
    if (startTime_ == 0)
        startTime_ = now;
    auto job = std::make_shared<Bs_job>();
    job->init(message, now);
    if (display_.hivebuildPresent()) {
        // This must come before the new job joins running_, or the search would find the new job
        // itself.
        check_job_reassignment(*job);
        if (Bs_chart_wrapper *chart = display_.chart()) {
            job->chartRow =
                chart->startJobTracking(job->host.c_str(), static_cast<float>(job->startTime - startTime_), job.get());
            display_.keepShown(job);
        }
    }
    running_.push_back(std::move(job));
}

void Bs_build::check_job_reassignment(const Bs_job &job)
{
    auto same = std::find_if(running_.begin(), running_.end(), [&](const auto &j) { return j->compare(job); });
    if (same == running_.end())
        return;
    (*same)->reassigned = true;
    finished_.push_back(*same);
    running_.erase(same);
}

void Bs_build::process_result(Wsk_BsToolJobResultMsg &message)
{
    const int id = message.getId();
    auto it = std::find_if(running_.begin(), running_.end(), [&](const auto &j) { return j->jobNumber == id; });
    if (it == running_.end())
        return;
    // This copy keeps the job alive after the erase below.
    std::shared_ptr<Bs_job> job = *it;
    job->output.emplace();
    while (const char *line = message.nextOutput())
        job->output->push_back(std::string(line) + "\n");
    job->endTime = display_.now();
    // The exit code is the second byte: status 512 gives 2. The chart gets the whole status
    // instead.
    job->exitStatus = (message.getCmdStatus() >> 8) & 0xff;
    finished_.push_back(job);
    running_.erase(it);
    if (!display_.hivebuildPresent())
        return;
    if (Bs_chart_wrapper *chart = display_.chart()) {
        const auto t = static_cast<float>(job->endTime - startTime_);
        chart->setElapsedTime(t);
        chart->updateActiveJobs(t);
        chart->stopJobTracking(job->chartRow, message.getCmdStatus());
    }
    job->chartRow = -1;
}

void Bs_build::process_resource_info(std::unique_ptr<Wsk_BsToolRsrcInfoMsg> message)
{
    hasResources_ = true;
    lastResources = std::move(message);
    if (lastResources)
        display_.resourcesChanged();
}
