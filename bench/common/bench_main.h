// The main of the Google Benchmark programs: a run whose measured work failed (SkipWithError)
// is named on standard error and makes the program exit 1.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// Passes every run on to the display --benchmark_format chose and keeps the names of the failed ones.
class failure_watch : public benchmark::BenchmarkReporter {
public:
    explicit failure_watch(benchmark::BenchmarkReporter &display) : display_(display) {}
    bool ReportContext(const Context &context) override { return display_.ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.error_occurred) {
                std::string why = run.error_message;
                while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
                    why.pop_back();
                failed_.push_back(run.benchmark_name() + ": " + why);
            }
        display_.ReportRuns(runs);
    }
    void Finalize() override { display_.Finalize(); }
    const std::vector<std::string> &failed() const { return failed_; }

private:
    benchmark::BenchmarkReporter &display_;
    std::vector<std::string> failed_;
};

// Runs the selected benchmarks; 1 when one of them failed, else 0.
inline int run_benchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    failure_watch watch(*display);
    benchmark::RunSpecifiedBenchmarks(&watch);
    benchmark::Shutdown();
    for (const std::string &f : watch.failed())
        std::fprintf(stderr, "%s: failed: %s\n", argv[0], f.c_str());
    return watch.failed().empty() ? 0 : 1;
}

}  // namespace bench
