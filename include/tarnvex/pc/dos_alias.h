/// @file
/// DOS short names for host directory entries and the blank-padded form searches match.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <tarnvex/export.h>
#include <tarnvex/pc/devices.h>

namespace tarnvex::pc {

/// A name in the blank-padded form DOS keeps in directories and search templates: eight
/// characters of name, three of extension, no dot.
using FcbName = std::array<char, 11>;

/// The extended attribute that keeps an entry's alias once it has been given one, and on a
/// directory the number the next alias given in it takes.
inline constexpr const char* kDosNameAttribute = "user.DOSNAME";

/// True when `name` (code page 437), upper-cased, is a DOS name as it stands: 1 to 8
/// characters, then optionally a dot and 1 to 3 more, every one a character DOS allows in a
/// name. A host name is its DOS form when it is UTF-8 of characters the code page holds.
TARNVEX_API bool IsShortName(std::string_view name);

/// The alias numbered `number` for `host_name`: BASE~N.EXT from the name's characters DOS
/// allows (others as "_"), N in decimal up to 9999999, past that a letter and six base-36
/// digits, so an alias is 8.3 at any number.
TARNVEX_API std::string NumberedAlias(std::string_view host_name, uint64_t number);
/// The alias drawn from `host_name` alone: up to three characters of it, "~", a letter and
/// three base-36 digits of a hash of the name and `probe`. It never has the form of a
/// numbered alias, so the two kinds never meet.
TARNVEX_API std::string HashedAlias(std::string_view host_name, unsigned probe);

/// The value of an entry's alias record: the alias, the number of the directory it was given
/// in and the host name it was given to, so a record copied or moved with its file, or kept
/// across a rename, is told from a good one.
TARNVEX_API std::string AliasRecord(std::string_view alias, ino_t directory,
                                    std::string_view host_name);
/// An alias record read back: what AliasRecord wrote.
struct ParsedAliasRecord {
  std::string alias;      ///< the alias
  ino_t directory = 0;    ///< the inode number of the directory it was given in
  std::string host_name;  ///< the host name it was given to
};
/// The parts of an alias record's value; nullopt when it is not one AliasRecord wrote.
TARNVEX_API std::optional<ParsedAliasRecord> ParseAliasRecord(std::string_view value);

/// Gives the entries of directories their short names, and keeps them.
///
/// A valid short name is shown upper-cased, unless an entry earlier in byte order already
/// has that form (a case duplicate). Every other entry gets an alias once and keeps it for as
/// long as it exists: the alias is written on the entry (kDosNameAttribute), numbered from a
/// counter kept on the directory that only ever goes up, under a lock on the directory, so
/// no alias is given twice in a directory by this process or any other that keeps aliases
/// the same way. Records are written only on entries and directories the user owns, so a
/// listing never changes the files of others. Where the record cannot be written (no
/// extended attributes, an entry or directory of another owner, a symbolic link, a
/// read-only disk) the entry gets its hashed
/// alias, which every process works out alike; this process remembers every alias it has
/// given, so within a run an alias never moves and never names a second entry.
class TARNVEX_API AliasKeeper {
 public:
  /// The short names of `entries` (sorted by name, without duplicates, "." and ".." left
  /// out) of the directory at `path`, whose stat is `dir`; in the same order.
  std::vector<std::string> ShortNames(Disk& disk, const std::string& path, const struct stat& dir,
                                      std::span<const DiskEntry> entries);

  /// The one keeper of the process, so every listing in it agrees.
  static AliasKeeper& OfProcess();

 private:
  /// An alias this process has given, and the entry's inode then: an entry listed again
  /// under the same name and inode is known without reading its record.
  struct Given {
    std::string host_name;
    std::string alias;
    ino_t inode = 0;
  };
  struct Directory {
    /// The aliases given here by host name, in byte order like a listing's entries, so a
    /// listing finds its entries' aliases in one pass beside them.
    std::vector<Given> given;
    std::unordered_set<std::string> used;  ///< every alias given here, even of gone entries
  };
  struct Pending {
    size_t index;
    bool can_record;
  };
  // The short names taken in one listing.
  class TakenNames;
  // Gives aliases to the entries that have none, under the directory's lock.
  void Assign(Disk& disk, const std::string& path, const struct stat& dir,
              std::span<const DiskEntry> entries, std::vector<Pending>& pending,
              std::vector<std::string>& names, TakenNames& taken, const Directory& memory);
  std::string Hashed(const std::string& host_name, TakenNames& taken,
                     const Directory& memory) const;

  std::map<std::pair<dev_t, ino_t>, Directory> directories_;
};

/// The padded form of a short name, "." or "..".
TARNVEX_API FcbName ToFcbName(std::string_view short_name);

/// The search template of the last component of a search pattern, upper-cased:
/// "*" fills the rest of its field with "?", a name longer than its field is cut (as DOS
/// cuts it), "." and ".." stand for those entries. No template for a component with a second
/// dot or a character DOS refuses in names.
TARNVEX_API std::optional<FcbName> SearchTemplate(std::string_view pattern);

/// The order of padded names, byte by byte as unsigned values.
TARNVEX_API bool FcbBefore(const FcbName& a, const FcbName& b);

/// "?" matches any character, the padding included; the rest must be equal.
TARNVEX_API bool TemplateMatches(const FcbName& pattern, const FcbName& name);

}  // namespace tarnvex::pc
