// Directory search: the transfer area, find first and find next over host directories.
#include "dos/dos_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include <tarnvex/pc/dos.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/pc/memory.h>

namespace tarnvex::pc {

namespace {

// Lists a host directory to a DOS program one entry per call. DosFindFirst splits the name into
// directory and pattern, has the directory resolved, obtains a number for the pair from the
// machine's directory table and passes a new state to Continue. Continue finds the next admitted
// entry and writes it to the transfer area together with the updated state. DosFindNext reads that
// state back and calls Continue again, so the area in force must still hold the bytes of the step
// before.
constexpr uint16_t kCheckSeed = 0x5EA7;
constexpr size_t kCheckAt = 19;
// The longest search pattern read from the program; DOS takes at most 80 characters, and
// the resolver refuses longer ones.
constexpr size_t kPatternLimit = 256;

// A hash of the state's first kCheckAt bytes, eight at a time.
uint16_t CheckWord(const uint8_t* bytes) {
  // The copies below take 8, 8 and 3 bytes, so they must change together with kCheckAt. The unused
  // part of the third word stays zero.
  static_assert(kCheckAt == 19);
  uint64_t words[3] = {};
  std::memcpy(&words[0], bytes, 8);
  std::memcpy(&words[1], bytes + 8, 8);
  std::memcpy(&words[2], bytes + 16, 3);
  uint64_t hash = kCheckSeed;
  for (const uint64_t word : words) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    hash ^= hash >> 29;
  }
  // Shifts bind before the exclusive-ors, so the four 16-bit quarters are folded together:
  // 1111222233334444h gives 4444h.
  return static_cast<uint16_t>(hash ^ hash >> 16 ^ hash >> 32 ^ hash >> 48);
}

// Low byte first, and bits above 24 are dropped: 012345h is stored as 45h, 23h, 01h.
void Put24(std::span<uint8_t> at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  at[2] = static_cast<uint8_t>(value >> 16);
}

uint32_t Get24(std::span<const uint8_t> at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16;
}

// The transfer area in memory; offsets wrap inside its segment as DOS's do.
class TransferArea {
 public:
  TransferArea(Memory& memory, const DosState& dos)
      : memory_(memory), segment_(dos.dta_segment), offset_(dos.dta_offset) {}

  uint8_t Byte(size_t at) const { return memory_.ReadByte(segment_, Offset(at)); }
  void SetByte(size_t at, uint8_t value) { memory_.WriteByte(segment_, Offset(at), value); }

  // Bytes from `at` on, copied whole where they do not wrap around the segment or memory.
  void Read(size_t at, std::span<uint8_t> bytes) const {
    if (Contiguous(at, bytes.size())) {
      const auto from = memory_.All().subspan(Memory::Linear(segment_, Offset(at)), bytes.size());
      std::copy(from.begin(), from.end(), bytes.begin());
      return;
    }
    // Byte wraps the offset for each byte: with the area at FFF0h, byte 15 comes from FFFFh and
    // byte 16 from 0000h.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = Byte(at + i);
  }
  void Write(size_t at, std::span<const uint8_t> bytes) {
    if (Contiguous(at, bytes.size())) {
      std::copy(bytes.begin(), bytes.end(),
                memory_.All().subspan(Memory::Linear(segment_, Offset(at))).begin());
      return;
    }
    for (size_t i = 0; i < bytes.size(); ++i) SetByte(at + i, bytes[i]);
  }

  std::optional<SearchState> State() const {
    std::array<uint8_t, kSearchStateBytes> bytes{};
    Read(0, bytes);
    return UnpackSearchState(bytes);
  }
  void SetState(const SearchState& state) {
    std::array<uint8_t, kSearchStateBytes> bytes{};
    PackSearchState(state, bytes);
    Write(0, bytes);
  }

 private:
  uint16_t Offset(size_t at) const { return static_cast<uint16_t>(offset_ + at); }
  bool Contiguous(size_t at, size_t count) const {
    // The sum is taken in size_t, so it can pass 10000h and show the wrap. The second test covers
    // a segment near the top of memory, which can run past the end without its offset wrapping.
    return offset_ + at + count <= 0x10000 &&
           Memory::Linear(segment_, Offset(at)) + count <= kMemorySize;
  }
  Memory& memory_;
  uint16_t segment_;
  uint16_t offset_;
};

// What a search shows of one entry.
struct Found {
  std::string_view name;  // its short name, held by the listing for the step
  uint8_t attributes = 0;
  DosStamp stamp;
  uint32_t size = 0;
};

void WriteFound(TransferArea& area, const Found& found) {
  // Covers the area from the attribute byte on, 43 - 21 = 22 bytes, so the state before it is left
  // alone. The initial zeros end a name of up to 12 characters and clear what a longer earlier
  // name left.
  std::array<uint8_t, kTransferAreaBytes - kFoundAttribute> bytes{};
  const auto put_word = [&](size_t at, uint16_t value) {
    bytes[at - kFoundAttribute] = static_cast<uint8_t>(value);
    bytes[at - kFoundAttribute + 1] = static_cast<uint8_t>(value >> 8);
  };
  bytes[0] = found.attributes;
  put_word(kFoundTime, found.stamp.time);
  put_word(kFoundDate, found.stamp.date);
  put_word(kFoundSize, static_cast<uint16_t>(found.size));
  put_word(kFoundSize + 2, static_cast<uint16_t>(found.size >> 16));
  std::copy_n(found.name.begin(), std::min(found.name.size(), kFoundNameBytes),
              bytes.begin() + (kFoundName - kFoundAttribute));
  area.Write(kFoundAttribute, bytes);
}

uint32_t SizeField(const struct stat& st) {
  if (S_ISDIR(st.st_mode) || st.st_size < 0) return 0;
  // A file of 4 GiB or more shows as FFFFFFFFh instead of a size wrapped to 32 bits.
  return static_cast<uint32_t>(std::min<int64_t>(st.st_size, UINT32_MAX));
}

Found FoundDot(bool dot_dot, const struct stat& st) {
  Found found;
  found.name = dot_dot ? ".." : ".";
  found.attributes = attr::kDirectory;
  found.stamp = StampOf(st.st_mtim.tv_sec);
  return found;
}

// Goes on with a search after the entry its state names: the first entry from there that
// the template and the mask admit is written to the transfer area with the state for the
// step after it. A subdirectory lists "." and ".." before its entries.
void Continue(Machine& machine, Registers& regs, SearchState state, bool fresh) {
  TransferArea area(machine.memory, machine.dos);
  DirectoryTable& table = machine.dos.directories;
  const std::string* directory = table.Path(state.search);
  const FcbName* pattern = table.Pattern(state.search);
  int error = 0;
  // A search marked ended stops here without listing the directory, and the transfer area stays as
  // it was.
  const auto listing = directory == nullptr || state.ended
                           ? nullptr
                           : table.Listing(machine.disk(), state.search, fresh, error);
  if (listing == nullptr) {
    DosFail(regs, dos_error::kNoMoreFiles);
    return;
  }
  const auto succeed = [&](const Found& found, const FcbName& last) {
    state.last = last;
    area.SetState(state);
    WriteFound(area, found);
    regs.ax = 0;
    DosSucceed(regs);
  };
  if (!table.IsRoot(state.search)) {
    for (const bool dot_dot : {false, true}) {
      const FcbName& after = dot_dot ? kAfterDotDot : kAfterDot;
      // With `last` all zero both names are tried; once it holds 01h, for ".", just ".." is left.
      if (!FcbBefore(state.last, after)) continue;
      // Moved on even if the entry is not admitted, so the listing below starts after "..".
      state.last = after;
      struct stat st {};
      if (TemplateMatches(*pattern, ToFcbName(dot_dot ? ".." : ".")) &&
          machine.disk().Stat(*directory + (dot_dot ? "/.." : "/."), st).ok() &&
          MaskAdmits(state.attributes, attr::kDirectory)) {
        succeed(FoundDot(dot_dot, st), after);
        return;
      }
    }
  }
  Disk& disk = machine.disk();
  const int handle = table.Handle(disk, state.search);
  // "*.*" and the like match every name.
  const bool every_name =
      std::all_of(pattern->begin(), pattern->end(), [](char c) { return c == '?'; });
  // The place is found again from the last name, not from a kept index, so entries added or
  // removed between steps do not shift it. The listing's arrays run in parallel: one index serves
  // them all.
  for (size_t entry = table.After(listing, state.last); entry < listing->host_names.size();
       ++entry) {
    const FcbName& fcb = listing->fcb_names[entry];
    // Tested before the disk is asked, so entries the template rules out cost no stat call.
    if (!every_name && !TemplateMatches(*pattern, fcb)) continue;
    const std::string& host_name = listing->host_names[entry];
    struct stat st;  // filled by the call, read only when it succeeds
    const DiskResult stat =
        handle >= 0 ? disk.StatAt(handle, host_name, st, 0)
                    : disk.Stat(*directory + (*directory == "/" ? "" : "/") + host_name, st);
    if (!stat.ok()) continue;  // gone, or a link to nothing
    Found found;
    found.attributes = machine.dos.attributes.Read(disk, *directory, host_name, st,
                                                   listing->attributes[entry], handle);
    if (!MaskAdmits(state.attributes, found.attributes)) continue;
    found.name = listing->short_names[entry];
    found.stamp = table.Stamps().Of(st.st_mtim.tv_sec);
    found.size = SizeField(st);
    table.Returned(listing, entry);
    succeed(found, fcb);
    return;
  }
  // Saved so that later steps fail at once, even if a matching file has been created since.
  state.ended = true;
  area.SetState(state);
  DosFail(regs, dos_error::kNoMoreFiles);
}

}  // namespace

void PackSearchState(const SearchState& state, std::span<uint8_t, kSearchStateBytes> bytes) {
  // Clears the bytes no field uses, because the check word covers them too.
  std::fill(bytes.begin(), bytes.end(), uint8_t{0});
  bytes[0] = state.drive;
  std::memcpy(bytes.data() + 1, state.last.data(), state.last.size());
  bytes[0x0C] = state.attributes;
  // Capped, because cutting a larger number to 24 bits would name another search: 1000005h would
  // become 5.
  Put24(bytes.subspan(0x0D, 3), std::min(state.search, kMaxSearchNumber));
  bytes[0x10] = state.ended ? 1 : 0;
  // Must come after the fields, as it is computed over bytes 00h to 12h.
  const uint16_t check = CheckWord(bytes.data());
  bytes[kCheckAt] = static_cast<uint8_t>(check);
  bytes[kCheckAt + 1] = static_cast<uint8_t>(check >> 8);
}

std::optional<SearchState> UnpackSearchState(std::span<const uint8_t, kSearchStateBytes> bytes) {
  const uint16_t check = static_cast<uint16_t>(bytes[kCheckAt] | bytes[kCheckAt + 1] << 8);
  if (check != CheckWord(bytes.data())) return std::nullopt;
  SearchState state;
  state.drive = bytes[0];
  std::memcpy(state.last.data(), bytes.data() + 1, state.last.size());
  state.attributes = bytes[0x0C];
  state.search = Get24(bytes.subspan(0x0D, 3));
  state.ended = (bytes[0x10] & 1) != 0;
  return state;
}

bool MaskAdmits(uint8_t mask, uint8_t entry) {
  constexpr uint8_t kSpecial = attr::kHidden | attr::kSystem | attr::kDirectory | attr::kVolume;
  // What remains are the entry's special bits that the mask lacks. Hidden plus archive (22h) with
  // mask 10h leaves 02h and is refused; mask 12h leaves 0 and admits it.
  return (entry & kSpecial & ~mask) == 0;
}

bool AsksForLabel(uint8_t mask) {
  // Masks 08h, 09h and 28h ask for the label; 18h does not, as the directory bit remains.
  return (mask & ~(attr::kReadOnly | attr::kArchive)) == attr::kVolume;
}

// Stores the address alone. A search's state lives at that address, so a program can run two
// searches side by side by switching areas between steps.
void DosSetTransferArea(Machine& machine, Registers& regs) {
  machine.dos.dta_segment = regs.ds;
  machine.dos.dta_offset = regs.dx;
}

void DosGetTransferArea(Machine& machine, Registers& regs) {
  regs.es = machine.dos.dta_segment;
  regs.bx = machine.dos.dta_offset;
}

void DosFindFirst(Machine& machine, Registers& regs) {
  const auto file_pattern = ReadAsciiz(machine.memory, regs.ds, regs.dx, kPatternLimit);
  if (!file_pattern) {
    DosFail(regs, dos_error::kPathNotFound);
    return;
  }
  const std::string& spec = *file_pattern;
  // The directory part, as a name the resolver takes: "X:" for the drive's current
  // directory, "\" or "X:\" for its root.
  const bool has_drive = spec.size() >= 2 && spec[1] == ':';
  const size_t start = has_drive ? 2 : 0;
  const size_t separator = spec.find_last_of("\\/");
  std::string directory_name;
  std::string pattern;
  if (separator == std::string::npos || separator < start) {
    // "C:*.TXT" gives "C:" and "*.TXT"; plain "*.TXT" takes the default drive's letter as its
    // directory.
    directory_name =
        has_drive ? spec.substr(0, 2) : std::string{machine.drives.DefaultDrive(), ':'};
    pattern = spec.substr(start);
  } else {
    // The separator is kept for a root alone: "C:\*.*" gives "C:\", while "C:\GAMES\*.*" gives
    // "C:\GAMES", since the resolver refuses a trailing separator elsewhere.
    directory_name = spec.substr(0, separator == start ? separator + 1 : separator);
    pattern = spec.substr(separator + 1);
  }
  Disk& disk = machine.disk();
  const ResolvedName resolved = machine.drives.Resolve(disk, directory_name);
  struct stat st {};
  std::string real;
  if (resolved.error != NameError::kNone || !resolved.exists ||
      !disk.Stat(resolved.path, st).ok() || !S_ISDIR(st.st_mode) ||
      !disk.RealPath(resolved.path, real).ok()) {
    DosFail(regs, dos_error::kPathNotFound);
    return;
  }
  const auto pattern_fcb = SearchTemplate(pattern);
  if (!pattern_fcb) {
    DosFail(regs, dos_error::kPathNotFound);
    return;
  }
  // Takes the real path because the resolved one may be relative to the process's directory, which
  // the program can change between steps. An empty `dos_path` means the drive's root, which lists
  // no "." or "..".
  const auto number = machine.dos.directories.Number(real, resolved.dos_path.empty(), *pattern_fcb);
  const uint8_t mask = Registers::Low(regs.cx);
  const auto drive = static_cast<uint8_t>(resolved.drive - 'A');
  if (pattern.empty() || !number || AsksForLabel(mask)) {
    // No drive carries a volume label. The state written makes the next step end too.
    TransferArea area(machine.memory, machine.dos);
    // With no number the state holds 0, and the ended mark keeps Continue from listing under it.
    area.SetState(SearchState{drive, {}, mask, number.value_or(0), true});
    DosFail(regs, dos_error::kNoMoreFiles);
    return;
  }
  machine.dos.directories.Stamps().Forget();
  Continue(machine, regs, SearchState{drive, {}, mask, *number, false}, true);
}

void DosFindNext(Machine& machine, Registers& regs) {
  // Mask, template and directory come from the find first that began this state, whatever the
  // registers hold now.
  const auto state = TransferArea(machine.memory, machine.dos).State();
  if (!state) {
    DosFail(regs, dos_error::kNoMoreFiles);
    return;
  }
  Continue(machine, regs, *state, false);
}

}  // namespace tarnvex::pc
