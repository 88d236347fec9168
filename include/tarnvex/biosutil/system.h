/// @file
/// BIOSUTIL's system information and printer routines: DOS version, equipment, memory, the
/// verify switch, video mode and adapter, printer status and print screen.
#pragma once

#include <cstdint>
#include <string>

#include <tarnvex/export.h>

namespace tarnvex::biosutil {

/// version = DOS's major and minor version joined by ".", with no zero put before the minor
/// one: "5.0" for DOS 5.00, "3.30", "3.1". (INT 21h function 30h.)
TARNVEX_API void DosVersion(std::string& version);

/// The installed equipment, from the BIOS equipment word (INT 11h): printers 0 to 3, serial
/// ports 0 to 7, game port 1 or 0, maths coprocessor 1 or 0, floppy drives 0 to 4 (0 when
/// the word says no floppy drive is present, whatever its drive count holds).
TARNVEX_API void EquipmentList(int16_t& printers, int16_t& serial_ports, int16_t& game_port,
                               int16_t& coprocessor, int16_t& floppy_drives);

/// kilobytes = conventional memory, such as 640. (INT 12h.)
TARNVEX_API void MemorySize(int16_t& kilobytes);

/// state = 1 when DOS verifies disk writes, 0 when not. (INT 21h function 54h.)
TARNVEX_API void GetVerify(int16_t& state);
/// Turns DOS's write verification on for a state of exactly 1 and off for any other value.
/// (INT 21h function 2Eh.)
TARNVEX_API void SetVerify(int state);

/// The video mode (3 for 80-column colour text, 7 for monochrome), the number of text
/// columns and the active display page. (INT 10h function 0Fh.)
TARNVEX_API void VideoState(int16_t& mode, int16_t& columns, int16_t& page);

/// type = the initial video mode field of the equipment word: 1 for 40 x 25 colour, 2 for
/// 80 x 25 colour, 3 for 80 x 25 monochrome, 0 for an adapter with its own video BIOS.
TARNVEX_API void VideoAdapter(int16_t& type);

/// The state of parallel printer `port` (1 is the first, LPT1): status = 0 for a printer that
/// is selected, reports no error and has paper; otherwise the sum of 0800h (I/O error), 1000h
/// (not selected) and 2000h (out of paper). (INT 17h function 02h.)
TARNVEX_API void PrinterStatus(int port, int16_t& status);
/// ready = 0 when the printer's status is exactly 1000h (not selected and nothing else), 1 for
/// every other status, those with an I/O error or without paper included.
TARNVEX_API void PrinterReady(int port, int16_t& ready);

/// Asks the BIOS to print the text screen. (INT 05h.)
TARNVEX_API void PrintScreen();

}  // namespace tarnvex::biosutil
