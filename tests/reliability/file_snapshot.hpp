#pragma once
// What a path on disk holds, to show that a call changed nothing there: kind, bytes, modification time,
// and the names in its folder (a journal left beside a bank would show there).

#include <ctime>
#include <set>
#include <string>

namespace vexlora::test {

struct FileSnapshot {
  bool exists = false;
  bool is_folder = false;
  std::string bytes;
  std::timespec modified{};
  std::set<std::string> folder_names;  // the names beside the path, and inside it when it is a folder

  bool operator==(const FileSnapshot& other) const;
};

FileSnapshot snapshot(const std::string& path);

}  // namespace vexlora::test
