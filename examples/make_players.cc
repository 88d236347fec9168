// Writes the sample player file: make_players > examples/player.dat
//
// Each record is the game's 100 bytes: name (30, blank padded), home town (30), date of the
// last call as MM-DD-YYYY (10), score as a little-endian IEEE single (4), games played as a
// little-endian 32-bit number (4) and the last word guessed (22, blank padded). One record is
// a deleted player and one was never filled; the game keeps both in place.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct Sample {
  const char* name;
  const char* town;
  const char* last_call;
  float score;
  uint32_t games;
  const char* last_word;
};

constexpr std::array<Sample, 14> kSamples = {{
    {"Wendel Okafor", "Duluth, MN", "03-02-2026", 1480.0f, 61, "LANTERN"},
    {"Marisol Teague", "Fort Smith, AR", "03-11-2026", 2315.0f, 88, "QUIVER"},
    {"DELETED", "", "", 2990.0f, 0, ""},
    {"Jory Blankenship", "Bangor, ME", "02-27-2026", 950.0f, 40, "HARBOR"},
    {"The Night Owl", "Tacoma, WA", "03-13-2026", 2315.0f, 97, "MARROW"},
    {"Ansel Vukovich", "Erie, PA", "01-30-2026", 312.5f, 12, "CINDER"},
    {"", "", "", 0.0f, 0, ""},
    {"Priya Castellanos", "Yuma, AZ", "03-09-2026", 1775.0f, 70, "FATHOM"},
    {"Dot Hargreave", "Macon, GA", "03-12-2026", 64.0f, 3, "BRISK"},
    {"Lucius Ferreira", "Pueblo, CO", "02-14-2026", 1210.0f, 52, "TANGLE"},
    {"Sysop", "Duluth, MN", "03-14-2026", 3600.0f, 140, "ZEPHYR"},
    {"Bertram Oyelaran", "Muncie, IN", "03-01-2026", 505.0f, 23, "GOBLET"},
    {"Kestrel", "Billings, MT", "03-10-2026", 2044.0f, 81, "PARAPET"},
    {"Old Man Rusk", "Enid, OK", "12-24-2025", -40.0f, 9, "JINX"},
}};

void Field(std::string& record, const char* text, size_t width) {
  std::string field(text);
  field.resize(width, ' ');
  record += field;
}

void LittleEndian(std::string& record, uint32_t value) {
  for (int i = 0; i < 4; ++i) record += static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

int main() {
  std::string file;
  for (const Sample& s : kSamples) {
    std::string record;
    Field(record, s.name, 30);
    Field(record, s.town, 30);
    Field(record, s.last_call, 10);
    LittleEndian(record, std::bit_cast<uint32_t>(s.score));
    LittleEndian(record, s.games);
    Field(record, s.last_word, 22);
    file += record;
  }
  return std::fwrite(file.data(), 1, file.size(), stdout) == file.size() ? 0 : 1;
}
