// BIOSUTIL's searches and deletions on real directories, used as DOS programs use them:
// search, then act on each name found. Aliases never move and searches never skip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <tarnvex/biosutil/files.h>

#include "tests/support/case_name.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/temp_dir.h"

using namespace tarnvex;

namespace {

struct Found {
  std::string name;
  uint32_t size = 0;
  uint8_t attributes = 0;
};

Found Decode(const std::string& buffer) {
  Found found;
  found.attributes = static_cast<uint8_t>(buffer[21]);
  for (int i = 0; i < 4; ++i) {
    found.size |= uint32_t{static_cast<uint8_t>(buffer[static_cast<size_t>(26 + i)])} << (8 * i);
  }
  found.name = buffer.substr(30, buffer.find('\0', 30) - 30);
  return found;
}

// Drive D: is a fresh directory; the test runs in another (C:'s current directory).
class SearchDeleteTest : public testing_support::MachineTest {
 protected:
  SearchDeleteTest() { machine.drives.Map('D', drive_dir.path()); }

  // Every entry a whole search yields, in order.
  std::vector<Found> Search(const std::string& spec, uint16_t mask = 0x3F) {
    std::vector<Found> found;
    std::string buffer;
    int16_t err = 0;
    for (biosutil::FindFirstEntry(spec, buffer, err, static_cast<int16_t>(mask)); err == 0;
         biosutil::FindNextEntry("", buffer, err, static_cast<int16_t>(mask))) {
      found.push_back(Decode(buffer));
    }
    return found;
  }
  // The DOS name of each host entry of drive D:'s root, as a search shows it.
  std::map<std::string, std::string> DosNames() {
    std::map<std::string, std::string> names;
    for (const Found& f : Search("D:\\*.*")) {
      names[std::filesystem::path(machine.Resolve("D:\\" + f.name).path).filename()] = f.name;
    }
    return names;
  }
  void Touch(const std::string& name, const std::string& bytes = "") {
    drive_dir.Write(name, bytes);
  }

  testing_support::TempDir process_dir;
  testing_support::TempDir drive_dir{false};
};

TEST_F(SearchDeleteTest, DeletingTheEmptyFilesKeepsTheOthers) {
  Touch("monthly_a");
  Touch("monthly_b");
  Touch("monthly_c", "fourteen bytes");
  std::string buffer;
  int16_t err = 0;
  for (biosutil::FindFirstEntry("D:\\*.*", buffer, err, 0); err == 0;
       biosutil::FindNextEntry("", buffer, err, 0)) {
    const Found found = Decode(buffer);
    if (found.size != 0) continue;
    int16_t ok = 0;
    biosutil::DeleteFile("D:\\" + found.name, ok);
    EXPECT_EQ(ok, 1) << found.name;
  }
  EXPECT_EQ(drive_dir.Listing(), "monthly_c");
}

TEST_F(SearchDeleteTest, SearchThenDeleteEachEmptiesALargeDirectory) {
  constexpr int kFiles = 20000;
  for (int i = 0; i < kFiles; ++i) {
    Touch(i % 2 == 0 ? "F" + std::to_string(i) + ".DAT"
                     : "a long file name " + std::to_string(i) + ".text");
  }
  std::string buffer;
  int16_t err = 0;
  int deleted = 0;
  for (biosutil::FindFirstEntry("D:\\*.*", buffer, err, 0); err == 0;
       biosutil::FindNextEntry("", buffer, err, 0)) {
    int16_t ok = 0;
    biosutil::DeleteFile("D:\\" + Decode(buffer).name, ok);
    deleted += ok;
  }
  EXPECT_EQ(deleted, kFiles);
  EXPECT_EQ(drive_dir.Listing(), "");
}

// Removes a directory's contents and then the directory, as a DOS program does: one search
// per directory, open while the ones below it run.
void RemoveTree(const std::string& dir, int& removed) {
  std::string buffer;
  int16_t err = 0;
  for (biosutil::FindFirstEntry(dir + "\\*.*", buffer, err, 0x10); err == 0;
       biosutil::FindNextEntry("", buffer, err, 0x10)) {
    const Found found = Decode(buffer);
    if (found.name == "." || found.name == "..") continue;
    int16_t ok = 0;
    if ((found.attributes & 0x10) != 0) {
      RemoveTree(dir + "\\" + found.name, removed);
    } else {
      biosutil::DeleteFile(dir + "\\" + found.name, ok);
      removed += ok;
    }
  }
  int16_t ok = 0;
  biosutil::RemoveDir(dir, ok);
  removed += ok;
}

TEST_F(SearchDeleteTest, RecursiveDeleteLeavesNothing) {
  // 105 directories and 105 files, long and short names, three levels deep.
  int made = 0;
  for (int a = 0; a < 5; ++a) {
    const std::string top = "Top directory " + std::to_string(a);
    std::filesystem::create_directory(drive_dir.File(top));
    Touch(top + "/file " + std::to_string(a) + ".txt");
    made += 2;
    for (int b = 0; b < 20; ++b) {
      const std::string mid = top + "/" + (b % 2 ? "sub" : "a long sub ") + std::to_string(b);
      std::filesystem::create_directory(drive_dir.File(mid));
      Touch(mid + "/F" + std::to_string(b) + ".TXT");
      made += 2;
    }
  }
  std::filesystem::create_directory(drive_dir.File("Top directory 0/sub 1 below"));
  Touch("Top directory 0/sub 1 below/last one.txt");
  made += 2;
  ASSERT_EQ(made, 212);
  int removed = 0;
  std::string buffer;
  int16_t err = 0;
  std::vector<std::string> tops;
  for (biosutil::FindFirstEntry("D:\\*.*", buffer, err, 0x10); err == 0;
       biosutil::FindNextEntry("", buffer, err, 0x10)) {
    RemoveTree("D:\\" + Decode(buffer).name, removed);
  }
  EXPECT_EQ(removed, made);
  EXPECT_EQ(drive_dir.Listing(), "");
}

// A change made to drive D: between two looks at its names.
struct ChangeCase {
  const char* label;
  void (*change)(const testing_support::TempDir& dir);
};

class AliasStabilityTest : public SearchDeleteTest,
                           public testing::WithParamInterface<ChangeCase> {};

TEST_P(AliasStabilityTest, EveryEntryKeepsItsName) {
  for (const char* name : {"monthly_a", "monthly_b", "monthly_c", "Quarterly report.doc",
                           "quarterly summary.doc", "x.y.z", "README.TXT", "notes"}) {
    Touch(name);
  }
  const auto before = DosNames();
  GetParam().change(drive_dir);
  const auto after = DosNames();
  std::set<std::string> unique;
  for (const auto& [host, dos] : after) EXPECT_TRUE(unique.insert(dos).second) << dos;
  for (const auto& [host, dos] : before) {
    if (!std::filesystem::exists(drive_dir.File(host))) continue;
    ASSERT_TRUE(after.contains(host)) << host;
    EXPECT_EQ(after.at(host), dos) << host;
  }
  // Each name still reaches its own entry.
  for (const auto& [host, dos] : after) {
    EXPECT_EQ(std::filesystem::path(machine.Resolve("D:\\" + dos).path).filename(), host) << dos;
  }
}

void Create(const testing_support::TempDir& dir, std::initializer_list<const char*> names) {
  for (const char* name : names) dir.Write(name, "");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AliasStabilityTest,
    testing::Values(ChangeCase{"CreateEarlierInByteOrder",
                               [](const auto& dir) {
                                 Create(dir, {"monthly_0", "Monthly a", "MONTHLY_"});
                               }},
                    ChangeCase{
                        "DeleteFirstOfFamily",
                        [](const auto& dir) { std::filesystem::remove(dir.File("monthly_a")); }},
                    ChangeCase{"DeleteThenCreateInFamily",
                               [](const auto& dir) {
                                 std::filesystem::remove(dir.File("monthly_b"));
                                 Create(dir, {"monthly_d", "monthly_b2"});
                               }},
                    ChangeCase{"RenameBeside",
                               [](const auto& dir) {
                                 std::filesystem::rename(dir.File("monthly_a"),
                                                         dir.File("monthly_z"));
                               }},
                    ChangeCase{"ManyInOneFamily",
                               [](const auto& dir) {
                                 for (int i = 0; i < 300; ++i) {
                                   dir.Write("monthly_" + std::to_string(1000 + i), "");
                                 }
                               }},
                    ChangeCase{"AnotherProcessListsAndCreates",
                               [](const auto& dir) {
                                 // A second program, with its own memory of names, lists the
                                 // directory after a change and then makes more names there.
                                 const pid_t child = fork();
                                 if (child == 0) {
                                   std::filesystem::remove(dir.File("monthly_a"));
                                   pc::Machine other;
                                   host::Headless headless;
                                   headless.PlugInto(other);
                                   runtime::Session session(other);
                                   other.drives.Map('D', dir.path());
                                   Create(dir, {"monthly_e", "monthly_f"});
                                   std::string buffer;
                                   int16_t err = 0;
                                   for (biosutil::FindFirstEntry("D:\\*.*", buffer, err, 0);
                                        err == 0; biosutil::FindNextEntry("", buffer, err, 0)) {
                                   }
                                   Create(dir, {"monthly_g"});
                                   _exit(0);
                                 }
                                 int status = 0;
                                 waitpid(child, &status, 0);
                               }}),
    testing_support::CaseName());

// DOS names are code page 437, host names UTF-8: each crosses over as the other's form.
TEST_F(SearchDeleteTest, NamesCrossInCodePage437) {
  Touch("caf\xC3\xA9.txt");         // café.txt
  Touch("price \xE2\x82\xAC.txt");  // the euro sign, which the code page lacks
  int16_t ok = 0;
  biosutil::MakeDir("D:\\m\x81sik", ok);  // ü, 81h
  ASSERT_EQ(ok, 1);
  EXPECT_TRUE(std::filesystem::is_directory(drive_dir.File("M\xC3\xBCSIK"))) << drive_dir.Listing();
  const auto names = DosNames();
  EXPECT_EQ(names.at("caf\xC3\xA9.txt"), "CAF\x90.TXT");  // É, 90h
  EXPECT_EQ(names.at("M\xC3\xBCSIK"), "M\x9ASIK");        // Ü, 9Ah
  const std::string& euro = names.at("price \xE2\x82\xAC.txt");
  EXPECT_NE(euro.find('~'), std::string::npos) << euro;
  // Either case of the letter reaches the file; the alias reaches its own.
  std::string attributes;
  biosutil::GetAttributes("D:\\caf\x82.txt", attributes, ok);
  EXPECT_EQ(ok, 1);
  biosutil::DeleteFile("D:\\" + euro, ok);
  EXPECT_EQ(ok, 1);
  biosutil::DeleteFile("D:\\CAF\x90.TXT", ok);
  EXPECT_EQ(ok, 1);
  biosutil::RemoveDir("D:\\M\x9ASIK", ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(drive_dir.Listing(), "");
}

// Searches of stable entries while other entries come and go, the same directory is looked
// up and searched afresh, and its listing is pushed out of the machine's cache.
TEST_F(SearchDeleteTest, SearchesUnderChurnFindEachStableEntryOnce) {
  std::set<std::string> stable;
  for (int i = 0; i < 300; ++i) {
    const std::string name =
        i % 2 ? "stable long name " + std::to_string(i) + ".dat" : "S" + std::to_string(i) + ".DAT";
    Touch(name);
  }
  for (const auto& [host, dos] : DosNames()) stable.insert(dos);
  for (int i = 0; i < 20; ++i)
    std::filesystem::create_directory(drive_dir.File("d" + std::to_string(i)));
  // Another process creates and deletes other entries all the while, one for each byte the
  // test sends it, so it keeps pace with the searches.
  int pace[2];
  ASSERT_EQ(pipe(pace), 0);
  const pid_t churner = fork();
  if (churner == 0) {
    close(pace[1]);
    std::mt19937 random(99);
    char byte = 0;
    for (unsigned n = 0; read(pace[0], &byte, 1) == 1; ++n) {
      const std::string name =
          drive_dir.File("outside churn " + std::to_string(random() % 400) + (n % 3 ? ".tmp" : ""));
      if (n % 2) {
        close(open(name.c_str(), O_CREAT | O_WRONLY, 0644));
      } else {
        unlink(name.c_str());
      }
    }
    _exit(0);
  }
  close(pace[0]);
  std::mt19937 random(1234);
  std::vector<std::string> churn;
  for (int search = 0; search < 12; ++search) {
    std::map<std::string, int> seen;
    std::string buffer;
    int16_t err = 0;
    int step = 0;
    for (biosutil::FindFirstEntry("D:\\*.*", buffer, err, 0); err == 0;
         biosutil::FindNextEntry("", buffer, err, 0), ++step) {
      ++seen[Decode(buffer).name];
      ASSERT_EQ(write(pace[1], "x", 1), 1);
      // In-process churn: entries that sort anywhere among the stable ones.
      const std::string name =
          (random() % 2 ? "churn long " : "C") + std::to_string(random() % 2000);
      if (random() % 3 && !churn.empty()) {
        const size_t at = random() % churn.size();
        int16_t ok = 0;
        biosutil::DeleteFile("D:\\" + churn[at], ok);
        churn.erase(churn.begin() + static_cast<long>(at));
      } else {
        Touch(name);
        churn.push_back(name);
      }
      if (step % 50 == 0) {
        int16_t found = 0;
        biosutil::AnyFileExists("D:\\S0.DAT", found);
        EXPECT_EQ(found, 1);
      }
      if (step % 97 == 0) {
        // Enough other directories searched to push this one's listing out of the cache.
        for (int i = 0; i < 20; ++i) {
          std::string other;
          int16_t other_err = 0;
          biosutil::FindFirstEntry("D:\\D" + std::to_string(i) + "\\*.*", other, other_err, 0);
        }
      }
    }
    for (const std::string& name : stable) {
      EXPECT_EQ(seen[name], 1) << "search " << search << ": " << name;
    }
    for (const auto& [name, times] : seen) EXPECT_EQ(times, 1) << name;
  }
  close(pace[1]);
  waitpid(churner, nullptr, 0);
}

}  // namespace
