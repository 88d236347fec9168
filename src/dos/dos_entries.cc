// Listings, attributes and time stamps of directory entries as DOS shows them.
#include <pthread.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <span>

#include <tarnvex/pc/dos_entries.h>

#include "dos/dos_charset.h"
#include "pc/signals_held.h"

namespace tarnvex::pc {

namespace {

constexpr uint8_t kSettable = attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive;

bool Unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A directory's time stamps move in steps as coarse as the kernel's clock tick, so a listing
// made within a second of the directory's last change may have missed a change made in the
// same step. Only a listing made well after the change shows every change before it.
bool SettledBefore(const timespec& modified, const timespec& made) {
  return modified.tv_sec + 1 < made.tv_sec;
}

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

std::string RecordText(uint8_t bits) {
  char digits[4];
  const auto end = std::to_chars(digits, digits + sizeof digits, bits, 16).ptr;
  return "0x" + std::string(digits, end);
}

}  // namespace

DosStamp PackStamp(const std::tm& local) {
  constexpr int kFirstYear = 80;  // years since 1900
  constexpr int kLastYear = 207;
  if (local.tm_year < kFirstYear) return DosStamp{};
  if (local.tm_year > kLastYear) {
    return DosStamp{static_cast<uint16_t>(127 << 9 | 12 << 5 | 31),
                    static_cast<uint16_t>(23 << 11 | 59 << 5 | 29)};
  }
  const int second = std::min(local.tm_sec, 59);  // a leap second is shown as the one before
  return DosStamp{static_cast<uint16_t>((local.tm_year - kFirstYear) << 9 |
                                        (local.tm_mon + 1) << 5 | local.tm_mday),
                  static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | second / 2)};
}

namespace {

// The calendar day, month and year of a count of days since 1 January 1970 (the proleptic
// Gregorian calendar, in 400-year eras).
void CivilFromDays(int64_t days, std::tm& out) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t of_era = days - era * 146097;
  const int64_t year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const int64_t day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  out.tm_year = static_cast<int>(year - 1900);
  out.tm_mon = static_cast<int>(month - 1);
  out.tm_mday = static_cast<int>(day);
}

// The fields of a local time that a stamp keeps, worked out from the zone's offset.
std::tm ShiftedTime(time_t seconds, long offset) {
  const int64_t local = int64_t{seconds} + offset;
  const int64_t days = (local >= 0 ? local : local - 86399) / 86400;
  const int64_t second_of_day = local - days * 86400;
  std::tm out{};
  CivilFromDays(days, out);
  out.tm_hour = static_cast<int>(second_of_day / 3600);
  out.tm_min = static_cast<int>(second_of_day / 60 % 60);
  out.tm_sec = static_cast<int>(second_of_day % 60);
  return out;
}

bool SameFields(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
         a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

}  // namespace

DosStamp StampOf(time_t seconds) {
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) {
    // Only a time far outside any calendar fails; it lies before or after DOS's range.
    local = std::tm{};
    local.tm_year = seconds < 0 ? 0 : 1000;
  }
  return PackStamp(local);
}

DosStamp LocalStamps::Of(time_t seconds) {
  // Entries made together share their second.
  if (last_known_ && seconds == last_seconds_) return last_stamp_;
  last_stamp_ = Work(seconds);
  last_seconds_ = seconds;
  last_known_ = true;
  return last_stamp_;
}

DosStamp LocalStamps::Work(time_t seconds) {
  // Far from the present the hour numbers below could overflow; such times are rare.
  constexpr int64_t kNear = int64_t{1} << 40;
  if (seconds < -kNear || seconds > kNear) return StampOf(seconds);
  const int64_t hour = (seconds >= 0 ? seconds : seconds - 3599) / 3600;
  Hour& slot = hours_[static_cast<uint64_t>(hour) % hours_.size()];
  if (!slot.known || slot.hour != hour) {
    slot = Hour{hour, true, false, 0};
    const auto first = static_cast<time_t>(hour * 3600);
    const time_t last = first + 3599;
    std::tm at_first{};
    std::tm at_last{};
    if (localtime_r(&first, &at_first) != nullptr && localtime_r(&last, &at_last) != nullptr &&
        at_first.tm_gmtoff == at_last.tm_gmtoff &&
        SameFields(at_first, ShiftedTime(first, at_first.tm_gmtoff)) &&
        SameFields(at_last, ShiftedTime(last, at_last.tm_gmtoff))) {
      slot.uniform = true;
      slot.offset = at_first.tm_gmtoff;
    }
  }
  if (!slot.uniform) return StampOf(seconds);
  // Entries of one day share its calendar date, worked out once.
  const int64_t local = int64_t{seconds} + slot.offset;
  const int64_t day = (local >= 0 ? local : local - 86399) / 86400;
  if (!date_known_ || day != day_) {
    day_ = day;
    date_known_ = true;
    CivilFromDays(day, date_);
  }
  std::tm fields = date_;
  const int64_t second_of_day = local - day * 86400;
  fields.tm_hour = static_cast<int>(second_of_day / 3600);
  fields.tm_min = static_cast<int>(second_of_day / 60 % 60);
  fields.tm_sec = static_cast<int>(second_of_day % 60);
  return PackStamp(fields);
}

void LocalStamps::Forget() {
  hours_ = {};
  date_known_ = false;
  last_known_ = false;
}

std::optional<uint8_t> ParseAttributeRecord(std::string_view value) {
  value = value.substr(0, value.find('\0'));
  if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) {
    return std::nullopt;
  }
  unsigned bits = 0;
  const auto [end, error] =
      std::from_chars(value.data() + 2, value.data() + value.size(), bits, 16);
  if (error != std::errc() || end == value.data() + 2) return std::nullopt;
  return static_cast<uint8_t>(bits & 0xFF);
}

std::optional<uint8_t> AttributeStore::Record(Disk& disk, const std::string& path,
                                              const struct stat& st) {
  const std::pair key{st.st_dev, st.st_ino};
  if (const auto seen = seen_.find(key);
      seen != seen_.end() && SameTime(seen->second.changed, st.st_ctim)) {
    return seen->second.record;
  }
  const timespec read = Now();
  std::string value;
  std::optional<uint8_t> record;
  const DiskResult got = disk.GetAttribute(path, kDosAttributeName, value);
  if (got.ok()) record = ParseAttributeRecord(value);
  // Change times move in clock ticks, so a record read within a second of the last change
  // may already be stale under the same change time: only a settled one is kept. A failure
  // other than "no such attribute" may pass (a permission, the disk), so it is not kept.
  if ((got.ok() || got.error == ENODATA) && SettledBefore(st.st_ctim, read)) {
    if (seen_.size() >= kSeenRecords) seen_.clear();
    seen_.insert_or_assign(key, Seen{st.st_ctim, record});
  }
  return record;
}

uint8_t AttributeStore::Read(Disk& disk, const std::string& path, const struct stat& st,
                             std::string_view name) {
  return Bits(st, Record(disk, path, st), name);
}

uint8_t AttributeStore::Read(Disk& disk, const std::string& directory, std::string_view name,
                             const struct stat& st, AttributeSlot& slot, int handle) {
  if (slot.known && slot.inode == st.st_ino && slot.device == st.st_dev &&
      SameTime(slot.changed, st.st_ctim)) {
    return Bits(st, slot.record, name);
  }
  // A record this store read by path is as good; otherwise the record is read afresh and
  // kept in the slot alone, which costs no lookup table.
  if (const auto seen = seen_.find({st.st_dev, st.st_ino});
      seen != seen_.end() && SameTime(seen->second.changed, st.st_ctim)) {
    slot = AttributeSlot{st.st_dev, st.st_ino, st.st_ctim, true, seen->second.record};
    return Bits(st, slot.record, name);
  }
  // The coarse clock is cheaper and never ahead of the fine one, so it can only make a record
  // seem too recent to keep.
  timespec read{};
  clock_gettime(CLOCK_REALTIME_COARSE, &read);
  std::string value;
  std::optional<uint8_t> record;
  // Made once: a search reads the record of every entry under this name.
  static const std::string kRecordName(kDosAttributeName);
  DiskResult got = DiskResult::Fail(ENOSYS);
  if (handle >= 0) {
    // Through the directory's descriptor the kernel looks up the name alone.
    path_.assign(name);
    got = disk.GetAttributeAt(handle, path_, kRecordName, value);
  }
  if (got.error == ENOSYS) {
    path_.assign(directory);
    if (path_ != "/") path_ += '/';
    path_ += name;
    got = disk.GetAttribute(path_, kRecordName, value);
  }
  if (got.ok()) record = ParseAttributeRecord(value);
  // Kept on the same terms as by Record.
  if ((got.ok() || got.error == ENODATA) && SettledBefore(st.st_ctim, read)) {
    slot = AttributeSlot{st.st_dev, st.st_ino, st.st_ctim, true, record};
  }
  return Bits(st, record, name);
}

uint8_t AttributeStore::Bits(const struct stat& st, std::optional<uint8_t> record,
                             std::string_view name) const {
  const bool directory = S_ISDIR(st.st_mode);
  if (!record && !kept_.empty()) {
    if (const auto kept = kept_.find({st.st_dev, st.st_ino}); kept != kept_.end()) {
      record = kept->second;
    }
  }
  uint8_t bits = 0;
  if (record) {
    // A file's read-only bit is its permission; a directory's lives only in the record,
    // since DOS lets programs create files in a read-only directory.
    bits = *record & (directory ? kSettable : kSettable & ~attr::kReadOnly);
  } else {
    bits = directory ? 0 : attr::kArchive;
    if (name.starts_with('.')) bits |= attr::kHidden;
  }
  if (directory) {
    bits |= attr::kDirectory;
  } else if ((st.st_mode & S_IWUSR) == 0) {
    bits |= attr::kReadOnly;
  }
  return bits;
}

int AttributeStore::Write(Disk& disk, const std::string& path, const struct stat& st,
                          uint8_t bits) {
  const bool directory = S_ISDIR(st.st_mode);
  bits &= kSettable;
  const uint8_t stored = directory ? bits | attr::kDirectory : bits;
  const bool read_only = !directory && (bits & attr::kReadOnly) != 0;
  const std::pair key{st.st_dev, st.st_ino};
  seen_.erase(key);
  int error = WriteRecord(disk, path, directory, read_only, RecordText(stored));
  if (error == 0) {
    kept_.erase(key);
  } else if (Unsupported(error)) {
    kept_[key] = stored;
  } else {
    return error;
  }
  if (!directory) error = ChangeWriteBits(disk, path, read_only);
  return error;
}

int AttributeStore::WriteRecord(Disk& disk, const std::string& path, bool directory, bool read_only,
                                const std::string& value) {
  std::string held;
  if (disk.GetAttribute(path, kDosAttributeName, held).ok() &&
      ParseAttributeRecord(held) == ParseAttributeRecord(value)) {
    return 0;  // nothing to write, and so no permission to lend
  }
  const DiskResult result = disk.SetAttribute(path, kDosAttributeName, value, 0);
  if (result.ok() || result.error != EACCES || directory) return result.error;
  // User attributes of a file need its write permission, which a read-only file lacks: lend
  // it for the write. Catchable signals wait until the permission is taken back, so an
  // interrupted run never leaves a read-only file writable.
  SignalsHeld held_signals;
  struct stat now {};
  if (const DiskResult s = disk.Stat(path, now); !s.ok()) return s.error;
  if ((now.st_mode & S_IWUSR) != 0) return EACCES;  // not the permission that refused it
  if (!disk.ChangeMode(path, (now.st_mode & 07777) | S_IWUSR).ok()) return EACCES;
  const DiskResult lent = disk.SetAttribute(path, kDosAttributeName, value, 0);
  // A file that is to become writable keeps the permission, unless the record failed.
  if (read_only || !lent.ok()) {
    if (const int error = TakeWriteBit(disk, path); error != 0) return error;
  }
  return lent.error;
}

int AttributeStore::ChangeWriteBits(Disk& disk, const std::string& path, bool read_only) {
  // From the mode as it is now, not as the caller's stat had it: a change another process
  // made to the other bits in the meantime stays.
  struct stat now {};
  if (const DiskResult s = disk.Stat(path, now); !s.ok()) return s.error;
  if (read_only == ((now.st_mode & S_IWUSR) == 0)) return 0;
  const mode_t mode = read_only ? now.st_mode & 07555 : (now.st_mode & 07777) | S_IWUSR;
  return disk.ChangeMode(path, mode).error;
}

int AttributeStore::TakeWriteBit(Disk& disk, const std::string& path) {
  struct stat now {};
  if (const DiskResult s = disk.Stat(path, now); !s.ok()) return s.error;
  return disk.ChangeMode(path, now.st_mode & 07777 & ~mode_t{S_IWUSR}).error;
}

void DirectoryListing::Index() const {
  if (indexed_) return;
  indexed_ = true;
  by_short_name_.reserve(short_names.size());
  by_upper_name_.reserve(host_names.size());
  for (size_t k = 0; k < short_names.size(); ++k) {
    by_short_name_.emplace(short_names[k], k);
    const auto dos = HostToDos(host_names[k]);
    if (!dos) continue;
    // Of a case group, the slot goes to the first name in byte order.
    const auto [at, added] = by_upper_name_.emplace(DosUpper(*dos), k);
    if (!added && host_names[k] < host_names[at->second]) at->second = k;
  }
}

std::optional<size_t> DirectoryListing::FindUpper(const std::string& upper) const {
  Index();
  const auto found = by_upper_name_.find(upper);
  if (found == by_upper_name_.end()) return std::nullopt;
  return found->second;
}

std::optional<size_t> DirectoryListing::Find(const std::string& short_name) const {
  Index();
  const auto found = by_short_name_.find(short_name);
  if (found == by_short_name_.end()) return std::nullopt;
  return found->second;
}

size_t DirectoryListing::After(const FcbName& name) const {
  return static_cast<size_t>(std::upper_bound(fcb_names.begin(), fcb_names.end(), name, FcbBefore) -
                             fcb_names.begin());
}

namespace {

// A name with its position, and eight of its bytes as a number.
struct Named {
  uint64_t key;
  std::string_view name;
  size_t index;
};

// The bytes of `name` from `depth` on, eight of them read as a big-endian number, NUL past
// its end (no host name holds a NUL): numbers in the order of the texts' bytes.
uint64_t Chunk(std::string_view name, size_t depth) {
  uint64_t key = 0;
  if (depth + 8 <= name.size()) {
    std::memcpy(&key, name.data() + depth, sizeof key);
    return std::endian::native == std::endian::little ? __builtin_bswap64(key) : key;
  }
  for (size_t b = 0; b < 8; ++b) {
    key = key << 8 | (depth + b < name.size() ? static_cast<unsigned char>(name[depth + b]) : 0u);
  }
  return key;
}

// Sorts names in byte order, eight bytes at a time from `depth` on: names mostly differ early,
// and names that share a long beginning are compared on the rest alone.
void SortNames(std::span<Named> names, size_t depth) {
  for (Named& named : names) named.key = Chunk(named.name, depth);
  std::sort(names.begin(), names.end(),
            [](const Named& a, const Named& b) { return a.key < b.key; });
  for (size_t first = 0; first < names.size();) {
    size_t end = first + 1;
    bool longer = names[first].name.size() > depth + 8;
    while (end < names.size() && names[end].key == names[first].key) {
      longer = longer || names[end].name.size() > depth + 8;
      ++end;
    }
    // Names equal in these bytes that all end within them are equal.
    if (end - first > 1 && longer) SortNames(names.subspan(first, end - first), depth + 8);
    first = end;
  }
}

}  // namespace

DirectoryListing MakeListing(Disk& disk, AliasKeeper& keeper, const std::string& path,
                             const struct stat& dir, std::vector<DiskEntry> entries) {
  // Sorted by name through views of the names and their positions, so the sort moves no
  // names.
  std::vector<Named> by_name(entries.size());
  for (size_t i = 0; i < by_name.size(); ++i) by_name[i] = Named{0, entries[i].name, i};
  SortNames(by_name, 0);
  std::vector<DiskEntry> sorted;
  sorted.reserve(entries.size());
  for (const Named& named : by_name) sorted.push_back(std::move(entries[named.index]));
  entries = std::move(sorted);
  entries.erase(
      std::unique(entries.begin(), entries.end(),
                  [](const DiskEntry& a, const DiskEntry& b) { return a.name == b.name; }),
      entries.end());
  std::vector<std::string> short_names = keeper.ShortNames(disk, path, dir, entries);
  std::vector<FcbName> fcb(short_names.size());
  // Sorted on the padded names read as two big-endian numbers, the same order as FcbBefore.
  struct Key {
    uint64_t high;
    uint64_t low;  // the last three bytes, then the entry's index
  };
  std::vector<Key> keys(short_names.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    fcb[i] = ToFcbName(short_names[i]);
    uint64_t high = 0;
    for (size_t b = 0; b < 8; ++b) high = high << 8 | static_cast<unsigned char>(fcb[i][b]);
    uint64_t low = 0;
    for (size_t b = 8; b < fcb[i].size(); ++b) {
      low = low << 8 | static_cast<unsigned char>(fcb[i][b]);
    }
    keys[i] = Key{high, low << 40 | i};
  }
  // Short names mostly differ in their first eight bytes: sorted on those, and only the runs
  // that share them on the rest.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.high < b.high; });
  for (size_t first = 0; first < keys.size();) {
    size_t end = first + 1;
    while (end < keys.size() && keys[end].high == keys[first].high) ++end;
    if (end - first > 1) {
      std::sort(keys.begin() + static_cast<ptrdiff_t>(first),
                keys.begin() + static_cast<ptrdiff_t>(end),
                [](const Key& a, const Key& b) { return a.low < b.low; });
    }
    first = end;
  }
  std::vector<size_t> order(keys.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = keys[k].low & ((uint64_t{1} << 40) - 1);
  DirectoryListing listing;
  listing.host_names.reserve(order.size());
  listing.short_names.reserve(order.size());
  listing.fcb_names.reserve(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    const size_t i = order[k];
    listing.host_names.push_back(std::move(entries[i].name));
    listing.short_names.push_back(std::move(short_names[i]));
    listing.fcb_names.push_back(fcb[i]);
  }
  listing.attributes.resize(order.size());
  return listing;
}

namespace {

// Gives the entries of listing `to` the attribute records `from` holds for the same entries,
// so a directory listed again after a change does not read every record again. Both are in
// the order of short names, which entries keep while they exist.
void CarryAttributes(const DirectoryListing& from, const DirectoryListing& to) {
  size_t k = 0;
  for (size_t i = 0; i < to.fcb_names.size(); ++i) {
    while (k < from.fcb_names.size() && FcbBefore(from.fcb_names[k], to.fcb_names[i])) ++k;
    if (k == from.fcb_names.size()) break;
    if (from.fcb_names[k] == to.fcb_names[i] && from.host_names[k] == to.host_names[i]) {
      to.attributes[i] = from.attributes[k];
    }
  }
}

}  // namespace

std::optional<uint32_t> DirectoryTable::Number(const std::string& real_path, bool root,
                                               const FcbName& pattern) {
  auto key = std::tuple{real_path, root, pattern};
  if (const auto found = numbers_.find(key); found != numbers_.end()) return found->second;
  if (searches_.size() >= kMaxDirectories) return std::nullopt;
  const auto number = static_cast<uint32_t>(searches_.size());
  searches_.push_back(Search{real_path, root, pattern});
  numbers_.emplace(std::move(key), number);
  return number;
}

const std::string* DirectoryTable::Path(uint32_t number) const {
  return number < searches_.size() ? &searches_[number].path : nullptr;
}

bool DirectoryTable::IsRoot(uint32_t number) const {
  return number < searches_.size() && searches_[number].root;
}

const FcbName* DirectoryTable::Pattern(uint32_t number) const {
  return number < searches_.size() ? &searches_[number].pattern : nullptr;
}

std::shared_ptr<const DirectoryListing> DirectoryTable::Listing(Disk& disk, uint32_t number,
                                                                bool fresh, int& error) {
  // The steps of a search ask for the listing they used last.
  if (!fresh && last_.valid && last_number_ == number && last_.at->second.listing) {
    last_.at->second.used = ++clock_;
    return last_.at->second.listing;
  }
  const std::string* path = Path(number);
  if (path == nullptr) {
    error = ENOENT;
    return nullptr;
  }
  auto listing = ListingOf(disk, *path, fresh, error);
  if (last_.valid) last_number_ = number;
  return listing;
}

std::shared_ptr<const DirectoryListing> DirectoryTable::ListingOf(Disk& disk,
                                                                  const std::string& real_path,
                                                                  bool fresh, int& error) {
  // The steps of a search ask for the same directory time after time.
  if (!fresh && last_.valid && last_.at->first == real_path && last_.at->second.listing) {
    last_.at->second.used = ++clock_;
    return last_.at->second.listing;
  }
  last_.at = cache_.try_emplace(real_path).first;
  last_.valid = true;
  last_number_ = kNoNumber;
  Cached& cached = last_.at->second;
  if (!fresh && cached.listing) {
    cached.used = ++clock_;
    return cached.listing;
  }
  struct stat st {};
  if (const DiskResult r = disk.Stat(real_path, st); !r.ok()) {
    cache_.erase(real_path);
    last_.valid = false;
    error = r.error;
    return nullptr;
  }
  if (cached.listing && cached.device == st.st_dev && cached.inode == st.st_ino &&
      SameTime(cached.modified, st.st_mtim) && SettledBefore(st.st_mtim, cached.made)) {
    cached.used = ++clock_;
    return cached.listing;
  }
  const timespec made = Now();
  std::vector<DiskEntry> entries;
  if (const DiskResult r = disk.List(real_path, entries); !r.ok()) {
    cache_.erase(real_path);
    last_.valid = false;
    error = r.error;
    return nullptr;
  }
  auto made_listing = std::make_shared<const DirectoryListing>(
      MakeListing(disk, AliasKeeper::OfProcess(), real_path, st, std::move(entries)));
  if (cached.listing) CarryAttributes(*cached.listing, *made_listing);
  cached =
      Cached{st.st_dev, st.st_ino, st.st_mtim, made, ++clock_, std::move(made_listing), nullptr};
  auto listing = cached.listing;
  if (cache_.size() > kCachedListings) {
    const auto oldest = std::min_element(
        cache_.begin(), cache_.end(),
        [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    cache_.erase(oldest);
    last_.valid = false;
  }
  return listing;
}

int DirectoryTable::Handle(Disk& disk, uint32_t number) {
  const std::string* path = Path(number);
  if (path == nullptr) return -1;
  const auto cached = last_.valid && (last_number_ == number || last_.at->first == *path)
                          ? last_.at
                          : cache_.find(*path);
  if (cached == cache_.end() || !cached->second.listing) return -1;
  if (!cached->second.handle) {
    const DiskResult opened = disk.Open(*path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (!opened.ok()) return -1;
    const int fd = static_cast<int>(opened.value);
    struct stat st {};
    if (!disk.FileStat(fd, st).ok() || st.st_dev != cached->second.device ||
        st.st_ino != cached->second.inode) {
      disk.Close(fd);
      return -1;
    }
    Disk* owner = &disk;
    cached->second.handle = std::shared_ptr<const int>(new int(fd), [owner](const int* held) {
      owner->Close(*held);
      delete held;
    });
  }
  return *cached->second.handle;
}

size_t DirectoryTable::After(const std::shared_ptr<const DirectoryListing>& listing,
                             const FcbName& last) {
  if (listing == returned_listing_ && returned_ < listing->fcb_names.size() &&
      listing->fcb_names[returned_] == last) {
    return returned_ + 1;
  }
  return listing->After(last);
}

void DirectoryTable::Returned(const std::shared_ptr<const DirectoryListing>& listing,
                              size_t position) {
  if (returned_listing_ != listing) returned_listing_ = listing;
  returned_ = position;
}

namespace {

// The entry a DOS name (upper-cased) stands for in one listing: the one shown under that
// name, else the first in byte order whose name is that without regard to case.
std::optional<size_t> FindIn(const DirectoryListing& listing, const std::string& upper) {
  if (const auto at = listing.Find(upper)) return at;
  return listing.FindUpper(upper);
}

}  // namespace

std::optional<std::string> DirectoryTable::Match(Disk& disk, const std::string& dir,
                                                 std::string_view name) {
  std::string real;
  if (!disk.RealPath(dir.empty() ? "." : dir, real).ok()) return std::nullopt;
  const std::string upper = DosUpper(name);
  int error = 0;
  // A listing kept from before is good for a name it holds once the entry is seen to be
  // there still: an entry keeps its short name for as long as it exists.
  if (const auto kept = ListingOf(disk, real, false, error)) {
    if (const auto at = FindIn(*kept, upper)) {
      struct stat st {};
      if (disk.LinkStat(real + (real == "/" ? "" : "/") + kept->host_names[*at], st).ok()) {
        return kept->host_names[*at];
      }
    }
  }
  const auto listing = ListingOf(disk, real, true, error);
  if (listing == nullptr) return std::nullopt;
  if (const auto at = FindIn(*listing, upper)) return listing->host_names[*at];
  return std::nullopt;
}

std::optional<std::string> DirectoryTable::ShortName(Disk& disk, const std::string& dir,
                                                     const std::string& host_name) {
  std::string real;
  if (!disk.RealPath(dir.empty() ? "." : dir, real).ok()) return std::nullopt;
  int error = 0;
  for (const bool fresh : {false, true}) {
    const auto listing = ListingOf(disk, real, fresh, error);
    if (listing == nullptr) return std::nullopt;
    const auto dos = HostToDos(host_name);
    const auto at = dos ? listing->FindUpper(DosUpper(*dos)) : std::nullopt;
    if (at && listing->host_names[*at] == host_name) return listing->short_names[*at];
    // The slot holds the first of a case group, and names DOS cannot spell have none.
    for (size_t i = 0; i < listing->host_names.size(); ++i) {
      if (listing->host_names[i] == host_name) return listing->short_names[i];
    }
  }
  return std::nullopt;
}

}  // namespace tarnvex::pc
