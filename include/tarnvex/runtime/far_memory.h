/// @file
/// A program's arrays held in the PC's own memory, where segment:offset addresses reach them.
#pragma once

#include <cstdint>

#include <tarnvex/export.h>

namespace tarnvex::runtime {

/// The far heap: conventional memory above the program's data segment (1000h) and below the
/// video memory, taken and given back in paragraphs of 16 bytes.
inline constexpr uint16_t kFarHeapFirstSegment = 0x2000;
/// The segment where the far heap ends, the start of video memory (not part of the heap).
inline constexpr uint16_t kFarHeapEndSegment = 0xA000;

/// An array of signed 16-bit integers with elements 0 to upper bound, in the far heap of the
/// current session, so that routines taking segment:offset addresses (CopyWords, the screen
/// save, DOS and BIOS requests) can work on it. Element k is the little-endian word at
/// Offset(k) of Segment(). A new array holds zeros. An upper bound below 0 is a run-time error
/// (subscript out of range); an array the heap has no room for is one too (out of memory).
/// The memory goes back to the heap when the array is destroyed; an array that outlives its
/// session gives nothing back (the heap ended with the session).
class TARNVEX_API WordArray {
 public:
  /// An array of elements 0 to `upper_bound`, all zero.
  explicit WordArray(int16_t upper_bound);
  ~WordArray();
  WordArray(const WordArray&) = delete;
  WordArray& operator=(const WordArray&) = delete;

  /// The index of the last element.
  int16_t UpperBound() const { return upper_bound_; }
  /// The segment of the PC's memory where the elements start.
  uint16_t Segment() const { return segment_; }
  /// Offset of element k within Segment(); element 0 is at offset 0.
  static uint16_t Offset(int16_t k = 0) { return static_cast<uint16_t>(k * 2); }

  /// Element k; an index outside 0 to the upper bound is a run-time error (subscript out of
  /// range).
  int16_t Get(int k) const;
  /// Sets element k to `value`; an index outside 0 to the upper bound is a run-time error
  /// (subscript out of range).
  void Set(int k, int16_t value);

 private:
  void Check(int k) const;

  int16_t upper_bound_;
  uint16_t segment_ = 0;
  const void* session_;
};

}  // namespace tarnvex::runtime
