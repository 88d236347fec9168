// Lines and items of a text file, read from a stream of bytes a piece at a time.
#include "runtime/text_reader.h"

#include <utility>

#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/quote.h>

namespace tarnvex::runtime {

namespace {
constexpr size_t kPiece = 1 << 16;
constexpr char kCtrlZ = 0x1A;

bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }
}  // namespace

TextReader::TextReader(std::string name, Source source)
    : name_(std::move(name)), source_(std::move(source)) {}

// Drops the bytes already read and appends one piece. A short piece is not the end; only a count
// of 0 is, and after that the source is not called again.
bool TextReader::Fill() {
  if (ended_) return false;
  buffer_.erase(0, position_);
  position_ = 0;
  const size_t had = buffer_.size();
  buffer_.resize(had + kPiece);
  const size_t got = source_(buffer_.data() + had, kPiece);
  buffer_.resize(had + got);
  if (got == 0) ended_ = true;
  return got != 0;
}

int TextReader::Peek() {
  if (position_ >= buffer_.size() && !Fill()) return -1;
  const char c = buffer_[position_];
  if (c == kCtrlZ) {
    // Nothing after a Ctrl+Z is data, and nothing more need be read.
    buffer_.resize(position_);
    // With the buffer cut at the read position and this flag set, each later Peek also gives -1.
    ended_ = true;
    return -1;
  }
  // Unsigned, so that byte 0xFF comes back as 255 and not as the end mark -1.
  return static_cast<unsigned char>(c);
}

void TextReader::SkipLineEnd() {
  const int c = Peek();
  if (c == '\r') {
    Advance();
    // This Peek may fetch the next piece, so a CR LF split between two pieces still counts as one
    // line end.
    if (Peek() == '\n') Advance();
  } else if (c == '\n') {
    Advance();
  }
}

void TextReader::Count(size_t& span, const char* what) const {
  // Called before the byte is consumed: number 32767 passes, number 32768 raises the error.
  if (++span > kMaxText) {
    RaiseError(ErrorCode::kStringTooLong, QuoteName(name_) + ": " + what + " longer than " +
                                              std::to_string(kMaxText) + " characters");
  }
}

void TextReader::PastEnd() const {
  RaiseError(ErrorCode::kInputPastEnd, QuoteName(name_) + ": input past end of file");
}

bool TextReader::AtEnd() { return Peek() < 0; }

std::string TextReader::ReadLine() {
  // An empty line returns an empty string, so the end of the data has to be an error to be told
  // apart from it.
  if (Peek() < 0) PastEnd();
  std::string line;
  size_t span = 0;
  for (int c = Peek(); c >= 0 && !IsLineEnd(c); c = Peek()) {
    Count(span, "line");
    line.push_back(static_cast<char>(c));
    Advance();
  }
  SkipLineEnd();
  return line;
}

std::string TextReader::ReadItem() {
  size_t span = 0;
  int c = Peek();
  while (IsBlank(c)) {
    // Skipped blanks count towards the limit too, which bounds a long run of them.
    Count(span, "item");
    Advance();
    c = Peek();
  }
  if (c < 0) PastEnd();
  std::string item;
  // For "a,b" x,c the item is a,b and the next read starts at c.
  if (c == '"') {
    Advance();
    for (c = Peek(); c >= 0 && c != '"' && !IsLineEnd(c); c = Peek()) {
      Count(span, "item");
      item.push_back(static_cast<char>(c));
      Advance();
    }
    // What follows the closing quote up to the comma or line end is dropped.
    for (; c >= 0 && c != ',' && !IsLineEnd(c); c = Peek()) {
      // The closing quote is the first byte dropped and counted here; the opening one was not
      // counted.
      Count(span, "item");
      Advance();
    }
    if (c == ',') {
      Advance();
    } else {
      SkipLineEnd();
    }
    return item;
  }
  // A double quote after the first character is ordinary data here.
  for (; c >= 0 && c != ',' && !IsLineEnd(c); c = Peek()) {
    Count(span, "item");
    item.push_back(static_cast<char>(c));
    Advance();
  }
  while (!item.empty() && IsBlank(item.back())) item.pop_back();
  if (c == ',') {
    Advance();
  } else {
    SkipLineEnd();
  }
  return item;
}

}  // namespace tarnvex::runtime
