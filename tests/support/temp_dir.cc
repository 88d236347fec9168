// Temporary working directories for tests that touch files.
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_support {

// Ties a uniquely named directory, and optionally the process's working directory, to the object's
// lifetime. The constructor creates the directory and may enter it, the destructor goes back and
// deletes the tree, and the other methods work on names relative to path_.
TempDir::TempDir(bool enter) : entered_(enter) {
  std::string templ = (std::filesystem::temp_directory_path() / "tvtest.XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
  if (enter) {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) == nullptr) throw std::runtime_error("getcwd failed");
    old_cwd_ = buf;
    if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
  }
}

TempDir::~TempDir() {
  // Leaves first, so the process is not left standing in a deleted directory.
  if (entered_) (void)chdir(old_cwd_.c_str());
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::Exists(const std::string& name) const {
  // symlink_status does not follow links, so a dangling symlink still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(File(name)));
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDir::Listing() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path_)) {
    names.push_back(e.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

}  // namespace testing_support
