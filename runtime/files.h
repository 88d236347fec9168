// File services: numbered files opened for input, output or fixed-length records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

enum class FileMode { kInput, kOutput, kRecord };

// Opens the DOS name `name` as file `number` (1-255).
// kInput: an existing text file; kOutput: created or emptied (the old file is replaced only
// when the new one is closed); kRecord: fixed records of record_length bytes, read only; a
// missing file reads as empty and is not created.
void OpenFile(std::string_view name, int number, FileMode mode, int record_length = 0);
// The lowest file number that no open file uses (1-255); 0 when every number is in use.
int FreeFile();
// Closes a file; an output file then replaces its target. Closing a closed number is a no-op.
void CloseFile(int number);
// Writes text and CR LF.
void WriteLine(int number, std::string_view text);
// Puts every line written so far to an output file on disk; a full disk shows here. The
// target is still replaced only at close, so files that must change together are flushed
// first and closed after.
void FlushFile(int number);
// The next line of an input file without its line end (CR LF, LF or CR).
std::string ReadLine(int number);
// True when an input file has no data left (a Ctrl+Z byte ends the data).
bool EndOfFile(int number);
// The next item: text up to a comma or line end (a leading double quote runs to the next
// one); as a number, the item's text through TextValue.
void ReadItem(int number, std::string& item);
void ReadItem(int number, double& item);
void ReadItem(int number, float& item);
// Record `record` (from 1) of a record file into `bytes` (record_length bytes).
void ReadRecord(int number, int64_t record, std::string& bytes);
// Length of the file in bytes.
int64_t FileLength(int number);

}  // namespace runtime
