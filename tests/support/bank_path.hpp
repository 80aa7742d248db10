#pragma once
// The question-bank path of a test process. DB_PATH is set once per process and the first setting wins,
// so a test binary points it at one file and each test writes its fixture bank there.

#include <string>

namespace vexlora::test {

// On the first call sets DB_PATH to "bank.db" in a temporary folder of this process (removed at exit);
// returns the path the cell holds.
const std::string& use_temp_bank_path();

}  // namespace vexlora::test
