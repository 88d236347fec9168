// File services: the table of numbered files, input and record files, and the services.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <tarnvex/pc/dos_names.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/files.h>
#include <tarnvex/runtime/numbers.h>
#include <tarnvex/runtime/quote.h>
#include <tarnvex/runtime/session.h>

#include "runtime/file_error.h"
#include "runtime/file_table.h"

namespace tarnvex::runtime {

namespace {

// Small enough to stay in the processor's cache between the read that fills it and the
// records read out of it.
constexpr size_t kRecordWindow = 1 << 17;
constexpr auto kPage = static_cast<size_t>(RecordFile::kAlignment);
constexpr int kFirstNumber = 1;
constexpr int kLastNumber = 255;

Files& Table() { return Session::Current().files(); }

// Raises for every resolution error, and since RaiseError throws, no case falls into the next. A
// file that does not exist is no error here: the result comes back with exists unset, and
// Files::Open decides by mode whether that matters.
pc::ResolvedName Resolve(std::string_view name) {
  pc::ResolvedName r = Machine().Resolve(name);
  switch (r.error) {
    case pc::NameError::kNone:
      break;
    case pc::NameError::kBadName:
      RaiseError(ErrorCode::kBadFileName, QuoteName(name) + ": bad file name");
    case pc::NameError::kNoDrive:
      RaiseError(ErrorCode::kDeviceUnavailable, QuoteName(name) + ": no such drive");
    case pc::NameError::kPathNotFound:
      RaiseError(ErrorCode::kPathNotFound, QuoteName(name) + ": path not found");
    case pc::NameError::kDiskError:
      RaiseError(ErrorCode::kDeviceIoError, QuoteName(name) + ": " + pc::NameErrorText(r.error));
  }
  return r;
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "Is a FIFO";
  if (S_ISCHR(mode)) return "Is a character device";
  if (S_ISBLK(mode)) return "Is a block device";
  if (S_ISSOCK(mode)) return "Is a socket";
  return "Is not a regular file";
}

// Opens an existing file for reading; anything but a regular file is refused before a
// byte is read. O_NONBLOCK keeps the open of a FIFO without a writer from waiting.
int OpenForReading(pc::Disk& disk, const std::string& name, const std::string& path,
                   int64_t& length) {
  const pc::DiskResult r = disk.OpenAt(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (!r.ok()) {
    if (r.error == ENOENT)
      RaiseError(ErrorCode::kFileNotFound, QuoteName(name) + ": file not found");
    FileError(name, "cannot open", r.error);
  }
  const int fd = static_cast<int>(r.value);
  struct stat st {};
  const pc::DiskResult s = disk.FileStat(fd, st);
  // The descriptor has no owner yet, so it is closed here before any of the raises below. The
  // status result is held in s, so its error is still available after the close.
  if (!s.ok() || !S_ISREG(st.st_mode)) {
    (void)disk.Close(fd);
    if (!s.ok()) FileError(name, "cannot read", s.error);
    if (S_ISDIR(st.st_mode)) FileError(name, "cannot open", EISDIR);
    FileErrorBecause(name, "cannot open", EPERM, KindOf(st.st_mode));
  }
  // The length is taken once, at the open; RecordFile measures its records against this figure for
  // as long as the file stays open.
  length = st.st_size;
  return fd;
}

}  // namespace

// The initializers depend on member order: the open needs name_, and the reader's callback needs
// fd_. If the open raises, the destructor does not run, but OpenForReading has already closed its
// descriptor. The callback captures this, so the object must stay at one address.
InputFile::InputFile(pc::Disk& disk, std::string name, const std::string& host_path)
    : disk_(disk),
      name_(std::move(name)),
      fd_(OpenForReading(disk, name_, host_path, length_)),
      reader_(name_, [this](char* buffer, size_t size) {
        const pc::DiskResult r = disk_.Read(fd_, buffer, size);
        if (!r.ok()) FileError(name_, "cannot read", r.error);
        return static_cast<size_t>(r.value);
      }) {}

InputFile::~InputFile() { (void)disk_.Close(fd_); }

// A record length of zero or less selects 128 bytes. For a missing file fd_ stays -1 and length_
// stays 0, so Locate raises past end for any valid record number before it would use the
// descriptor.
RecordFile::RecordFile(pc::Disk& disk, std::string name, const std::string& host_path, bool exists,
                       int record_length)
    : disk_(disk), name_(std::move(name)), record_length_(record_length > 0 ? record_length : 128) {
  if (exists) fd_ = OpenForReading(disk_, name_, host_path, length_);
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) (void)disk_.Close(fd_);
}

// Returns a pointer into the buffer, valid until a later call refills the window. A record wholly
// inside the window costs no system call; otherwise the window is refilled so that it begins at
// this record.
const char* RecordFile::Locate(int64_t record) {
  const auto length = static_cast<int64_t>(record_length_);
  // The upper limit keeps record * length within int64_t, so neither start nor start + length
  // below can overflow.
  if (record < 1 || record > (INT64_MAX / length)) {
    RaiseError(ErrorCode::kBadRecordNumber,
               QuoteName(name_) + ": bad record number " + std::to_string(record));
  }
  const int64_t start = (record - 1) * length;
  const auto past_end = [&] {
    RaiseError(ErrorCode::kInputPastEnd, QuoteName(name_) + ": record " + std::to_string(record) +
                                             " is past the end of the file");
  };
  if (start + length > length_) past_end();
  const int64_t window_end = window_start_ + static_cast<int64_t>(window_size_);
  if (start < window_start_ || start + length > window_end) {
    // Reads go whole pages at a time into a page-aligned area, as `cat` reads, so that the
    // copy out of the page cache runs at its best; a record cut by the end of one read is
    // carried into the bytes just before that area, and reading on needs no seek.
    const size_t area =
        std::max(kRecordWindow, (static_cast<size_t>(length) + kPage - 1) / kPage * kPage);
    if (!buffer_)
      buffer_.reset(static_cast<char*>(::operator new(kPage + area, RecordFile::kAlignment)));
    char* const read_at = buffer_.get() + kPage;
    size_t carry = 0;
    // Carrying over works only if the record starts in or right at the end of the window, the
    // descriptor stands at that end, and the leftover fits the page reserved before read_at. With
    // 100-byte records and a full window of 131072 bytes, record 1311 starts at 131000, so 72
    // bytes are carried and reading goes on at 131072. A new file passes too, with everything at
    // 0, so reading from record 1 needs no seek.
    if (start >= window_start_ && start <= window_end && window_end == file_offset_ &&
        window_end - start <= static_cast<int64_t>(kPage)) {
      carry = static_cast<size_t>(window_end - start);
      // A carry of zero skips the copy, which also keeps window_ from being used while it is still
      // null on the first read.
      if (carry > 0) std::memmove(read_at - carry, window_ + (start - window_start_), carry);
    } else {
      file_offset_ = -1;  // unknown until the read is done
      const pc::DiskResult seek = disk_.Seek(fd_, start, SEEK_SET);
      if (!seek.ok()) FileError(name_, "cannot read", seek.error);
      file_offset_ = start;
    }
    const int64_t read_from = file_offset_;
    // If a read below raises, the offset stays -1, which no window end can equal, so the next
    // refill seeks instead of trusting the descriptor's position.
    file_offset_ = -1;
    size_t got = 0;
    // A read may return fewer bytes than asked for, so this repeats until one whole record is
    // present; zero bytes means the end of the file. Usually the first read brings in many records
    // at once.
    while (carry + got < static_cast<size_t>(length)) {
      const pc::DiskResult r = disk_.Read(fd_, read_at + got, area - got);
      if (!r.ok()) FileError(name_, "cannot read", r.error);
      if (r.value == 0) break;
      got += static_cast<size_t>(r.value);
    }
    // The window starts at the carried bytes, just before the page-aligned area, so a record split
    // between two reads lies in one piece.
    window_ = read_at - carry;
    window_size_ = carry + got;
    window_start_ = start;
    file_offset_ = read_from + static_cast<int64_t>(got);
    // Reached when the file has become shorter than the length noted at the open.
    if (window_size_ < static_cast<size_t>(length)) past_end();
  }
  return window_ + (start - window_start_);
}

void RecordFile::Read(int64_t record, std::string& bytes) {
  bytes.assign(Locate(record), static_cast<size_t>(record_length_));
}

// May return fewer records than asked for, so a caller must go by the size of the result and ask
// again for the rest. With 128-byte records, a request for 2000 from record 1 yields 1024 if the
// read filled the 131072-byte window. The view points into the buffer and lasts only until the
// window is refilled or the file is closed. A count below 1 gives an empty view without checking
// the record number.
std::string_view RecordFile::View(int64_t record, int64_t count) {
  if (count < 1) return {};
  const char* first = Locate(record);
  const auto length = static_cast<int64_t>(record_length_);
  const int64_t start = (record - 1) * length;
  const int64_t in_window = (window_start_ + static_cast<int64_t>(window_size_) - start) / length;
  // The window can hold bytes beyond the length noted at the open if the file has grown; this
  // bound leaves them out, as Locate does.
  const int64_t in_file = (length_ - start) / length;
  return {first, static_cast<size_t>(std::min({count, in_window, in_file}) * length)};
}

Files::~Files() { DiscardAll(); }

// The range is tested before the table is indexed. A file's number is its index, so slot 0 stays
// empty.
NumberedFile& Files::Get(int number, const char* service) {
  if (number < kFirstNumber || number > kLastNumber || !table_[static_cast<size_t>(number)]) {
    RaiseError(ErrorCode::kBadFileNumber,
               std::string("bad file number ") + std::to_string(number) + " in " + service);
  }
  return *table_[static_cast<size_t>(number)];
}

// A closed or invalid number is reported by Get as a bad file number; the mode error is left for a
// file that is open as another kind, such as ReadLine on an output file.
template <typename T>
T& Files::As(int number, const char* service) {
  NumberedFile& f = Get(number, service);
  if (T* t = std::get_if<T>(&f)) return *t;
  const std::string& name = std::visit(
      [](const auto& open) -> const auto& { return open.name(); }, f);
  RaiseError(ErrorCode::kBadFileMode, QuoteName(name) + ": bad file mode for " + service);
}

// The number is checked before the name is resolved, so a number already in use is reported even
// if the name is bad as well. The slot is filled only once the file object has been built, so a
// failed open leaves the number free.
void Files::Open(std::string_view name, int number, FileMode mode, int record_length) {
  if (number < kFirstNumber || number > kLastNumber) {
    RaiseError(ErrorCode::kBadFileNumber, "bad file number " + std::to_string(number));
  }
  auto& slot = table_[static_cast<size_t>(number)];
  if (slot) {
    RaiseError(ErrorCode::kFileAlreadyOpen,
               "file number " + std::to_string(number) + " is already open");
  }
  std::string dos_name(name);
  const pc::ResolvedName resolved = Resolve(name);
  pc::Disk& disk = machine_.disk();
  switch (mode) {
    case FileMode::kInput:
      if (!resolved.exists)
        RaiseError(ErrorCode::kFileNotFound, QuoteName(dos_name) + ": file not found");
      slot = std::make_unique<NumberedFile>(std::in_place_type<InputFile>, disk, dos_name,
                                            resolved.path);
      break;
    case FileMode::kOutput:
      // Only a name that would create a new file is held to the rules for new names; an existing
      // file can be opened for output whatever it is called.
      if (!resolved.exists) CheckNewFileName(dos_name);
      slot = std::make_unique<NumberedFile>(std::in_place_type<OutputFile>, machine_, dos_name,
                                            resolved.path);
      break;
    case FileMode::kRecord:
      // A missing file is passed on through the exists flag instead of being refused as for input.
      slot = std::make_unique<NumberedFile>(std::in_place_type<RecordFile>, disk, dos_name,
                                            resolved.path, resolved.exists, record_length);
      break;
  }
}

// Numbers out of range or not open are skipped without an error. A number given twice is closed
// once, because its slot is already empty the second time: {3, 3, 0} closes file 3 and nothing
// else.
void Files::Close(std::span<const int> numbers) {
  std::vector<std::unique_ptr<NumberedFile>> closing;
  std::vector<OutputFile*> outputs;
  for (const int number : numbers) {
    if (number < kFirstNumber || number > kLastNumber) continue;
    auto& slot = table_[static_cast<size_t>(number)];
    if (!slot) continue;
    if (auto* out = std::get_if<OutputFile>(slot.get())) outputs.push_back(out);
    // Moving the pointer leaves the file object where it is, so the address in outputs stays
    // valid. It also frees the number before the commit, so the slot is empty even if Commit
    // raises.
    closing.push_back(std::move(slot));
  }
  // The files are still owned by closing at this point; they are destroyed on leaving the
  // function, after the commit has finished or raised.
  OutputFile::Commit(machine_, outputs);
}

// Gathers the numbers first and makes a single Close call, since closing one by one would commit
// each output file separately. An error from the commit reaches Finish, which turns a regular end
// into status 1.
void Files::CloseAll() {
  std::vector<int> open;
  for (int n = kFirstNumber; n <= kLastNumber; ++n) {
    if (table_[static_cast<size_t>(n)]) open.push_back(n);
  }
  Close(open);
}

// Destroys the files without calling Commit. Slots already empty are unaffected, so it can follow
// a failed CloseAll and run again from the destructor.
void Files::DiscardAll() {
  for (auto& slot : table_) slot.reset();
}

void OpenFile(std::string_view name, int number, FileMode mode, int record_length) {
  Table().Open(name, number, mode, record_length);
}

void RecoverOutput(std::string_view name) {
  // Calls the machine directly because the local Resolve would raise on a bad name.
  const pc::ResolvedName resolved = Machine().Resolve(name);
  // A name that leads nowhere is the open's to report.
  if (resolved.error != pc::NameError::kNone) return;
  OutputFile::Recover(Machine(), std::string(name), resolved.path);
}

// Gives the lowest free number, or 0 when all 255 are taken. Nothing is reserved, so two calls
// without an open between them return the same number.
int FreeFile() {
  for (int number = 1; number <= 255; ++number) {
    if (!Table().IsOpen(number)) return number;
  }
  return 0;
}

void CloseFile(int number) { Table().Close(std::span(&number, 1)); }

void CloseFiles(std::initializer_list<int> numbers) {
  Table().Close(std::span(numbers.begin(), numbers.size()));
}

void WriteLine(int number, std::string_view text) {
  OutputFile& f = Table().As<OutputFile>(number, "WriteLine");
  f.Write(text);
  f.Write("\r\n");
}

void FlushFile(int number) { Table().As<OutputFile>(number, "FlushFile").Flush(); }

// Output and record files report true whenever they are open; only an input file asks its reader.
// A number that is not open still raises.
bool EndOfFile(int number) {
  NumberedFile& f = Table().Get(number, "EndOfFile");
  if (auto* input = std::get_if<InputFile>(&f)) return input->reader().AtEnd();
  return true;
}

std::string ReadLine(int number) {
  return Table().As<InputFile>(number, "ReadLine").reader().ReadLine();
}

void ReadItem(int number, std::string& item) {
  item = Table().As<InputFile>(number, "ReadItem").reader().ReadItem();
}

// The item is read as text first and then converted, so text that does not begin with a number
// gives 0 instead of an error, and "12abc" gives 12.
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
  Table().As<RecordFile>(number, "ReadRecord").Read(record, bytes);
}

// The result carries the limits of RecordFile::View: it may be shorter than requested, and a later
// read from the same file can overwrite it.
std::string_view ReadRecords(int number, int64_t record, int64_t count) {
  return Table().As<RecordFile>(number, "ReadRecords").View(record, count);
}

int64_t FileLength(int number) {
  return std::visit([](const auto& f) { return f.length(); }, Table().Get(number, "FileLength"));
}

void CheckNewFileName(std::string_view name) {
  if (std::string refusal = NewFileNameRefusal(name); !refusal.empty()) {
    RaiseError(ErrorCode::kBadFileName, refusal);
  }
}

// An empty result means the name is accepted. This form lets a caller test a name without an
// exception; CheckNewFileName raises the same text.
std::string NewFileNameRefusal(std::string_view name) {
  const std::string reason = pc::RefusedName(name);
  return reason.empty() ? std::string() : QuoteName(name) + ": bad file name: " + reason;
}

// Existing files are compared by identity, so two hard links to one file count as the same. Names
// that do not resolve, or of which only one exists, count as different.
bool NamesSameFile(std::string_view a, std::string_view b) {
  pc::Machine& machine = Machine();
  pc::Disk& disk = machine.disk();
  const pc::ResolvedName first = machine.Resolve(a);
  const pc::ResolvedName second = machine.Resolve(b);
  if (first.error != pc::NameError::kNone || second.error != pc::NameError::kNone ||
      first.exists != second.exists) {
    return false;
  }
  const auto same_entry = [&](const std::string& x, const std::string& y) {
    // Device and inode together identify an entry. A failed stat gives false, and character
    // devices and FIFOs never match, not even with themselves.
    struct stat sx {};
    struct stat sy {};
    return disk.Stat(x, sx).ok() && disk.Stat(y, sy).ok() && sx.st_dev == sy.st_dev &&
           sx.st_ino == sy.st_ino && !S_ISCHR(sx.st_mode) && !S_ISFIFO(sx.st_mode);
  };
  if (first.exists) return same_entry(first.path, second.path);
  // Two new names: one directory, and names equal without regard to case.
  const auto split = [](const std::string& path) {
    // "/new.txt" splits into "/" and "new.txt", and a path without a slash gets "." as its
    // directory, so there is always a directory to stat.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::pair<std::string, std::string>{".", path};
    return std::pair{slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
  };
  const auto [first_dir, first_name] = split(first.path);
  const auto [second_dir, second_name] = split(second.path);
  // The files do not exist yet, so only their directories can be compared by identity. The cheap
  // name tests come first and spare the two stat calls when the names differ.
  return first_name.size() == second_name.size() &&
         strcasecmp(first_name.c_str(), second_name.c_str()) == 0 &&
         same_entry(first_dir, second_dir);
}

}  // namespace tarnvex::runtime
