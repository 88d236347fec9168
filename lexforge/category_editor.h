// The category editor, its one-line entry field and the category file it writes.
#pragma once

#include <cstdint>
#include <string>

#include "lexforge/lexforge.h"

namespace tarnvex::lexforge {

// Asks the category number, title, number of words and the words, and writes the category
// file. Returns the main menu, or itself when the operator asks to start over.
Screen CategoryEditor(EditorValues& values);

// Reads one entry: on the way in `text` holds as many blanks as the field takes characters;
// on the way out it holds what was typed, without trailing blanks ("" for nothing).
void InputField(std::string& text);

// The code of the next key's first character with letters in capitals, or 0 when no key
// waits (and for extended keys, whose first character is 0). Never waits.
int16_t ReadKeyCode();

// The prompt of field 1 to 4: the first 60 characters of its label, the field's value and 30
// blanks.
std::string PromptLine(int field, const EditorValues& values);

// The name of the category file for a category number: "CAT", the last two characters of
// "0" and the number, ".DAT".
std::string CategoryFile(int16_t CategoryNumber);

}  // namespace tarnvex::lexforge
