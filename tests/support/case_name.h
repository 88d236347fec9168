// The name a parameterised test case prints under, for every table of cases.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// Names a case after its record's `label`, or its `name` where the record has no label (a
// record whose `name` is data of the case labels it apart).
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& case_info) const {
    if constexpr (requires { case_info.param.label; }) {
      return std::string(case_info.param.label);
    } else {
      return std::string(case_info.param.name);
    }
  }
};

}  // namespace testing_support
