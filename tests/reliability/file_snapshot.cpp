/*
 * Records what a path holds, so that two snapshots compare equal only when nothing there changed.
 * snapshot first lists the names in the parent folder, then stats the path. A missing path stops
 * there with exists false. A folder adds its own names, and a file has its bytes read.
 */
#include "reliability/file_snapshot.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vexlora::test {

bool FileSnapshot::operator==(const FileSnapshot& other) const {
  // The modification time is compared to the nanosecond, so even a rewrite with the same bytes
  // shows as a change.
  return exists == other.exists && is_folder == other.is_folder && bytes == other.bytes &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         folder_names == other.folder_names;
}

namespace {

void add_names(std::set<std::string>& names, const std::filesystem::path& folder, const std::string& prefix) {
  std::error_code ec;
  // A folder that cannot be listed sets ec and adds no names.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.insert(prefix + entry.path().filename().string());
}

}  // namespace

FileSnapshot snapshot(const std::string& path) {
  FileSnapshot shot;
  const std::filesystem::path p(path);
  add_names(shot.folder_names, p.parent_path(), "");
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return shot;
  shot.exists = true;
  shot.modified = info.st_mtim;
  shot.is_folder = S_ISDIR(info.st_mode);
  if (shot.is_folder) {
    // Names inside carry the folder's name and a slash, so they cannot clash with names beside it.
    add_names(shot.folder_names, p, p.filename().string() + "/");
  } else {
    std::ifstream in(path, std::ios::binary);
    shot.bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  return shot;
}

}  // namespace vexlora::test
