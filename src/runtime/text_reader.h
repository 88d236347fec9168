// Lines and items of a text file, read from a stream of bytes a piece at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tarnvex::runtime {

// Reads the text of an input file as the line and item services see it: CR LF, LF or CR end
// a line, a Ctrl+Z byte ends the data. Bytes are pulled from the source in pieces as they are
// needed, so reading the first items of a file costs no more than those items, whatever the
// file's size. A line or item may span at most kMaxText bytes; a longer one is a run-time
// error (string too long) rather than a reason to hold the whole file in memory.
class TextReader {
 public:
  // Copies up to `size` bytes into `buffer` and returns how many; 0 only at the end of the
  // data. A source that fails throws.
  using Source = std::function<size_t(char* buffer, size_t size)>;

  // The longest text the run-time's strings hold.
  static constexpr size_t kMaxText = 32767;

  // `name` is the file's name as the program gave it, for error messages.
  TextReader(std::string name, Source source);

  // True when no data is left.
  bool AtEnd();
  // The next line without its line end. Past the end it is a run-time error.
  std::string ReadLine();
  // The next item: blanks and tabs before it are skipped; it ends at a comma or line end,
  // blanks and tabs at its end dropped. An item that starts with a double quote runs to the
  // next double quote (or line end), and the rest up to the comma or line end is dropped. A
  // comma consumed just before a line end leaves that line end to end the next, empty item.
  std::string ReadItem();

 private:
  // The byte at the read position, or -1 at the end of the data.
  int Peek();
  void Advance() { ++position_; }
  // Consumes one line end (CR LF, LF or CR) if the read position is at one.
  void SkipLineEnd();
  // Counts one more byte of the current line or item (`what`) against the limit.
  void Count(size_t& span, const char* what) const;
  [[noreturn]] void PastEnd() const;
  bool Fill();

  std::string name_;
  Source source_;
  std::string buffer_;
  size_t position_ = 0;
  bool ended_ = false;  // the source gave its last byte, or a Ctrl+Z was met
};

}  // namespace tarnvex::runtime
