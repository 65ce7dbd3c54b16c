#pragma once
// The console's report, keeping each run's CPU time per iteration and its
// counters by run name, for the summaries a benchmark prints after its runs.
// Repeated runs keep their median.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace zan::bench {

class CCollectingReporter : public benchmark::ConsoleReporter
{
public:
  // Tables without colour codes: the main command keeps them in files.
  CCollectingReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      if (run.run_type == Run::RT_Iteration)
        mSingle[run.run_name.str()] = collect(run);
      else if (run.aggregate_name == "median")
        mMedian[run.run_name.str()] = collect(run);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median when the runs were repeated, else the one run's; 0 when the
  // run is missing.
  double cpuTime(const std::string& name) const { return value(name, kCpuTime); }
  double counter(const std::string& name, const std::string& key) const { return value(name, key); }

private:
  static constexpr const char* kCpuTime = "\x01cpu";

  static std::map<std::string, double> collect(const Run& run)
  {
    std::map<std::string, double> values;
    values[kCpuTime] = run.GetAdjustedCPUTime();
    for (const auto& entry : run.counters)
      values[entry.first] = entry.second.value;
    return values;
  }

  double value(const std::string& name, const std::string& key) const
  {
    for (const auto* runs : {&mMedian, &mSingle}) {
      const auto found = runs->find(name);
      if (found == runs->end())
        continue;
      const auto entry = found->second.find(key);
      return entry != found->second.end() ? entry->second : 0.0;
    }
    return 0.0;
  }

  std::map<std::string, std::map<std::string, double>> mSingle;
  std::map<std::string, std::map<std::string, double>> mMedian;
};

} // namespace zan::bench
