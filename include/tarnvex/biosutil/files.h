/// @file
/// BIOSUTIL files and directories: current directory, directory search, existence tests,
/// creating, removing and entering directories, deleting files, attributes.
#pragma once

#include <cstdint>
#include <string>

#include <tarnvex/export.h>

namespace tarnvex::biosutil {

/// @file
/// @details Names and specifications are texts as DOS takes them: an optional drive and path,
/// then a name, with * and ? where a search allows them. Each routine hands DOS a copy with a
/// NUL appended; the caller's text is not changed. ok and found are 1 (yes) or 0 (no).

/// The transfer area of one directory search, exactly 43 bytes: 0-20 DOS's search state,
/// 21 the entry's attribute byte, 22-23 its time word and 24-25 its date word, 26-29 its
/// size (least significant byte first), 30-42 its name and extension, ending in a NUL.
inline constexpr size_t kFindBufferBytes = 43;

inline constexpr int16_t kReadOnlyBit = 0x01;   ///< Attribute bit of a read-only entry.
inline constexpr int16_t kHiddenBit = 0x02;     ///< Attribute bit of a hidden entry.
inline constexpr int16_t kSystemBit = 0x04;     ///< Attribute bit of a system entry.
inline constexpr int16_t kVolumeBit = 0x08;     ///< Attribute bit of the volume label.
inline constexpr int16_t kDirectoryBit = 0x10;  ///< Attribute bit of a directory.
inline constexpr int16_t kArchiveBit = 0x20;    ///< Attribute bit of an entry to be archived.

/// Six characters for the bits 01h, 02h, 04h, 08h, 10h and 20h in that order: "R", "H", "S",
/// "V", "D", "A" for a set bit, "_" for a clear one ("R____A", "____D_").
TARNVEX_API std::string AttributeText(int16_t attributes);

/// path = the drive letter, ":\" and the current directory of that drive ("C:\",
/// "C:\GAMES\WORDS") in short names, at any depth; the drive is path's first letter, or the
/// current drive when path is "". path = "" for a drive that does not exist, or whose current
/// directory the disk cannot tell (it was removed). DOS function 47h; a directory deeper than
/// the 63 characters its buffer holds comes from the drive's own record.
TARNVEX_API void GetCurrentDir(std::string& path);

/// Starts a search (DOS function 4Eh with the attribute mask in CX): buffer becomes a
/// FindBuffer holding the first match; err = 0 when an entry was found, 1 when none was.
/// The transfer area in force before the call is in force after it (functions 2Fh, 1Ah).
/// Normal files always match; hidden, system and directory entries when the mask has
/// their bit; a mask of 08h asks for the volume label.
TARNVEX_API void FindFirstEntry(const std::string& file_pattern, std::string& buffer, int16_t& err,
                                int16_t attribute_mask);
/// The next match of the search whose state buffer holds (function 4Fh); err as above, or 2
/// (and nothing else done) when buffer is not exactly 43 bytes long. The file pattern is
/// not used: the search state is all in the buffer, so any number of searches may be open,
/// interleaved, dropped, or resumed from a copy of the buffer.
TARNVEX_API void FindNextEntry(const std::string& file_pattern, std::string& buffer, int16_t& err,
                               int16_t attribute_mask);

/// found = 1 when a normal file or a directory matches (a search with mask 10h); 0 for "".
TARNVEX_API void FileOrDirExists(const std::string& file_pattern, int16_t& found);
/// found = 1 when any entry matches, hidden and system ones too (mask 3Fh); 0 for "".
TARNVEX_API void AnyFileExists(const std::string& file_pattern, int16_t& found);

/// @{

/// Create, remove and enter a directory, delete a file (DOS functions 39h, 3Ah, 3Bh and 41h)
/// with the name upper-cased. ok = 1 when DOS reports success; "" gives 0 without asking.
/// DOS refuses to remove a drive's current directory or one that is not empty, and to
/// delete a read-only file. ChangeDir changes the current directory of the drive the name
/// is on, never the current drive.
TARNVEX_API void MakeDir(const std::string& name, int16_t& ok);
TARNVEX_API void RemoveDir(const std::string& name, int16_t& ok);
TARNVEX_API void ChangeDir(const std::string& name, int16_t& ok);
TARNVEX_API void DeleteFile(const std::string& name, int16_t& ok);
/// @}

/// attributes = AttributeText of the entry's attributes (DOS function 4300h), ok = 1; or
/// attributes = "" and ok = 0 when DOS cannot find it. The name is passed as it is.
TARNVEX_API void GetAttributes(const std::string& name, std::string& attributes, int16_t& ok);
/// Sets a file's attributes to exactly the capital letters R, H, S and A found in letters,
/// in any order among other characters (function 4301h): a missing letter clears its bit,
/// small letters do not count. ok = 0, and nothing changed, for an entry that cannot be
/// found, a directory or a volume label.
TARNVEX_API void SetAttributes(const std::string& name, const std::string& letters, int16_t& ok);

}  // namespace tarnvex::biosutil
