/// @file
/// Directory entries as DOS shows them: listings with short names, attributes, date and time.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tarnvex/export.h>
#include <tarnvex/pc/devices.h>
#include <tarnvex/pc/dos_alias.h>

namespace tarnvex::pc {

/// Attribute bits of a directory entry.
namespace attr {
inline constexpr uint8_t kReadOnly = 0x01;   ///< not to be written or deleted
inline constexpr uint8_t kHidden = 0x02;     ///< left out of ordinary searches
inline constexpr uint8_t kSystem = 0x04;     ///< left out of ordinary searches
inline constexpr uint8_t kVolume = 0x08;     ///< the volume label
inline constexpr uint8_t kDirectory = 0x10;  ///< a directory
inline constexpr uint8_t kArchive = 0x20;    ///< changed since it was last archived
}  // namespace attr

/// The extended attribute that keeps hidden, system and archive, in the form other tools
/// that serve DOS and Windows programs from Linux read and write.
inline constexpr const char* kDosAttributeName = "user.DOSATTRIB";

/// A DOS date word ((year - 1980) << 9 | month << 5 | day) and time word
/// (hour << 11 | minute << 5 | second / 2).
struct DosStamp {
  uint16_t date = 0x0021;  ///< 1 January 1980
  /// Midnight.
  uint16_t time = 0;
  friend bool operator==(const DosStamp&, const DosStamp&) = default;
};

/// The words of a broken-down time. A time before 1 January 1980 gives its first second,
/// one after 2107 the last DOS can hold (31 December 2107, 23:59:58).
TARNVEX_API DosStamp PackStamp(const std::tm& local);
/// The words of a host time, in local time.
TARNVEX_API DosStamp StampOf(time_t seconds);

/// The words of host times, as StampOf gives them, for the many entries of a listing: the zone
/// rules are asked once for each hour of the host's clock in which local time is UTC moved by
/// one offset at both ends (an hour with a change of offset or a leap second in it is asked
/// about each time). What it learnt stays until Forget, which a new search calls, so a zone
/// set by the program (TZ and tzset) counts from its next search.
class TARNVEX_API LocalStamps {
 public:
  /// The words of host time `seconds`, as StampOf gives them.
  DosStamp Of(time_t seconds);
  /// Forgets what the zone rules said, so a zone changed since counts from now on.
  void Forget();

 private:
  struct Hour {
    int64_t hour = 0;
    bool known = false;
    bool uniform = false;
    long offset = 0;
  };
  DosStamp Work(time_t seconds);
  std::array<Hour, 64> hours_{};
  // The local day last shown, and its date.
  bool date_known_ = false;
  int64_t day_ = 0;
  std::tm date_{};
  // The stamp given last.
  bool last_known_ = false;
  time_t last_seconds_ = 0;
  DosStamp last_stamp_;
};

/// The value of the attribute record: its leading hexadecimal number ("0x22"), which other
/// tools may follow with a NUL and more data; nullopt when it holds no such number.
TARNVEX_API std::optional<uint8_t> ParseAttributeRecord(std::string_view value);

/// What a listing knows of one entry's attribute record: the record as read, with the
/// entry's identity and change time then, so the steps of a search find it by position.
struct AttributeSlot {
  dev_t device = 0;               ///< The entry's device when its record was read.
  ino_t inode = 0;                ///< The entry's inode then.
  timespec changed{};             ///< The entry's change time then.
  bool known = false;             ///< Whether the record has been read.
  std::optional<uint8_t> record;  ///< The record's bits; nullopt for an entry without one.
};

/// Attribute bits of entries, from the host and the attribute record. Where the file system
/// keeps no extended attributes, the bits that were set live in this store for as long as
/// the machine runs.
class TARNVEX_API AttributeStore {
 public:
  /// The attributes of the entry at `path` (named `name` in its directory), whose stat is
  /// `st`. Directory from the host; read-only of a file from its owner's write permission;
  /// the rest from the record. An entry without a record is archive if it is a file, and
  /// hidden when its name begins with a dot.
  uint8_t Read(Disk& disk, const std::string& path, const struct stat& st, std::string_view name);
  /// The same for the entry `name` of the directory `directory` that a listing holds, its
  /// record kept in `slot` for as long as the entry's change time stays. `handle`, when not
  /// -1, is a descriptor of the directory (O_PATH will do) the record is read through.
  uint8_t Read(Disk& disk, const std::string& directory, std::string_view name,
               const struct stat& st, AttributeSlot& slot, int handle = -1);
  /// Sets read-only, hidden, system and archive to exactly `bits` (the directory bit is the
  /// host's). A file's read-only bit is its write permission: only the write bits change, from
  /// the mode the file has when they are changed. Returns 0 or the errno code; a read-only
  /// file whose permission, lent for writing the record, cannot be taken back is a failure.
  int Write(Disk& disk, const std::string& path, const struct stat& st, uint8_t bits);

 private:
  // The record written as `value`, the write permission of a read-only file lent for it.
  // `read_only`: the file is to stay read-only (or become so).
  static int WriteRecord(Disk& disk, const std::string& path, bool directory, bool read_only,
                         const std::string& value);
  static int ChangeWriteBits(Disk& disk, const std::string& path, bool read_only);
  static int TakeWriteBit(Disk& disk, const std::string& path);

  // The record of the file `st` describes, read again only when the file changed since.
  std::optional<uint8_t> Record(Disk& disk, const std::string& path, const struct stat& st);
  // The bits of an entry whose record is `record`.
  uint8_t Bits(const struct stat& st, std::optional<uint8_t> record, std::string_view name) const;

  // A record as last read, with the file's change time then. Setting an extended attribute
  // or the mode moves the change time, so an equal change time means the same record.
  struct Seen {
    timespec changed{};
    std::optional<uint8_t> record;
  };
  struct InodeHash {
    size_t operator()(const std::pair<dev_t, ino_t>& key) const noexcept {
      return std::hash<ino_t>{}(key.second) ^ std::hash<dev_t>{}(key.first) * 0x9E3779B97F4A7C15u;
    }
  };
  // Beyond this many records the ones seen are forgotten and read again as needed.
  static constexpr size_t kSeenRecords = size_t{1} << 18;

  std::map<std::pair<dev_t, ino_t>, uint8_t> kept_;
  std::unordered_map<std::pair<dev_t, ino_t>, Seen, InodeHash> seen_;
  std::string path_;  // the path of a listed entry, built only when its record is read
};

/// One directory as DOS lists it, in the order of its entries' padded short names, which
/// never change while the entries exist: a search resumes after the name it returned last,
/// whatever listing of the directory it finds then.
struct TARNVEX_API DirectoryListing {
  /// The entries' names on the host, in the listing's order.
  std::vector<std::string> host_names;
  /// Their short names as DOS shows them ("README.TXT", "LONGNA~1.TXT").
  std::vector<std::string> short_names;
  /// Their short names padded as in a directory entry, in ascending order.
  std::vector<FcbName> fcb_names;
  /// The attribute records of the entries, by position; filled as searches read them.
  mutable std::vector<AttributeSlot> attributes;

  /// The index of the entry whose short name is `short_name` (upper case), if any.
  std::optional<size_t> Find(const std::string& short_name) const;
  /// The index of the entry first in byte order whose host name, upper-cased in DOS's
  /// characters, is `upper`, if any.
  std::optional<size_t> FindUpper(const std::string& upper) const;
  /// The index of the first entry whose padded name comes after `name`.
  size_t After(const FcbName& name) const;

 private:
  // The indexes of names, made when a name is first looked up: a search needs none of them.
  void Index() const;
  mutable bool indexed_ = false;
  mutable std::unordered_map<std::string, size_t> by_short_name_;
  mutable std::unordered_map<std::string, size_t> by_upper_name_;
};

/// The listing of the directory at `path` (stat `dir`) from its `entries`, their short names
/// given and kept by `keeper`.
TARNVEX_API DirectoryListing MakeListing(Disk& disk, AliasKeeper& keeper, const std::string& path,
                                         const struct stat& dir, std::vector<DiskEntry> entries);

/// The directories and searches that programs have named, by number: the search state kept
/// in a program's transfer area names its directory and template by this number, so no
/// search holds anything here and a table entry is never freed. It also caches listings,
/// keyed on the directory's identity and modification time, so the steps of a search and
/// the names looked up in a directory do not list it again.
class TARNVEX_API DirectoryTable {
 public:
  /// The most numbers the table gives; the search state has room for no more.
  static constexpr uint32_t kMaxDirectories = 1u << 24;

  /// The number of a search of a host directory (an absolute path without links) with
  /// template `pattern`; with `root`, the directory is searched as a drive's root, without
  /// "." and "..". nullopt when full.
  std::optional<uint32_t> Number(const std::string& real_path, bool root,
                                 const FcbName& pattern = FcbName{});
  /// The directory a number stands for; nullptr for a number never given.
  const std::string* Path(uint32_t number) const;
  /// Whether search `number` is of a drive's root; false for a number never given.
  bool IsRoot(uint32_t number) const;
  /// The template of search `number`; nullptr for a number never given.
  const FcbName* Pattern(uint32_t number) const;

  /// The listing of directory `number`. `fresh` asks for one that shows every change made
  /// before the call (a new search); otherwise the listing last made is good enough (the next
  /// step of a search, which like DOS's may or may not see entries made meanwhile; entries
  /// removed meanwhile fail their stat and are skipped). Fills `error` with the errno code
  /// when the directory cannot be listed.
  std::shared_ptr<const DirectoryListing> Listing(Disk& disk, uint32_t number, bool fresh,
                                                  int& error);

  /// A descriptor of directory `number` as its listing was made, for looking up its entries
  /// without walking its path again; -1 when there is none. It stays open while the listing
  /// is kept, and is closed through `disk`, which must outlive the table.
  int Handle(Disk& disk, uint32_t number);

  /// The host name in directory `dir` (a host path) that the DOS name component `name`
  /// stands for, other than one the host spells exactly: an alias, or a name equal without
  /// regard to case (the first in byte order when there are several). Answered from the
  /// listing kept when it is still good, so a lookup does not list a large directory again.
  std::optional<std::string> Match(Disk& disk, const std::string& dir, std::string_view name);
  /// The short name of the entry `host_name` of the directory `dir`, if it exists.
  std::optional<std::string> ShortName(Disk& disk, const std::string& dir,
                                       const std::string& host_name);

  /// The position in `listing` after the entry whose padded name is `last`: found at once when
  /// that is the entry Returned was told of last, as it is for the next step of a search.
  size_t After(const std::shared_ptr<const DirectoryListing>& listing, const FcbName& last);
  /// Notes the entry at `position` of `listing` as the one a search has just returned.
  void Returned(const std::shared_ptr<const DirectoryListing>& listing, size_t position);

  /// The time stamps searches show.
  LocalStamps& Stamps() { return stamps_; }

 private:
  struct Cached {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec made{};
    uint64_t used = 0;
    std::shared_ptr<const DirectoryListing> listing;
    std::shared_ptr<const int> handle;  ///< closes the descriptor when the listing goes
  };
  struct Search {
    std::string path;
    bool root = false;
    FcbName pattern{};
  };
  static constexpr size_t kCachedListings = 16;

  std::shared_ptr<const DirectoryListing> ListingOf(Disk& disk, const std::string& real_path,
                                                    bool fresh, int& error);

  std::vector<Search> searches_;
  std::map<std::tuple<std::string, bool, FcbName>, uint32_t> numbers_;
  std::map<std::string, Cached> cache_;
  // The listing used last, forgotten whenever the table is copied or moved and whenever an
  // entry of the cache is dropped.
  struct LastUsed {
    std::map<std::string, Cached>::iterator at;
    bool valid = false;
    LastUsed() = default;
    LastUsed(const LastUsed& /*other*/) {}
    LastUsed& operator=(const LastUsed& /*other*/) {
      valid = false;
      return *this;
    }
    ~LastUsed() = default;
  };
  LastUsed last_;
  // The search number whose directory the listing used last belongs to, if known.
  static constexpr uint32_t kNoNumber = UINT32_MAX;
  uint32_t last_number_ = kNoNumber;
  uint64_t clock_ = 0;
  // The entry a search returned last, held with its listing so the position stays its own.
  std::shared_ptr<const DirectoryListing> returned_listing_;
  size_t returned_ = 0;
  LocalStamps stamps_;
};

}  // namespace tarnvex::pc
