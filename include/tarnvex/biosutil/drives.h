/// @file
/// BIOSUTIL drives and disks: the current drive, the drives that exist, media and space.
#pragma once

#include <cstdint>
#include <string>

#include <tarnvex/export.h>

namespace tarnvex::biosutil {

/// @file
/// @details A drive is named by a text whose first character is its letter, in either case
/// ("c", "C:"). Results reported as ok are 1 (yes) or 0 (no).

/// drive = the current drive's letter and a colon ("C:"). DOS function 19h.
TARNVEX_API void GetDrive(std::string& drive);

/// Makes the drive of drive's first letter current (DOS function 0Eh), then reads the current
/// drive back. ok = 1 when the letter read back equals the whole upper-cased text: "d" on a
/// machine with drive D makes it current and gives 1; "D:" makes it current and gives 0
/// (the text is longer than the letter); "" does nothing and gives 0. DOS leaves the current
/// drive alone for a letter that names no drive.
TARNVEX_API void SetDrive(const std::string& drive, int16_t& ok);

/// ok = 1 when the drive can be made current. The current drive is the same afterwards.
TARNVEX_API void DriveExists(const std::string& drive, int16_t& ok);

/// Appends to list the letters of the drives that exist, A to Z ("C" on a machine with
/// drive C alone). The list is not emptied first.
TARNVEX_API void ListDrives(std::string& list);

/// The kind of medium in a drive, from the media byte DOS reports (function 1Ch):
///   F0h "3.5 inch DS/HD, or Other." 0       F8h "Fixed Disk Drive." 1
///   F9h "5.25 inch DS/HD, or 3.5 inch DS/DD." 2
///   FCh "5.25 inch SS/DD." 3                FDh "5.25 inch DS/DD." 4
///   FEh "5.25 inch SS/DD, 8 Sector." 5      FFh "5.25 inch DS/DD, 8 Sector." 6
/// An empty drive is first replaced by GetDrive's result. Another media byte, or a drive
/// that does not exist, leaves text and code as they were.
TARNVEX_API void DriveMediaType(std::string& drive, std::string& text, int16_t& code);

/// The words DOS reports for a drive's size (function 36h): total clusters, sectors per
/// cluster, bytes per sector and free clusters, each as the 16-bit word DOS returns. An
/// empty drive is first replaced by GetDrive's result. For a drive that does not exist DOS
/// returns FFFFh (-1) in sectors per cluster, which is passed on.
TARNVEX_API void DiskClusters(std::string& drive, int16_t& total_clusters,
                              int16_t& sectors_per_cluster, int16_t& bytes_per_sector,
                              int16_t& free_clusters);

/// A drive's size in bytes: total, free, and used (total - free), from DiskClusters' words
/// taken as unsigned. An empty drive is first replaced by GetDrive's result.
TARNVEX_API void DiskSpace(std::string& drive, int32_t& total, int32_t& free, int32_t& used);

}  // namespace tarnvex::biosutil
