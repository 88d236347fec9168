/// @file
/// File services: numbered files opened for input, output or fixed-length records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <tarnvex/export.h>

namespace tarnvex::runtime {

/// How OpenFile opens a file: a text file read line by line or item by item, a text file
/// written, or a file of fixed-length records read.
enum class FileMode { kInput, kOutput, kRecord };

/// Opens the DOS name `name` as file `number` (1-255).
/// kInput: an existing regular text file; kOutput: created or emptied (the old file is
/// replaced only when the new one is closed; a device or FIFO is written in place);
/// kRecord: fixed records of record_length bytes of a regular file, read only; a missing
/// file reads as empty and is not created.
TARNVEX_API void OpenFile(std::string_view name, int number, FileMode mode, int record_length = 0);
/// Before a program writes the output file `name` (or, when `name` is a directory, any file
/// in it): an interrupted replace of a commit in that directory (a process killed or a power
/// cut while closing output files) is finished or undone and what it left is removed, under
/// the directory's lock. A name that cannot be resolved is passed over (opening it will say
/// why). Failures are run-time errors; a leftover that cannot be removed is a warning.
TARNVEX_API void RecoverOutput(std::string_view name);
/// The lowest file number that no open file uses (1-255); 0 when every number is in use.
TARNVEX_API int FreeFile();
/// Closes a file; an output file then replaces its target. Closing a closed number is a no-op.
TARNVEX_API void CloseFile(int number);
/// Closes several files as one: output files among them replace their targets all together
/// or, when one cannot, none of them does (each target is then as it was). Catchable signals
/// wait until the replacing is done, and a commit by another program into the same
/// directories is waited for (a run-time error, file locked, past 30 seconds).
TARNVEX_API void CloseFiles(std::initializer_list<int> numbers);
/// Writes text and CR LF.
TARNVEX_API void WriteLine(int number, std::string_view text);
/// Puts every line written so far to an output file on disk; a full disk shows here. The
/// target is still replaced only at close.
TARNVEX_API void FlushFile(int number);
/// The next line of an input file without its line end (CR LF, LF or CR).
TARNVEX_API std::string ReadLine(int number);
/// True when an input file has no data left (a Ctrl+Z byte ends the data).
TARNVEX_API bool EndOfFile(int number);
/// @{

/// The next item: text up to a comma or line end (a leading double quote runs to the next
/// one); as a number, the item's text through TextValue. A line or item of more than 32767
/// characters is a run-time error (string too long).
TARNVEX_API void ReadItem(int number, std::string& item);
TARNVEX_API void ReadItem(int number, double& item);
TARNVEX_API void ReadItem(int number, float& item);
/// @}
/// Record `record` (from 1) of a record file into `bytes` (record_length bytes).
TARNVEX_API void ReadRecord(int number, int64_t record, std::string& bytes);
/// Records from `record` (from 1) on, at most `count` of them and at least one when
/// `count` > 0: as many whole records as one read of the file brought in, in place in the
/// file's read window, without a copy. The view holds until the next read of this file.
TARNVEX_API std::string_view ReadRecords(int number, int64_t record, int64_t count);
/// Length of the file in bytes.
TARNVEX_API int64_t FileLength(int number);

/// A run-time error (bad file name) with the reason when DOS would refuse to create a file
/// under `name`: a control byte or one of " * + , : ; < = > ? [ ] | in it. OpenFile asks the
/// same of every output file it creates.
TARNVEX_API void CheckNewFileName(std::string_view name);
/// The message of that error ("'<name>': bad file name: <reason>"), or "" for a name DOS takes.
TARNVEX_API std::string NewFileNameRefusal(std::string_view name);
/// Whether the DOS names `a` and `b` name one file that output to both would replace twice:
/// the same existing file (links followed), or two new names in one directory that differ
/// only in case, as DOS sees them. Devices and FIFOs, written in place, are never the same
/// here; nor are names that do not resolve (opening them reports why).
TARNVEX_API bool NamesSameFile(std::string_view a, std::string_view b);

}  // namespace tarnvex::runtime
