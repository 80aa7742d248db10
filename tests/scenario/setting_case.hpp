#pragma once
// One row of a table of configuration cases: a name, one change to the build's configuration (none: the
// configuration as built) and what that should give.

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace vexlora::scenario {

template <typename Config, typename Expected>
struct SettingCase {
  std::string name;
  std::function<void(Config&)> change;
  Expected expected;
};

// The case's name stands for it in test output.
template <typename Config, typename Expected>
void PrintTo(const SettingCase<Config, Expected>& c, std::ostream* out) {
  *out << c.name;
}

// Names each instantiated test after its case.
inline constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

}  // namespace vexlora::scenario
