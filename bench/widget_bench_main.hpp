#pragma once

#include <cstdlib>
#include <utility>
#include <vector>

#include <QApplication>

#include "bench/ratio_reporter.hpp"

namespace bench_support {

// The main of a benchmark of widgets: an offscreen application, then every benchmark with its
// ratios.
inline int run_widget_benchmarks(int argc, char** argv, std::vector<RatioTarget> targets) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(targets));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}

}  // namespace bench_support
