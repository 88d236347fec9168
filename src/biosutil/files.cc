// Files and directories through DOS functions 1Ah, 2Fh, 39h-3Bh, 41h, 43h, 47h, 4Eh and 4Fh.
#include <algorithm>

#include <tarnvex/biosutil/drives.h>
#include <tarnvex/biosutil/files.h>
#include <tarnvex/biosutil/interrupt.h>
#include <tarnvex/runtime/session.h>

#include "biosutil/dos_text.h"
#include "dos/dos_charset.h"
#include "dos/dos_files.h"

namespace tarnvex::biosutil {

namespace {

constexpr int16_t kDos = 0x21;
constexpr size_t kPathBuffer = 64;

// DOS functions that use the carry flag, bit 0 of the flags word, set it on failure.
bool Carry(int16_t flags) { return (static_cast<uint16_t>(flags) & 1) != 0; }

// One step of a search: the buffer becomes DOS's transfer area for the call and is read back
// after it; the transfer area that was in force is put back.
void SearchStep(const std::string& file_pattern, std::string& buffer, int16_t& err,
                int16_t attribute_mask, uint16_t function) {
  // Function 2Fh returns the transfer area in force in ES:BX; it is asked for first because 1Ah
  // below replaces it.
  int16_t number = kDos;
  RegisterSetEx kept;
  kept.ax = 0x2F00;
  CallInterruptEx(number, kept, kept);

  // DOS keeps the search position in the transfer area, so a next step needs the bytes left by the
  // step before it in place.
  PlaceBytes(kBufferOffset, buffer);
  RegisterSetEx area;
  area.ax = 0x1A00;
  // A DS of -1 makes CallInterruptEx use the data segment, where PlaceBytes and PlaceName put
  // their bytes.
  area.ds = -1;
  area.dx = RegisterField(kBufferOffset);
  CallInterruptEx(number, area, area);

  RegisterSetEx search;
  search.ax = RegisterField(function);
  search.cx = attribute_mask;
  search.ds = -1;
  search.dx = RegisterField(PlaceName(file_pattern));
  CallInterruptEx(number, search, search);
  err = Carry(search.flags) ? 1 : 0;
  // Read back on failure too, so the buffer keeps the size that FindNextEntry checks.
  ReadBytesInto(kDataSegment, kBufferOffset, kFindBufferBytes, buffer);

  // The ES:BX pair from 2Fh goes back as DS:DX, which is where 1Ah takes its address.
  RegisterSetEx back;
  back.ax = 0x1A00;
  back.ds = kept.es;
  back.dx = kept.bx;
  CallInterruptEx(number, back, back);
}

// Any carry from the first search step counts as not found, whatever the DOS error was.
void Exists(const std::string& file_pattern, int16_t& found, int16_t attribute_mask) {
  if (file_pattern.empty()) {
    found = 0;
    return;
  }
  std::string buffer;
  int16_t err = 0;
  FindFirstEntry(file_pattern, buffer, err, attribute_mask);
  found = err == 0 ? 1 : 0;
}

// MakeDir, RemoveDir, ChangeDir and DeleteFile: the one routine with its DOS function.
void NameFunction(const std::string& name, int16_t& ok, uint16_t function) {
  if (name.empty()) {
    ok = 0;
    return;
  }
  RegisterSetEx regs;
  regs.ax = RegisterField(function);
  regs.ds = -1;
  regs.dx = RegisterField(PlaceName(pc::AsciiUpper(name)));
  int16_t number = kDos;
  CallInterruptEx(number, regs, regs);
  ok = Carry(regs.flags) ? 0 : 1;
}

}  // namespace

std::string AttributeText(int16_t attributes) {
  constexpr char kLetters[] = "RHSVDA";
  std::string text(6, '_');
  // Letter and bit share an index: 0x21 has bits 0 and 5 set and becomes R____A. Bits above 5 are
  // ignored.
  for (int bit = 0; bit < 6; ++bit) {
    if ((static_cast<uint16_t>(attributes) >> bit & 1) != 0)
      text[static_cast<size_t>(bit)] = kLetters[bit];
  }
  return text;
}

// `path` goes in as a drive, of which just the first character counts, and comes out as the full
// directory, or empty on failure. An empty one asks for the current drive.
void GetCurrentDir(std::string& path) {
  std::string drive;
  if (path.empty()) {
    GetDrive(drive);
  } else {
    drive = pc::AsciiUpper(path);
  }
  PlaceBytes(kBufferOffset, std::string(kPathBuffer, ' '));
  RegisterSetEx regs;
  regs.ax = 0x4700;
  // DL counts A as 1, so C, code 67, gives 3.
  regs.dx = RegisterField(static_cast<unsigned>(static_cast<unsigned char>(drive[0]) - 64) & 0xFF);
  regs.ds = -1;
  regs.si = RegisterField(kBufferOffset);
  int16_t number = kDos;
  CallInterruptEx(number, regs, regs);
  std::string directory;
  if (!Carry(regs.flags)) {
    directory = ReadBytes(kDataSegment, kBufferOffset, kPathBuffer);
    // Without a NUL, find gives npos and the smaller value keeps all the bytes read.
    directory.resize(std::min(directory.find('\0'), directory.size()));
  } else if (const char letter = drive[0]; letter >= 'A' && letter <= 'Z') {
    // DOS's 64-byte buffer holds no deeper directory and 47h reports it as an invalid drive;
    // the drive's own record tells the two apart and holds the directory at any depth.
    const auto deep = pc::CurrentDosDirectory(runtime::Machine(), letter);
    if (!deep) {
      path.clear();
      return;
    }
    directory = *deep;
  } else {
    path.clear();
    return;
  }
  path = std::string(1, drive[0]) + ":\\" + directory;
}

void FindFirstEntry(const std::string& file_pattern, std::string& buffer, int16_t& err,
                    int16_t attribute_mask) {
  buffer.assign(kFindBufferBytes, ' ');
  SearchStep(file_pattern, buffer, err, attribute_mask, 0x4E00);
}

void FindNextEntry(const std::string& file_pattern, std::string& buffer, int16_t& err,
                   int16_t attribute_mask) {
  // FindFirstEntry sizes the buffer, so another size means no search was begun in it; err 2 sets
  // this apart from the 1 of a failed DOS call.
  if (buffer.size() != kFindBufferBytes) {
    err = 2;
    return;
  }
  SearchStep(file_pattern, buffer, err, attribute_mask, 0x4F00);
}

void FileOrDirExists(const std::string& file_pattern, int16_t& found) {
  Exists(file_pattern, found, kDirectoryBit);
}

void AnyFileExists(const std::string& file_pattern, int16_t& found) {
  // The mask sets the six bits AttributeText names, so hidden and system entries and directories
  // match as well as ordinary files.
  Exists(file_pattern, found, 0x3F);
}

void MakeDir(const std::string& name, int16_t& ok) { NameFunction(name, ok, 0x3900); }
void RemoveDir(const std::string& name, int16_t& ok) { NameFunction(name, ok, 0x3A00); }
void ChangeDir(const std::string& name, int16_t& ok) { NameFunction(name, ok, 0x3B00); }
void DeleteFile(const std::string& name, int16_t& ok) { NameFunction(name, ok, 0x4100); }

void GetAttributes(const std::string& name, std::string& attributes, int16_t& ok) {
  attributes.clear();
  RegisterSetEx regs;
  regs.ax = 0x4300;
  regs.ds = -1;
  regs.dx = RegisterField(PlaceName(name));
  int16_t number = kDos;
  CallInterruptEx(number, regs, regs);
  if (Carry(regs.flags)) {
    ok = 0;
    return;
  }
  ok = 1;
  attributes = AttributeText(regs.cx);
}

void SetAttributes(const std::string& name, const std::string& letters, int16_t& ok) {
  std::string current;
  GetAttributes(name, current, ok);
  if (ok == 0) return;
  // Volume labels and directories are refused before anything is written.
  if (current.find_first_of("VD") != std::string::npos) {
    ok = 0;
    return;
  }
  // The four bits are replaced, not added to: letters RA on a hidden file leave it read-only and
  // archive but no longer hidden, and an empty text clears all four. Lower-case letters have no
  // effect.
  int16_t bits = 0;
  if (letters.find('R') != std::string::npos) bits |= kReadOnlyBit;
  if (letters.find('H') != std::string::npos) bits |= kHiddenBit;
  if (letters.find('S') != std::string::npos) bits |= kSystemBit;
  if (letters.find('A') != std::string::npos) bits |= kArchiveBit;
  RegisterSetEx regs;
  regs.ax = 0x4301;
  regs.cx = bits;
  regs.ds = -1;
  regs.dx = RegisterField(PlaceName(name));
  int16_t number = kDos;
  CallInterruptEx(number, regs, regs);
  ok = Carry(regs.flags) ? 0 : 1;
}

}  // namespace tarnvex::biosutil
