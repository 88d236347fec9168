// Short names: which host names DOS can show as they are, and the ~N aliases of the rest,
// given once and kept.
#include <dirent.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>

#include <tarnvex/pc/dos_alias.h>

#include "dos/dos_charset.h"

namespace tarnvex::pc {

namespace {

char Upper(char c) { return DosUpper(c); }

// Letters, digits, the punctuation DOS accepts in a name, and the code page's own letters
// and signs from 80h (but the no-break space FFh, which shows as a blank).
constexpr bool IsNameCharacter(unsigned char u) {
  if (u >= 0x80) return u != 0xFF;
  if (u <= 0x20 || u == 0x7F) return false;
  const auto c = static_cast<char>(u);
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// The same as a table: every name of a listing is checked, a character at a time.
constexpr std::array<bool, 256> kNameCharacters = [] {
  std::array<bool, 256> table{};
  for (size_t u = 0; u < table.size(); ++u)
    table[u] = IsNameCharacter(static_cast<unsigned char>(u));
  return table;
}();

bool NameCharacter(char c) { return kNameCharacters[static_cast<unsigned char>(c)]; }

// Whether a host name has more characters than a short name holds: each character of a
// DOS name is one UTF-8 character of the host name, so the count tells without translating.
bool TooLongForShortName(std::string_view host_name) {
  size_t characters = 0;
  for (char c : host_name) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters > 12) return true;
  }
  return false;
}

bool ValidField(std::string_view field, size_t max) {
  return !field.empty() && field.size() <= max &&
         std::all_of(field.begin(), field.end(), [](char c) { return NameCharacter(c); });
}

// A character of an alias: the upper-cased character, or "_" for one DOS refuses.
char AliasCharacter(char c) { return NameCharacter(c) ? Upper(c) : '_'; }

// The parts an alias is built from: the name without leading dots and spaces, its other
// spaces dropped, the extension taken after its last dot (three characters at most) and the
// dots before it dropped.
struct AliasParts {
  std::string stem;
  std::string extension;
};

AliasParts SplitForAlias(std::string_view name) {
  const size_t start = name.find_first_not_of(". ");
  name = start == std::string_view::npos ? std::string_view() : name.substr(start);
  const size_t dot = name.rfind('.');
  AliasParts parts;
  for (char c : name.substr(0, dot)) {
    if (c != ' ' && c != '.') parts.stem += AliasCharacter(c);
  }
  if (dot != std::string_view::npos) {
    for (char c : name.substr(dot + 1)) {
      if (c != ' ' && parts.extension.size() < 3) parts.extension += AliasCharacter(c);
    }
  }
  if (parts.stem.empty()) parts.stem.push_back('_');
  return parts;
}

// FNV-1a over the name and the probe, for hashed aliases.
uint64_t NameHash(std::string_view name, unsigned probe) {
  uint64_t hash = 0xCBF29CE484222325u;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
  for (int i = 0; i < 4; ++i) hash = (hash ^ ((probe >> (8 * i)) & 0xFF)) * 0x100000001B3u;
  return hash ^ hash >> 29;
}

constexpr std::string_view kBase36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint64_t kDecimalNumbers = 10'000'000;

std::string Assemble(const AliasParts& parts, std::string_view tail) {
  const size_t keep = 8 - 1 - std::min<size_t>(tail.size(), 7);
  std::string alias = parts.stem.substr(0, keep);
  alias += '~';
  alias += tail;
  if (!parts.extension.empty()) {
    alias += '.';
    alias += parts.extension;
  }
  return alias;
}

std::string Hex(uint64_t value) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  return std::string(digits, end);
}

// The directory's counter: the number the next alias given in it takes.
std::optional<uint64_t> ReadCounter(Disk& disk, const std::string& path) {
  std::string value;
  const DiskResult got = disk.GetAttribute(path, kDosNameAttribute, value);
  if (!got.ok()) return got.error == ENODATA ? std::optional<uint64_t>(1) : std::nullopt;
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || number == 0) return 1;
  return number;
}

// Writes a user attribute on an entry, lending a read-only file its owner's write
// permission for the write, as user attributes of a file need it.
bool WriteRecord(Disk& disk, const std::string& path, const std::string& value) {
  DiskResult result = disk.SetAttribute(path, kDosNameAttribute, value, 0);
  if (result.ok()) return true;
  if (result.error != EACCES) return false;
  struct stat st {};
  if (!disk.LinkStat(path, st).ok() || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) != 0) {
    return false;
  }
  if (!disk.ChangeMode(path, (st.st_mode & 07777) | S_IWUSR).ok()) return false;
  result = disk.SetAttribute(path, kDosNameAttribute, value, 0);
  disk.ChangeMode(path, st.st_mode & 07777);
  return result.ok();
}

// Closes a directory descriptor, and with it its lock, on every path.
class DirectoryLock {
 public:
  DirectoryLock(Disk& disk, const std::string& path) : disk_(disk) {
    const DiskResult opened = disk.Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!opened.ok()) return;
    fd_ = static_cast<int>(opened.value);
    locked_ = disk.Lock(fd_, LOCK_EX).ok();
  }
  ~DirectoryLock() {
    if (fd_ >= 0) disk_.Close(fd_);
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  bool locked() const { return locked_; }

 private:
  Disk& disk_;
  int fd_ = -1;
  bool locked_ = false;
};

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The short name of a host name of printable ASCII that is a DOS name as it stands, in
// capitals, found in one pass; nullopt for any other name (which may still be one: see
// ShortNames).
std::optional<std::string> AsciiShortName(std::string_view host_name) {
  if (host_name.empty() || host_name.size() > 12) return std::nullopt;
  char upper[12];
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < host_name.size(); ++i) {
    const char c = host_name[i];
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (c == '.') {
      if (dot != std::string_view::npos) return std::nullopt;
      dot = i;
    } else if (!NameCharacter(c)) {
      return std::nullopt;
    }
    upper[i] = AsciiUpper(c);
  }
  const size_t stem = dot == std::string_view::npos ? host_name.size() : dot;
  if (stem == 0 || stem > 8) return std::nullopt;
  if (dot != std::string_view::npos &&
      (host_name.size() - dot - 1 == 0 || host_name.size() - dot - 1 > 3)) {
    return std::nullopt;
  }
  return std::string(upper, host_name.size());
}

// A short name as the two numbers of its padded form: the name's eight places, then the
// extension's three. Short names and padded forms are one to one, since a blank is never
// part of a name.
struct NameKey {
  uint64_t name = 0;
  uint64_t extension = 0;
  friend bool operator==(const NameKey&, const NameKey&) = default;
};

NameKey KeyOf(std::string_view short_name) {
  const size_t dot = std::min(short_name.find('.'), short_name.size());
  NameKey key;
  for (size_t i = 0; i < 8; ++i) {
    key.name = key.name << 8 | static_cast<unsigned char>(i < dot ? short_name[i] : ' ');
  }
  for (size_t i = dot + 1; i < dot + 4; ++i) {
    key.extension = key.extension << 8 |
                    static_cast<unsigned char>(i < short_name.size() ? short_name[i] : ' ');
  }
  return key;
}

}  // namespace

// The short names taken in one listing, in a table of open addressing sized for the
// listing: every entry of a listing is looked up here once or more, so a node or a string
// for each would cost more than the lookups. No padded name starts with a byte below a
// blank, which leaves those two for the empty and the freed places.
class AliasKeeper::TakenNames {
 public:
  explicit TakenNames(size_t expected) {
    size_t size = 16;
    while (size < expected * 2) size *= 2;
    places_.assign(size, NameKey{kEmpty, 0});
  }

  // Takes `short_name`: false when it was taken already.
  bool Insert(std::string_view short_name) {
    const NameKey key = KeyOf(short_name);
    size_t freed = places_.size();
    size_t at = Home(key);
    for (;; at = (at + 1) & (places_.size() - 1)) {
      const NameKey& place = places_[at];
      if (place == key) return false;
      if (place.name == kEmpty) break;
      if (place.name == kFreed && freed == places_.size()) freed = at;
    }
    places_[freed != places_.size() ? freed : at] = key;
    if (freed == places_.size() && ++used_ * 2 > places_.size()) Grow();
    return true;
  }

  void Erase(std::string_view short_name) {
    const NameKey key = KeyOf(short_name);
    for (size_t at = Home(key); places_[at].name != kEmpty; at = (at + 1) & (places_.size() - 1)) {
      if (places_[at] == key) {
        places_[at] = NameKey{kFreed, 0};
        return;
      }
    }
  }

 private:
  static constexpr uint64_t kEmpty = 0;
  static constexpr uint64_t kFreed = 1;

  size_t Home(const NameKey& key) const {
    const uint64_t mixed = (key.name * 0x9E3779B97F4A7C15u) ^ (key.extension * 0xC2B2AE3D27D4EB4Fu);
    return static_cast<size_t>(mixed >> 32 ^ mixed) & (places_.size() - 1);
  }

  void Grow() {
    std::vector<NameKey> old(places_.size() * 2, NameKey{kEmpty, 0});
    old.swap(places_);
    used_ = 0;
    for (const NameKey& key : old) {
      if (key.name == kEmpty || key.name == kFreed) continue;
      size_t at = Home(key);
      while (places_[at].name != kEmpty) at = (at + 1) & (places_.size() - 1);
      places_[at] = key;
      ++used_;
    }
  }

  std::vector<NameKey> places_;
  size_t used_ = 0;
};

bool IsShortName(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return ValidField(name, 8);
  return ValidField(name.substr(0, dot), 8) && ValidField(name.substr(dot + 1), 3);
}

std::string NumberedAlias(std::string_view host_name, uint64_t number) {
  std::string tail;
  if (number < kDecimalNumbers) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    tail.assign(digits, end);
  } else {
    // A letter and six base-36 digits: 26 * 36^6 more aliases, none of them decimal.
    uint64_t rest = number - kDecimalNumbers;
    std::string digits;
    for (int i = 0; i < 6; ++i, rest /= 36) digits.insert(digits.begin(), kBase36[rest % 36]);
    tail = kBase36[10 + rest % 26] + digits;
  }
  return Assemble(SplitForAlias(HostToDosOrUnderscores(host_name)), tail);
}

std::string HashedAlias(std::string_view host_name, unsigned probe) {
  uint64_t hash = NameHash(host_name, probe);
  std::string tail(1, kBase36[10 + hash % 26]);
  hash /= 26;
  for (int i = 0; i < 3; ++i, hash /= 36) tail += kBase36[hash % 36];
  AliasParts parts = SplitForAlias(HostToDosOrUnderscores(host_name));
  parts.stem = parts.stem.substr(0, 3);
  return Assemble(parts, tail);
}

std::string AliasRecord(std::string_view alias, ino_t directory, std::string_view host_name) {
  std::string value(alias);
  value += '\0';
  value += Hex(directory);
  value += '\0';
  value += host_name;
  return value;
}

std::optional<ParsedAliasRecord> ParseAliasRecord(std::string_view value) {
  const size_t first = value.find('\0');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = value.find('\0', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  ParsedAliasRecord record;
  record.alias = std::string(value.substr(0, first));
  uint64_t directory = 0;
  const auto [end, error] =
      std::from_chars(value.data() + first + 1, value.data() + second, directory, 16);
  if (error != std::errc() || end != value.data() + second || !IsShortName(record.alias) ||
      record.alias.find('~') == std::string::npos) {
    return std::nullopt;
  }
  record.directory = static_cast<ino_t>(directory);
  record.host_name = std::string(value.substr(second + 1));
  return record;
}

AliasKeeper& AliasKeeper::OfProcess() {
  static AliasKeeper keeper;
  return keeper;
}

std::string AliasKeeper::Hashed(const std::string& host_name, TakenNames& taken,
                                const Directory& memory) const {
  for (unsigned probe = 0;; ++probe) {
    std::string alias = HashedAlias(host_name, probe);
    if (!memory.used.contains(alias) && taken.Insert(alias)) return alias;
  }
}

std::vector<std::string> AliasKeeper::ShortNames(Disk& disk, const std::string& path,
                                                 const struct stat& dir,
                                                 std::span<const DiskEntry> entries) {
  Directory& memory = directories_[{dir.st_dev, dir.st_ino}];
  std::vector<std::string> names(entries.size());
  TakenNames taken(entries.size());
  // First every entry that can keep its own name, the first in byte order of a case group.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (TooLongForShortName(entries[i].name)) continue;
    std::optional<std::string> upper = AsciiShortName(entries[i].name);
    if (!upper) {
      const auto dos = HostToDos(entries[i].name);
      if (!dos || !IsShortName(*dos)) continue;
      upper = DosUpper(*dos);
    }
    if (taken.Insert(*upper)) names[i] = std::move(*upper);
  }
  // Then the aliases already given: remembered from earlier listings, or recorded on the
  // entry by any process.
  // Whether a host name is among the entries, which are sorted by name.
  const auto present = [&](const std::string& name) {
    const auto at = std::lower_bound(
        entries.begin(), entries.end(), name,
        [](const DiskEntry& entry, const std::string& wanted) { return entry.name < wanted; });
    return at != entries.end() && at->name == name;
  };
  std::vector<Pending> pending;
  // The entries whose alias is to be remembered from here on, in the entries' order.
  std::vector<size_t> learnt;
  // The remembered aliases and the entries are both in byte order of host names: one pass
  // over the two finds each entry's.
  auto known = memory.given.cbegin();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!names[i].empty()) continue;
    const std::string& host_name = entries[i].name;
    while (known != memory.given.cend() && known->host_name < host_name) ++known;
    if (known != memory.given.cend() && known->host_name == host_name && entries[i].inode != 0 &&
        known->inode == entries[i].inode && taken.Insert(known->alias)) {
      names[i] = known->alias;
      continue;
    }
    bool can_record = entries[i].type != DT_LNK;
    if (can_record) {
      std::string value;
      if (disk.GetAttribute(Join(path, host_name), kDosNameAttribute, value).ok()) {
        if (const auto record = ParseAliasRecord(value);
            record && record->directory == dir.st_ino) {
          if (record->host_name == host_name) {
            if (taken.Insert(record->alias)) {
              names[i] = record->alias;
              memory.used.insert(record->alias);
              learnt.push_back(i);
              continue;
            }
          } else if (present(record->host_name)) {
            can_record = false;  // a hard link beside the name the record was written for
          }
        }
      }
    }
    pending.push_back({i, can_record});
  }
  if (!pending.empty()) {
    Assign(disk, path, dir, entries, pending, names, taken, memory);
    for (const Pending& p : pending) {
      memory.used.insert(names[p.index]);
      learnt.push_back(p.index);
    }
    std::sort(learnt.begin(), learnt.end());
  }
  if (!learnt.empty()) {
    // Merged into the remembered aliases, which stay in byte order; an entry's new alias
    // replaces what was remembered under its name.
    std::vector<Given> merged;
    merged.reserve(memory.given.size() + learnt.size());
    auto old = std::make_move_iterator(memory.given.begin());
    const auto old_end = std::make_move_iterator(memory.given.end());
    for (const size_t i : learnt) {
      const std::string& host_name = entries[i].name;
      while (old != old_end && old->host_name < host_name) merged.push_back(*old++);
      if (old != old_end && old->host_name == host_name) ++old;
      merged.push_back(Given{host_name, names[i], entries[i].inode});
    }
    while (old != old_end) merged.push_back(*old++);
    memory.given = std::move(merged);
  }
  return names;
}

void AliasKeeper::Assign(Disk& disk, const std::string& path, const struct stat& dir,
                         std::span<const DiskEntry> entries, std::vector<Pending>& pending,
                         std::vector<std::string>& names, TakenNames& taken,
                         const Directory& memory) {
  const DirectoryLock lock(disk, path.empty() ? "." : path);
  // Records are written only on what this user owns: listing a directory never changes
  // the entries of others, even for the superuser.
  const uid_t user = geteuid();
  std::optional<uint64_t> counter;
  if (lock.locked() && dir.st_uid == user) counter = ReadCounter(disk, path.empty() ? "." : path);
  // Under the lock another process may have given some of these entries their aliases.
  std::vector<Pending> to_number;
  for (Pending& p : pending) {
    const std::string& host_name = entries[p.index].name;
    if (p.can_record) {
      struct stat st {};
      p.can_record = disk.LinkStat(Join(path, host_name), st).ok() && st.st_uid == user;
    }
    // An entry this process has shown before keeps what it was shown as, even when its
    // record is gone (the file was replaced under the same name).
    const auto known = std::lower_bound(
        memory.given.begin(), memory.given.end(), host_name,
        [](const Given& given, const std::string& wanted) { return given.host_name < wanted; });
    if (known != memory.given.end() && known->host_name == host_name &&
        taken.Insert(known->alias)) {
      names[p.index] = known->alias;
      if (p.can_record) {
        WriteRecord(disk, Join(path, host_name), AliasRecord(known->alias, dir.st_ino, host_name));
      }
      continue;
    }
    if (p.can_record && counter) {
      std::string value;
      if (disk.GetAttribute(Join(path, host_name), kDosNameAttribute, value).ok()) {
        if (const auto record = ParseAliasRecord(value);
            record && record->directory == dir.st_ino && record->host_name == host_name &&
            taken.Insert(record->alias)) {
          names[p.index] = record->alias;
          continue;
        }
      }
      to_number.push_back(p);
    } else {
      names[p.index] = Hashed(host_name, taken, memory);
    }
  }
  if (!to_number.empty()) {
    // The numbers are taken from the counter before any is written on an entry, so a run
    // that stops half way leaves numbers unused, never given twice.
    uint64_t next = *counter;
    std::vector<std::string> aliases;
    aliases.reserve(to_number.size());
    for (const Pending& p : to_number) {
      std::string alias;
      do {
        alias = NumberedAlias(entries[p.index].name, next++);
      } while (memory.used.contains(alias) || !taken.Insert(alias));
      aliases.push_back(std::move(alias));
    }
    const std::string counter_path = path.empty() ? "." : path;
    const bool reserved =
        disk.SetAttribute(counter_path, kDosNameAttribute, std::to_string(next), 0).ok();
    for (size_t k = 0; k < to_number.size(); ++k) {
      const std::string& host_name = entries[to_number[k].index].name;
      if (reserved && WriteRecord(disk, Join(path, host_name),
                                  AliasRecord(aliases[k], dir.st_ino, host_name))) {
        names[to_number[k].index] = std::move(aliases[k]);
      } else {
        taken.Erase(aliases[k]);
        names[to_number[k].index] = Hashed(host_name, taken, memory);
      }
    }
  }
}

FcbName ToFcbName(std::string_view short_name) {
  FcbName fcb;
  fcb.fill(' ');
  if (short_name == "." || short_name == "..") {
    std::copy(short_name.begin(), short_name.end(), fcb.begin());
    return fcb;
  }
  const size_t dot = short_name.find('.');
  const auto stem = short_name.substr(0, std::min<size_t>(dot, 8));
  std::transform(stem.begin(), stem.end(), fcb.begin(), Upper);
  if (dot != std::string_view::npos) {
    const auto extension = short_name.substr(dot + 1, 3);
    std::transform(extension.begin(), extension.end(), fcb.begin() + 8, Upper);
  }
  return fcb;
}

std::optional<FcbName> SearchTemplate(std::string_view pattern) {
  if (pattern == "." || pattern == "..") return ToFcbName(pattern);
  FcbName fcb;
  fcb.fill(' ');
  const size_t dot = pattern.find('.');
  if (dot != std::string_view::npos && pattern.find('.', dot + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  // One field: its characters up to its width, "*" filling the rest with "?".
  const auto fill = [&](std::string_view field, size_t from, size_t width) {
    size_t at = 0;
    for (char c : field) {
      if (c == '*') {
        std::fill(fcb.begin() + static_cast<long>(from + at),
                  fcb.begin() + static_cast<long>(from + width), '?');
        return true;
      }
      if (c != '?' && !NameCharacter(c)) return false;
      if (at < width) fcb[from + at++] = Upper(c);
    }
    return true;
  };
  if (!fill(pattern.substr(0, dot), 0, 8)) return std::nullopt;
  if (dot != std::string_view::npos && !fill(pattern.substr(dot + 1), 8, 3)) return std::nullopt;
  return fcb;
}

bool FcbBefore(const FcbName& a, const FcbName& b) {
  return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

bool TemplateMatches(const FcbName& pattern, const FcbName& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

}  // namespace tarnvex::pc
