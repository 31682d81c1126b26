#pragma once

// What the side-by-side benchmarks share: a reporter that prints, after the usual table, the
// ratio of each kit benchmark to its counterpart, and the drawing fixture they all measure.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Collects the real time of every run and prints "kit / other" for the pairs it is given, where
// each pair names two benchmarks by their name before the argument ("KitTopmost", "QtItemAt").
// Of repeated runs the fastest counts on both sides: the floor, which a busy machine disturbs
// least.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  struct Pair {
    std::string Kit;
    std::string Other;
    std::string What;
  };

  explicit RatioReporter(std::vector<Pair> Pairs) : FPairs(std::move(Pairs)) {}

  void ReportRuns(const std::vector<Run>& Reports) override {
    ConsoleReporter::ReportRuns(Reports);
    for (const Run& run : Reports) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      const std::size_t slash = name.find('/');
      const std::string family = name.substr(0, slash);
      std::string arg = slash == std::string::npos ? "" : name.substr(slash + 1);
      const std::size_t more = arg.find('/');
      if (more != std::string::npos) arg = arg.substr(0, more);
      const auto key = std::make_pair(family, arg);
      const double time = run.GetAdjustedRealTime();
      const auto known = FTimes.find(key);
      if (known == FTimes.end() || time < known->second) FTimes[key] = time;
      FUnits[key] = benchmark::GetTimeUnitString(run.time_unit);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratios (kit time / other time; below 1 means the kit is faster)\n");
    for (const Pair& pair : FPairs) {
      for (const auto& [key, kitTime] : FTimes) {
        if (key.first != pair.Kit) continue;
        const auto other = FTimes.find({pair.Other, key.second});
        if (other == FTimes.end()) continue;
        std::printf("  %-40s N=%-8s %10.3f %s vs %10.3f %s  ratio %.3f\n", pair.What.c_str(), key.second.c_str(), kitTime,
                    FUnits[key].c_str(), other->second, FUnits[other->first].c_str(), kitTime / other->second);
      }
    }
    std::fflush(stdout);
  }

private:
  std::vector<Pair> FPairs;
  std::map<std::pair<std::string, std::string>, double> FTimes;
  std::map<std::pair<std::string, std::string>, std::string> FUnits;
};
