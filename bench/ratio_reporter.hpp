#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench_support {

// A figure and the floor it is judged against, both measured in the same run, so that the ratio
// holds on a noisy machine.
struct RatioTarget {
  std::string label;
  std::string measured;  // full benchmark name, e.g. "BM_Save/10000"
  std::string floor;
  std::optional<double> target;  // the ratio measured/floor should stay at or below this
  // Compare this user counter (e.g. a median latency) instead of the mean real time.
  std::string counter{};
};

// Console output as usual, followed by one line per ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<RatioTarget> targets) : targets_(std::move(targets)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
        for (const auto& [name, value] : run.counters) {
          seconds_[run.benchmark_name() + "#" + name] = value.value;
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const RatioTarget& t : targets_) {
      const std::string suffix = t.counter.empty() ? "" : "#" + t.counter;
      const auto measured = seconds_.find(t.measured + suffix);
      const auto floor = seconds_.find(t.floor + suffix);
      if (measured == seconds_.end() || floor == seconds_.end() || floor->second <= 0) continue;
      const double ratio = measured->second / floor->second;
      std::printf("ratio %-26s %6.2fx its floor", t.label.c_str(), ratio);
      if (t.target) {
        std::printf(" (target <= %.2fx: %s)", *t.target, ratio <= *t.target ? "met" : "MISSED");
      }
      std::printf("\n");
    }
  }

 private:
  std::vector<RatioTarget> targets_;
  std::map<std::string, double> seconds_;
};

}  // namespace bench_support
