#pragma once

#include <string>

#include <gtest/gtest.h>

namespace test_support {

// Names each row of a parameterised table after its `name` member.
struct CaseName {
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& row) const {
    return row.param.name;
  }
};

}  // namespace test_support
