// DOS name resolution over the host file system.
#include "pc/dos_names.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

namespace pc {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// The entry of `dir` that equals `name` without regard to case; the smallest in byte order
// when there are several, so the choice never depends on the order the directory lists.
std::optional<std::string> FindIgnoringCase(const std::string& dir, std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  const std::string wanted(name);
  while (const dirent* e = readdir(d.get())) {
    if (strcasecmp(e->d_name, wanted.c_str()) != 0) continue;
    if (!best || std::string_view(e->d_name) < *best) best = e->d_name;
  }
  return best;
}

}  // namespace

Drives::Drives() { roots_['C' - 'A'] = "/"; }

Drives Drives::FromEnvironment() {
  Drives drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string var = std::string("DOS_DRIVE_") + letter;
    if (const char* value = std::getenv(var.c_str()); value != nullptr && *value != '\0') {
      drives.Map(letter, value);
    }
  }
  return drives;
}

void Drives::Map(char letter, std::string host_root) {
  roots_[static_cast<size_t>(std::toupper(letter) - 'A')] = std::move(host_root);
}

void Drives::Unmap(char letter) { roots_[static_cast<size_t>(std::toupper(letter) - 'A')].reset(); }

const std::optional<std::string>& Drives::Root(char letter) const {
  return roots_[static_cast<size_t>(std::toupper(letter) - 'A')];
}

ResolvedName Drives::Resolve(std::string_view name) const {
  ResolvedName result;
  if (name.empty() || name.find('\0') != std::string_view::npos || IsSeparator(name.back())) {
    result.error = NameError::kBadName;
    return result;
  }
  // The starting directory: a drive's root for an absolute name, the drive's current
  // directory for a relative one. The default drive's current directory is the process's.
  std::string dir;
  char drive = DefaultDrive();
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    name.remove_prefix(2);
    if (name.empty()) {
      result.error = NameError::kBadName;
      return result;
    }
  }
  const auto& root = Root(drive);
  if (!root) {
    result.error = NameError::kNoDrive;
    return result;
  }
  // Other drives keep their root as their current directory.
  if (IsSeparator(name.front()) || drive != DefaultDrive()) dir = *root;

  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = name.find_first_of("\\/", start);
    const auto part = name.substr(start, end == std::string_view::npos ? end : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::string candidate = Join(dir, parts[i]);
    bool found = parts[i] == "." || parts[i] == ".." || Exists(candidate);
    if (!found) {
      if (auto match = FindIgnoringCase(dir, parts[i])) {
        candidate = Join(dir, *match);
        found = true;
      }
    }
    if (last) {
      result.path = std::move(candidate);
      result.exists = found;
      return result;
    }
    if (!found || !IsDirectory(candidate)) {
      result.error = NameError::kPathNotFound;
      result.path = std::move(candidate);
      return result;
    }
    dir = std::move(candidate);
  }
  result.error = NameError::kBadName;  // nothing but separators after the drive
  return result;
}

const char* NameErrorText(NameError error) {
  switch (error) {
    case NameError::kNone:
      return "no error";
    case NameError::kBadName:
      return "bad file name";
    case NameError::kNoDrive:
      return "no such drive";
    case NameError::kPathNotFound:
      return "path not found";
  }
  return "bad file name";
}

}  // namespace pc
