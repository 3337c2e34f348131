// Widget tests run on Qt's offscreen platform, with the UI settings store and the UI log in a
// temporary home of their own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_dir.hpp"
#include "ui_qt/app/talvane_application.hpp"

int main(int argc, char** argv) {
  const test_support::TempDir home;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
  setenv("TALVANE_LOG_DIR", (home.path() / "logs").c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  desktop::TalvaneApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
