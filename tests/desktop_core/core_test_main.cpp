// The desktop core's tests run under Qt's core application alone, with the UI settings store and
// the UI log in a temporary home of their own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

#include "support/temp_dir.hpp"

int main(int argc, char** argv) {
  const test_support::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
  setenv("TALVANE_LOG_DIR", (home.path() / "logs").c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  const QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
