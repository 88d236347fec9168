// Making a category from a word list, as the editor would have written it from the keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnvex::lexforge {

// The status of a category refused for what it was given: its number, its title or its
// word list. Nothing is written then.
inline constexpr int kRefused = 3;

// On the current run-time session: writes the category file of `number` (the editor's name
// rule) in the current directory with `title` and the words of the list in the file
// `list_path` (a host path; "" for standard input), read through the machine's disk, through the
// same file services, in the same order and with the same capitals and line ends as the editor. The
// file is opened before the list is read, as the editor opens it before the first word, and
// replaces an existing category only when it is complete: a list that is refused, a run-time error
// or a signal leaves the old file as it was. The list must be a regular file (standard input may be
// anything). `list_name` names the list in messages.
//
// Returns normally once the category is written. A refused number, title or list ends the
// program with kRefused, each reason in `messages` ("words.txt:3: word of 27 characters,
// over 25"); a file that cannot be created or written is a run-time error, as in the editor.
void MakeCategory(const std::string& number, const std::string& title, const std::string& list_path,
                  const std::string& list_name, std::vector<std::string>& messages);

}  // namespace tarnvex::lexforge
