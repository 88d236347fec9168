// File services: text input, atomically replaced output, and fixed-length record reads.
#include "runtime/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "pc/pending_files.h"
#include "runtime/file_table.h"
#include "runtime/numbers.h"
#include "runtime/session.h"

namespace runtime {

namespace {

constexpr size_t kOutputFlush = 1 << 16;
constexpr size_t kRecordWindow = 1 << 18;
constexpr char kCtrlZ = 0x1A;

[[noreturn]] void FileError(const std::string& name, const std::string& what, int err) {
  ErrorCode code = ErrorCode::kDeviceIoError;
  switch (err) {
    case ENOENT:
      code = ErrorCode::kPathNotFound;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      code = ErrorCode::kPermissionDenied;
      break;
    case ENOSPC:
    case EDQUOT:
      code = ErrorCode::kDiskFull;
      break;
    default:
      break;
  }
  RaiseError(code, name + ": " + what + ": " + std::strerror(err));
}

Files& Table() { return Session::Current().files(); }

pc::ResolvedName Resolve(std::string_view name) {
  pc::ResolvedName r = Machine().Resolve(name);
  switch (r.error) {
    case pc::NameError::kNone:
      break;
    case pc::NameError::kBadName:
      RaiseError(ErrorCode::kBadFileName, std::string(name) + ": bad file name");
    case pc::NameError::kNoDrive:
      RaiseError(ErrorCode::kDeviceUnavailable, std::string(name) + ": no such drive");
    case pc::NameError::kPathNotFound:
      RaiseError(ErrorCode::kPathNotFound, std::string(name) + ": path not found");
  }
  return r;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void FlushOutput(OpenFileState& f) {
  if (f.out_buffer.empty()) return;
  if (!WriteAll(f.fd, f.out_buffer)) FileError(f.name, "cannot write", errno);
  f.out_buffer.clear();
}

void SyncOutput(OpenFileState& f) {
  if (f.synced && f.out_buffer.empty()) return;
  FlushOutput(f);
  if (fdatasync(f.fd) != 0 && errno != EINVAL) FileError(f.name, "cannot write", errno);
  f.synced = true;
}

// The file a new output replaces: a symbolic link is written through to its target.
std::string OutputTarget(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf) != nullptr) return buf;
    // A dangling link: create the file it points at.
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n > 0) {
      std::string link(buf, static_cast<size_t>(n));
      if (link.front() == '/') return link;
      const size_t slash = path.rfind('/');
      return slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
  }
  return path;
}

void OpenOutput(OpenFileState& f, const std::string& host_path) {
  f.target_path = OutputTarget(host_path);
  struct stat st {};
  const bool exists = stat(f.target_path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) FileError(f.name, "cannot create", EISDIR);
  // The rename that replaces the file would go around its own permissions: a file we may
  // not write stays as it is, as it would if it were opened for writing in place.
  if (exists && access(f.target_path.c_str(), W_OK) != 0) {
    FileError(f.name, "cannot create", errno);
  }
  const size_t slash = f.target_path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : f.target_path.substr(0, slash + 1);
  const std::string base =
      slash == std::string::npos ? f.target_path : f.target_path.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  f.fd = mkstemp(temp.data());
  if (f.fd < 0) FileError(f.name, "cannot create", errno);
  f.temp_path = temp;
  f.pending_slot = pc::RegisterPendingFile(f.temp_path.c_str());
  mode_t mode = 0;
  if (exists) {
    mode = st.st_mode & 07777;
    if (fchown(f.fd, st.st_uid, st.st_gid) != 0) {
      // Not the owner: the new file is ours, like any file we create.
    }
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  (void)fchmod(f.fd, mode);
}

void CommitOutput(OpenFileState& f) {
  SyncOutput(f);
  if (close(f.fd) != 0) {
    f.fd = -1;
    FileError(f.name, "cannot write", errno);
  }
  f.fd = -1;
  if (rename(f.temp_path.c_str(), f.target_path.c_str()) != 0) {
    FileError(f.name, "cannot replace", errno);
  }
  pc::ReleasePendingFile(f.pending_slot);
  f.pending_slot = -1;
  f.temp_path.clear();
}

void DiscardFile(OpenFileState& f) {
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
  if (!f.temp_path.empty()) unlink(f.temp_path.c_str());
  pc::ReleasePendingFile(f.pending_slot);
  f.pending_slot = -1;
}

std::string ReadWhole(const std::string& name, const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) RaiseError(ErrorCode::kFileNotFound, name + ": file not found");
    FileError(name, "cannot open", errno);
  }
  std::string data;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      FileError(name, "cannot read", err);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

// Consumes one line end (CR LF, LF or CR) at the position, if there is one.
void SkipLineEnd(OpenFileState& f) {
  if (f.position >= f.data.size()) return;
  if (f.data[f.position] == '\r') {
    ++f.position;
    if (f.position < f.data.size() && f.data[f.position] == '\n') ++f.position;
  } else if (f.data[f.position] == '\n') {
    ++f.position;
  }
}

OpenFileState& InputFile(int number, const char* service) {
  OpenFileState& f = Table().Get(number, service);
  if (f.mode != FileMode::kInput) {
    RaiseError(ErrorCode::kBadFileMode, f.name + ": bad file mode for " + service);
  }
  return f;
}

}  // namespace

Files::~Files() { DiscardAll(); }

OpenFileState& Files::Get(int number, const char* service) {
  if (number < 1 || number > 255 || !table_[static_cast<size_t>(number)]) {
    RaiseError(ErrorCode::kBadFileNumber,
               std::string("bad file number ") + std::to_string(number) + " in " + service);
  }
  return *table_[static_cast<size_t>(number)];
}

void Files::Open(std::string_view name, int number, FileMode mode, int record_length) {
  if (number < 1 || number > 255) {
    RaiseError(ErrorCode::kBadFileNumber, "bad file number " + std::to_string(number));
  }
  if (table_[static_cast<size_t>(number)]) {
    RaiseError(ErrorCode::kFileAlreadyOpen,
               "file number " + std::to_string(number) + " is already open");
  }
  auto f = std::make_unique<OpenFileState>();
  f->mode = mode;
  f->name = std::string(name);
  const pc::ResolvedName resolved = Resolve(name);
  switch (mode) {
    case FileMode::kInput: {
      if (!resolved.exists) RaiseError(ErrorCode::kFileNotFound, f->name + ": file not found");
      f->data = ReadWhole(f->name, resolved.path);
      f->length = static_cast<int64_t>(f->data.size());
      if (const size_t z = f->data.find(kCtrlZ); z != std::string::npos) f->data.resize(z);
      break;
    }
    case FileMode::kOutput:
      OpenOutput(*f, resolved.path);
      break;
    case FileMode::kRecord: {
      f->record_length = record_length > 0 ? record_length : 128;
      if (resolved.exists) {
        f->fd = open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (f->fd < 0) FileError(f->name, "cannot open", errno);
        struct stat st {};
        if (fstat(f->fd, &st) != 0) FileError(f->name, "cannot read", errno);
        if (S_ISDIR(st.st_mode)) FileError(f->name, "cannot open", EISDIR);
        f->length = st.st_size;
      }
      break;
    }
  }
  table_[static_cast<size_t>(number)] = std::move(f);
}

void Files::Close(int number) {
  if (number < 1 || number > 255) return;
  auto& slot = table_[static_cast<size_t>(number)];
  if (!slot) return;
  std::unique_ptr<OpenFileState> f = std::move(slot);
  if (f->mode == FileMode::kOutput) {
    try {
      CommitOutput(*f);
    } catch (...) {
      DiscardFile(*f);
      throw;
    }
  } else if (f->fd >= 0) {
    close(f->fd);
  }
}

void Files::CloseAll() {
  for (int n = 1; n < 256; ++n) Close(n);
}

void Files::DiscardAll() {
  for (auto& slot : table_) {
    if (!slot) continue;
    DiscardFile(*slot);
    slot.reset();
  }
}

void OpenFile(std::string_view name, int number, FileMode mode, int record_length) {
  Table().Open(name, number, mode, record_length);
}

int FreeFile() {
  for (int number = 1; number <= 255; ++number) {
    if (!Table().IsOpen(number)) return number;
  }
  return 0;
}

void CloseFile(int number) { Table().Close(number); }

void WriteLine(int number, std::string_view text) {
  OpenFileState& f = Table().Get(number, "WriteLine");
  if (f.mode != FileMode::kOutput) {
    RaiseError(ErrorCode::kBadFileMode, f.name + ": bad file mode for WriteLine");
  }
  f.out_buffer.append(text);
  f.out_buffer.append("\r\n");
  f.synced = false;
  f.length += static_cast<int64_t>(text.size() + 2);
  if (f.out_buffer.size() >= kOutputFlush) FlushOutput(f);
}

void FlushFile(int number) {
  OpenFileState& f = Table().Get(number, "FlushFile");
  if (f.mode != FileMode::kOutput) {
    RaiseError(ErrorCode::kBadFileMode, f.name + ": bad file mode for FlushFile");
  }
  SyncOutput(f);
}

bool EndOfFile(int number) {
  const OpenFileState& f = Table().Get(number, "EndOfFile");
  if (f.mode == FileMode::kInput) return f.position >= f.data.size();
  return true;
}

std::string ReadLine(int number) {
  OpenFileState& f = InputFile(number, "ReadLine");
  if (f.position >= f.data.size())
    RaiseError(ErrorCode::kInputPastEnd, f.name + ": input past end of file");
  const size_t end = f.data.find_first_of("\r\n", f.position);
  const size_t stop = end == std::string::npos ? f.data.size() : end;
  std::string line = f.data.substr(f.position, stop - f.position);
  f.position = stop;
  SkipLineEnd(f);
  return line;
}

void ReadItem(int number, std::string& item) {
  OpenFileState& f = InputFile(number, "ReadItem");
  while (f.position < f.data.size() && (f.data[f.position] == ' ' || f.data[f.position] == '\t')) {
    ++f.position;
  }
  if (f.position >= f.data.size())
    RaiseError(ErrorCode::kInputPastEnd, f.name + ": input past end of file");
  const auto line_end = [&](size_t from) {
    const size_t e = f.data.find_first_of("\r\n", from);
    return e == std::string::npos ? f.data.size() : e;
  };
  if (f.data[f.position] == '"') {
    const size_t eol = line_end(f.position);
    const size_t close = f.data.find('"', f.position + 1);
    const size_t stop = close == std::string::npos || close > eol ? eol : close;
    item = f.data.substr(f.position + 1, stop - f.position - 1);
    // The rest up to the comma or line end is dropped. A comma just before the line end
    // leaves that line end to end the next, empty item, as it does after an unquoted one.
    const size_t comma = f.data.find(',', stop);
    if (comma != std::string::npos && comma < eol) {
      f.position = comma + 1;
    } else {
      f.position = eol;
      SkipLineEnd(f);
    }
    return;
  }
  const size_t eol = line_end(f.position);
  const size_t comma = f.data.find(',', f.position);
  const bool by_comma = comma != std::string::npos && comma < eol;
  const size_t stop = by_comma ? comma : eol;
  size_t last = stop;
  while (last > f.position && (f.data[last - 1] == ' ' || f.data[last - 1] == '\t')) --last;
  item = f.data.substr(f.position, last - f.position);
  f.position = stop;
  if (by_comma) {
    ++f.position;
  } else {
    SkipLineEnd(f);
  }
}

void ReadItem(int number, double& item) {
  std::string text;
  ReadItem(number, text);
  item = TextValue(text);
}

void ReadItem(int number, float& item) {
  std::string text;
  ReadItem(number, text);
  item = static_cast<float>(TextValue(text));
}

void ReadRecord(int number, int64_t record, std::string& bytes) {
  OpenFileState& f = Table().Get(number, "ReadRecord");
  if (f.mode != FileMode::kRecord) {
    RaiseError(ErrorCode::kBadFileMode, f.name + ": bad file mode for ReadRecord");
  }
  const auto length = static_cast<int64_t>(f.record_length);
  if (record < 1 || record > (INT64_MAX / length)) {
    RaiseError(ErrorCode::kBadRecordNumber,
               f.name + ": bad record number " + std::to_string(record));
  }
  const int64_t start = (record - 1) * length;
  if (start + length > f.length) {
    RaiseError(ErrorCode::kInputPastEnd,
               f.name + ": record " + std::to_string(record) + " is past the end of the file");
  }
  const int64_t window_end = f.window_start + static_cast<int64_t>(f.window.size());
  if (start < f.window_start || start + length > window_end) {
    const size_t want = std::max(kRecordWindow, static_cast<size_t>(length));
    f.window.resize(want);
    size_t got = 0;
    while (got < static_cast<size_t>(length)) {
      const ssize_t n = pread(f.fd, f.window.data() + got, want - got,
                              static_cast<off_t>(start) + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) FileError(f.name, "cannot read", errno);
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (got < static_cast<size_t>(length)) {
      RaiseError(ErrorCode::kInputPastEnd,
                 f.name + ": record " + std::to_string(record) + " is past the end of the file");
    }
    f.window.resize(got);
    f.window_start = start;
  }
  bytes.assign(f.window, static_cast<size_t>(start - f.window_start), static_cast<size_t>(length));
}

int64_t FileLength(int number) { return Table().Get(number, "FileLength").length; }

}  // namespace runtime
