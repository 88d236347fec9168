// The tour's SCRNUTIL demonstrations: every routine of the screen toolkit and the bit helpers.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <tarnvex/runtime/console.h>
#include <tarnvex/runtime/far_memory.h>
#include <tarnvex/runtime/numbers.h>
#include <tarnvex/scrnutil/bits.h>
#include <tarnvex/scrnutil/edit_field.h>
#include <tarnvex/scrnutil/list_chooser.h>
#include <tarnvex/scrnutil/marquee.h>
#include <tarnvex/scrnutil/menu.h>
#include <tarnvex/scrnutil/pager.h>
#include <tarnvex/scrnutil/pick_list.h>
#include <tarnvex/scrnutil/print.h>
#include <tarnvex/scrnutil/screen_save.h>
#include <tarnvex/scrnutil/window.h>

#include "examples/tour/tour.h"

using namespace tarnvex;

namespace tour {

namespace {

// Runs each screen routine with fixed sample data, or with a value typed by the operator, and
// reports what came back through ShowResult. A demo first sets the help line and, where Esc needs
// other handling than the routine's own, the Escape mode; then it calls the routine. Results come
// back through variables passed in, so these are set up before each call. Lists carry an unused or
// title entry at index 0, which makes a returned choice usable as an index directly.
void ShowPick(int16_t choice, const std::vector<std::string>& items) {
  ShowResult(choice == 0 ? "PickList was cancelled with Esc: choice 0"
                         : "PickList returned " + Number(choice) + ": " +
                               items[static_cast<size_t>(choice)]);
}

void Line(int row, std::string_view text) {
  int16_t column = 8;
  scrnutil::PrintAt(row, column, 15, kBackdropBg, text);
}

// The text the pagers show.
std::vector<std::string> AboutLines() {
  // The empty first entry is a placeholder, as the pagers count lines from 1. The text proper is
  // entries 1 to 31.
  return {
      "",
      " SCRNUTIL draws straight into the PC's text screen of 80x25 cells.",
      "",
      " FastPrint     a text in one colour attribute; the cursor stays",
      " DrawBox       a window in one of four frame sets, with a shadow",
      " DrawDivider   a line across a window that joins its frame",
      " PrintAt       a text at a place, or centred, in given colours",
      " WaitSeconds   a pause in whole seconds",
      " ErrorBeep     the refusal sound",
      " MenuBar       a one-row menu worked with Left, Right and Enter",
      " PickList      a pop-up menu, with a bar or with hot keys",
      " PromptKey     asks for one printable key",
      " Marquee       turns a line of text until a key comes",
      " TextPager     this window: Up, Down, PgUp, PgDn, Home, End, Esc",
      " ScrollRegion  moves part of the screen by whole lines",
      " ListChooser   a list with a bar, and marks made with the space bar",
      " EditField     one line of input with insert, overwrite, word keys",
      " SaveScreen    the screen into a word array",
      " RestoreScreen the word array back onto the screen",
      " CopyWords     words from one segment:offset address to another",
      "",
      " The bit helpers work on 16-bit values:",
      " TestBit, SetBit          one bit of a value",
      " WordToBinary             a value as 16 binary digits",
      " BinaryToWord             16 binary digits as a value",
      " TestBitText, SetBitText  one digit of such a text",
      " SplitWord, JoinWord      the high and low bytes",
      "",
      " Every routine is declared, with what it does, in its header",
      " under scrnutil/; the tour's own code is in examples/tour/.",
      "",
      " Esc leaves the pager.",
  };
}

}  // namespace

void WindowsDemo() {
  // Styles 1 to 4 with a horizontal divider of the same set, 5 to 8 (shadowed) with a vertical
  // one that joins the same frame.
  constexpr int kVertical[] = {5, 7, 6, 8};
  for (int style = 1; style <= 8; ++style) {
    // Four boxes stand in each of two bands. Their left edges are 3, 22, 41 and 60, so the
    // 16-column boxes have three free columns between them and the last ends at column 75. Style
    // 7, for example, lands at row 11, column 41.
    const int top = style <= 4 ? 3 : 11, left = 3 + (style - 1) % 4 * 19;
    const std::string title = " Style " + Number(style) + " ";
    scrnutil::DrawBox(top, left, top + 5, left + 15, style, kFrameFg, kWindowBg, title);
    if (style <= 4) {
      scrnutil::DrawDivider(top + 3, left, top + 3, left + 15, style, kFrameFg, kWindowBg);
    } else {
      // The table is indexed from style 5 and swaps the middle two: a box of style 6 takes divider
      // style 7, and a box of style 7 takes divider style 6.
      scrnutil::DrawDivider(top, left + 12, top + 5, left + 12, kVertical[style - 5], kFrameFg,
                            kWindowBg);
    }
    // An attribute is the background times 16 plus the text colour. The nine letters fill columns
    // left + 2 to left + 10, short of the vertical divider at left + 12 and above the horizontal
    // one at top + 3.
    scrnutil::FastPrint("FastPrint", top + 2, left + 2, kWindowBg * 16 + kWindowFg);
  }
  scrnutil::DrawBox(18, 30, 20, 50, 0, kWindowFg, 4, "");
  scrnutil::FastPrint("Style 0: no frame", 19, 32, 4 * 16 + 15);
  ShowResult("DrawBox styles 0 to 8, DrawDivider joins, FastPrint texts");
}

void MenuBarDemo() {
  Help("Left/Right move   Enter chooses   Esc goes back");
  Escape(EscapeKey::kGoesBack);  // MenuBar itself has no way out but a choice
  int16_t choice = 0;
  // These words must match the bar's text below in number and order, because the returned choice
  // counts from 1 and is looked up here.
  const std::string_view kWords[] = {"Open", "Save", "Print", "Quit"};
  scrnutil::MenuBar(10, 20, 5, 1, 10, 6, "Open Save Print Quit", "Choose one", choice);
  ShowResult("MenuBar returned " + Number(choice) + ": " + std::string(kWords[choice - 1]));
}

void PickListBarDemo() {
  Help("Up/Down move   Enter chooses   Esc cancels");
  // "Colours" is the title, entry 0, so the count passed below is 5 and a returned 2 is "Green".
  const std::vector<std::string> items = {"Colours", "Red", "Green", "Blue", "Cyan", "Magenta"};
  int16_t choice = -1;  // Escape may cancel
  scrnutil::PickList(6, 30, 5, 0, kWindowFg, kFrameFg, kWindowBg, 5, items, "", choice);
  ShowPick(choice, items);
}

void PickListLetterDemo() {
  Help("Type Y, N or C (small or capital)   Esc cancels");
  // The hot key of each item stands in brackets, as the letter to type.
  const std::vector<std::string> items = {"Save changes?", "[Y]es, save them",
                                          "[N]o, throw them away", "[C]ancel", "Your answer"};
  int16_t choice = -1;
  // The 1 after the row count selects hot keys instead of the bar. The letters "YNC" line up with
  // entries 1 to 3; the last entry is the prompt and has no key.
  scrnutil::PickList(6, 26, 6, 1, kWindowFg, kFrameFg, kWindowBg, 4, items, "YNC", choice);
  ShowPick(choice, items);
}

void PromptKeyDemo() {
  Help("Blank, Enter and arrows are refused with the refusal sound   Esc goes back");
  Escape(EscapeKey::kGoesBack);
  // A column of 0 asks for a centred prompt, and the column actually used comes back in the same
  // variable for the result line.
  int16_t column = 0;
  std::string key;
  scrnutil::PromptKey(12, column, 15, 4, "Press a letter, digit or sign", key);
  // The cast to unsigned char makes a key above 127 show its real code: 81h reads 129 and not
  // -127.
  ShowResult("PromptKey returned '" + key + "' (code " +
             Number(static_cast<unsigned char>(key[0])) + "), prompt centred from column " +
             Number(column));
}

void MarqueeDemo() {
  Help("Any key stops it");
  int16_t column = 0;
  // The blanks at the end of the text keep its tail apart from its head as it turns round.
  scrnutil::Marquee(12, column, 14, kBackdropBg,
                    "*** SCRNUTIL turns this text one place every tenth of a second ***   ");
  ShowResult("Marquee stopped at the key");
}

void SaveRestoreDemo() {
  for (int row = 3; row <= 21; ++row) {
    // Rows 3 to 21 are filled with the letters A to S, so a misplaced row would show after the
    // restore. The background runs from 1 to 7 and the attribute never passes 127, which leaves
    // the blink bit clear; row 3 gets 4 * 16 + 15 = 79.
    scrnutil::FastPrint(std::string(78, static_cast<char>('A' + row - 3)), row, 2,
                        (row % 7 + 1) * 16 + 15);
  }
  runtime::WordArray buffer(scrnutil::kScreenBufferBound);
  // Saving comes before the new help line, so RestoreScreen also puts back the help row as it was
  // at this point.
  scrnutil::SaveScreen(buffer);
  Help("The screen is saved; a key puts a window over it");
  scrnutil::WaitKey();
  scrnutil::DrawBox(8, 15, 14, 65, 5, kFrameFg, 4, " A window over the screen ");
  scrnutil::FastPrint("Whatever was under this window comes back", 10, 19, 4 * 16 + 15);
  scrnutil::FastPrint("when a key is pressed: RestoreScreen.", 12, 19, 4 * 16 + 15);
  scrnutil::WaitKey();
  scrnutil::RestoreScreen(buffer);
  ShowResult("RestoreScreen put back all 2000 cells");
}

void ListChooserDemo() {
  Help("Up/Down/PgUp/PgDn/Home/End move  Space marks  Enter chooses  Esc goes back");
  Escape(EscapeKey::kGoesBack);
  // The empty entry 0 makes item numbers and indexes agree.
  std::vector<std::string> items = {""};
  const char* const kNames[] = {"apple", "birch", "cedar", "daisy", "elder", "fern"};
  for (int i = 1; i <= 30; ++i) {
    const std::string number = Number(i);
    // Pads the number to two places, so item 7 is "Item  7  apple". The subtraction is unsigned
    // and holds for numbers of one or two digits; a list past 99 items would need a wider field.
    items.push_back("Item " + std::string(2 - number.size(), ' ') + number + "  " +
                    kNames[(i - 1) % 6]);
  }
  int16_t visible = 12, choice = 0;
  std::string marks = "Y";
  scrnutil::ListChooser(4, 20, kWindowFg, kFrameFg, kWindowBg, 1, 30, visible, 30, items,
                        " Choose and mark ", choice, marks);
  ShowResult("ListChooser returned " + Number(choice) + ", marks " + marks);
}

void EditFieldDemo() {
  Help("Ins  Ctrl+arrows  Ctrl+T/D delete  Enter ends  Esc empties, twice goes back");
  Escape(EscapeKey::kSecondGoesBack);
  int16_t column = 0, length = -30;
  // The text is edited in place: it goes in as the starting value and comes out as the result.
  std::string text = "Edit this text";
  scrnutil::EditField(12, column, length, 15, kBackdropBg, "Your text:", text);
  ShowResult("EditField returned \"" + text + "\"");
}

void PagerDemo() {
  Help("Up/Down/PgUp/PgDn/Home/End move   Esc leaves");
  const std::vector<std::string> lines = AboutLines();
  int16_t visible = 14;
  // The last line's number is the size less one, 31 for this text, because entry 0 is not a line.
  scrnutil::TextPager(4, 6, 15, 10, 1, 1, static_cast<int>(lines.size()) - 1, visible, 68, lines,
                      " About the toolkit ", 0);
  ShowResult("TextPager was left with Esc");
}

void PagerAutomaticDemo() {
  Help("It scrolls by itself   Space pauses and resumes   Esc goes back");
  Escape(EscapeKey::kGoesBack);
  const std::vector<std::string> lines = AboutLines();
  int16_t visible = 8;
  // The final argument is 1 here for scrolling without keys, and 0 in PagerDemo.
  scrnutil::TextPager(6, 6, 15, 10, 1, 6, 11, visible, 68, lines, " Scrolling by itself ", 1);
  ShowResult("TextPager reached the end and took the key");
}

namespace {

// The typed text's number when it is a whole number from -32768 to 65535 (blanks around it
// allowed); nothing otherwise.
std::optional<int32_t> WordOf(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // This test must come before the trimming, as substr throws when it is given npos as a start.
  if (first == std::string_view::npos) return std::nullopt;
  // For "  258 " first is 2 and the last digit is at 4, so three characters remain.
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  int32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // A number too large for 32 bits gives an error, and "12a" stops before the end of the text;
  // both are refused. A leading minus is accepted, a leading plus is not.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The range joins the signed and the unsigned readings of a 16-bit word.
  if (number < -32768 || number > 65535) return std::nullopt;
  return number;
}

}  // namespace

// Asks until the text is a valid word, then sends that one value through each bit helper. With the
// default 258 the rows can be checked by hand.
void BitsDemo() {
  Help("A number from -32768 to 65535, then Enter   Esc empties, twice goes back");
  Escape(EscapeKey::kSecondGoesBack);
  std::string text = "258";
  std::optional<int32_t> typed;
  for (;;) {
    int16_t column = 8, length = -8;
    scrnutil::EditField(4, column, length, 15, kBackdropBg, "Value:", text);
    typed = WordOf(text);
    if (typed) break;
    // Refused: nothing is guessed from a text that is not such a number.
    scrnutil::ErrorBeep();
    int16_t left = 8;
    // Seventy blanks wipe the previous refusal, whose tail would otherwise show behind a shorter
    // one.
    scrnutil::PrintAt(6, left, 14, kBackdropBg, std::string(70, ' '));
    // For a text of blanks alone npos + 1 is 0, so the message shows empty quotes.
    std::string shown = text.substr(0, text.find_last_not_of(' ') + 1);
    scrnutil::PrintAt(6, left, 14, kBackdropBg,
                      "Refused: \"" + shown + "\" is not a whole number from -32768 to 65535");
  }
  int16_t left = 8;
  // Clears a refusal left from an earlier try.
  scrnutil::PrintAt(6, left, 14, kBackdropBg, std::string(70, ' '));
  // 32768 to 65535 keep their 16 bits and read back as negative words.
  const auto value = static_cast<int16_t>(static_cast<uint16_t>(*typed));

  std::string binary;
  scrnutil::WordToBinary(value, binary);
  Line(7, "WordToBinary      " + binary);
  std::string set_bits;
  // Running from 15 down lists the highest bit first: 258 gives "8 1".
  for (int bit = 15; bit >= 0; --bit) {
    int16_t on = 0;
    scrnutil::TestBit(value, bit, on);
    if (on == 1) set_bits += " " + Number(bit);
  }
  Line(8, "TestBit           bits set:" + (set_bits.empty() ? std::string(" none") : set_bits));
  int16_t high = 0, low = 0, joined = 0;
  // 258 splits into high byte 1 and low byte 2, and JoinWord makes 258 of them again.
  scrnutil::SplitWord(value, high, low);
  Line(9, "SplitWord         high byte " + Number(high) + ", low byte " + Number(low));
  scrnutil::JoinWord(high, low, joined);
  Line(10, "JoinWord          back to " + Number(joined));
  int16_t digit = 0;
  scrnutil::TestBitText(binary, 0, digit);
  Line(11, "TestBitText       bit 0 of the digits is " + Number(digit));
  int16_t flipped = value;
  // Works on a copy, as value is still needed for the result. Bit 15 is the sign, so 258 becomes
  // -32510.
  scrnutil::SetBit(flipped, 15, (value & 0x8000) != 0 ? 0 : 1);
  Line(12, "SetBit            bit 15 turned over: " + Number(flipped));
  // Another copy, so that binary still shows the unchanged value in the closing line. Setting bit
  // 0 of 258 makes the text read 259.
  std::string text_bits = binary;
  scrnutil::SetBitText(text_bits, 0, 1);
  int16_t from_text = 0;
  scrnutil::BinaryToWord(text_bits, from_text);
  Line(13, "SetBitText        bit 0 set: " + text_bits);
  Line(14, "BinaryToWord      of that text: " + Number(from_text));
  // The two differ for input from 32768 up, and then both readings are shown.
  ShowResult(*typed == value
                 ? "Value " + Number(value) + " is " + binary
                 : "Value " + Number(*typed) + " is the word " + Number(value) + ", " + binary);
}

}  // namespace tour
