// A temporary directory that a test works in; the process's directory is restored after.
#pragma once

#include <string>

namespace testing_support {

class TempDir {
 public:
  // Creates a fresh directory; with `enter`, makes it the current directory too.
  explicit TempDir(bool enter = true);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Whole contents of a file in the directory ("" when missing); Exists tells them apart.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  // Names of the entries, sorted.
  std::string Listing() const;

 private:
  std::string path_;
  std::string old_cwd_;
  bool entered_;
};

}  // namespace testing_support
