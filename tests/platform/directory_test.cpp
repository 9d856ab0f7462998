// The directory search (wildcards, attributes, packed dates, sizes), the
// drives and the current directory.
#include <sys/time.h>
#include <time.h>

#include "platform/directory.h"
#include "platform_fixture.h"

namespace {

using DirectoryTest = PlatformDirTest;

TEST(Wildcards, MatchBaseAndExtensionApartIgnoringCase) {
  struct Case { const char* name; const char* pattern; bool matches; } cases[] = {
      {"SIDS.DBF", "*.DBF", true},    {"SIDS.DBF", "*.dbf", true},   {"SIDS.DBT", "*.DBF", false},
      {"SIDS", "*.DBF", false},       {"SIDS", "*", true},           {"SIDS.DBF", "*", false},
      {"SIDS.DBF", "*.*", true},      {"SIDS", "*.*", true},         {"SIDS.DBF", "S*.D?F", true},
      {"SIDS.DBF", "?.DBF", false},   {"S.DBF", "??.DBF", true},     {"SIDS.DBF", "????.DBF", true},
      {"SIDS.DBF", "SID.DBF", false}, {"SIDS.DB", "SIDS.DB?", true}, {"SIDS.DBF", "S*X.DBF", true},
      {"TALVOR.CLR", "TALVOR.CLR", true}, {"SIDS.DBF", "*.DBF       ", true},  // blanks ending a mask {"LONGNA~1.DBF", "*.DBF", true}, {"A.NTX", "*.N?X", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameMatchesPattern(c.name, c.pattern), c.matches) << c.name << " against " << c.pattern;
}

// Sets a file's modification time to a local calendar moment.
void SetLocalMtime(const char* path, int year, int month, int day, int hour, int minute, int second) {
  // struct tm counts years from 1900 and months from 0, so December 2026 goes in as 126 and 11.
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value lets mktime find out whether summer time held at that moment; a fixed 0 could
  // shift the hour read back by one.
  local.tm_isdst = -1;
  struct timeval times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  ASSERT_EQ(utimes(path, times), 0);
}

// The date packs as (year - 1980) * 512 + month * 32 + day, the time as hour * 2048 + minute * 32
// + second / 2. So 2026-12-22 14:30:05 gives year 46 and a seconds field of 2. Years outside 1980
// to 2107 are held at the nearer end and keep their month and day.
TEST_F(DirectoryTest, EntriesCarryAttributePackedDateAndSize) {
  Put("old.dbf", "");
  Put("new.dbf", "12345");
  Put("far.dbf", "");
  ASSERT_EQ(mkdir("sub.dbf", 0755), 0);
  // Setting the length makes a 5 GiB file without writing its bytes. The size does not fit 32
  // bits, so a narrower count would show here.
  int fd = open("big.dbf", O_CREAT | O_WRONLY, 0644);
  ASSERT_EQ(ftruncate(fd, 5ll << 30), 0);
  close(fd);
  // The times are set after all contents are in place, because a later write would renew them.
  SetLocalMtime("old.dbf", 1979, 6, 15, 10, 20, 31);
  SetLocalMtime("new.dbf", 2026, 12, 22, 14, 30, 5);
  SetLocalMtime("far.dbf", 2150, 1, 1, 0, 0, 0);
  SetLocalMtime("sub.dbf", 2026, 1, 2, 3, 4, 6);
  struct Want { unsigned char attribute; uint16_t date, time; uint64_t size; };
  std::map<std::string, Want> want = {
      {"OLD.DBF", {0, 6 * 32 + 15, 10 * 2048 + 20 * 32 + 15, 0}},                  // 1979 counts as 1980
      {"NEW.DBF", {0, 46 * 512 + 12 * 32 + 22, 14 * 2048 + 30 * 32 + 2, 5}},
      {"FAR.DBF", {0, 127 * 512 + 1 * 32 + 1, 0, 0}},                              // 2150 counts as 2107
      {"SUB.DBF", {AttributeDirectory, 46 * 512 + 1 * 32 + 2, 3 * 2048 + 4 * 32 + 3, 0}},
  };
  // Keyed by name, since a directory gives its entries in no fixed order. The names come back in
  // capitals though the disk holds them in small letters.
  std::map<std::string, Want> got;
  FindRecord record;
  for (int rc = FindFirst(&record, "*.DBF"); rc == 0; rc = FindNext(&record))
    got[record.name] = {record.attribute, record.date, record.time, record.size};
  // The four entries in want and BIG.DBF, which keeps the time of its creation and is therefore
  // checked by size alone.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got["BIG.DBF"].size, 5ull << 30);
  for (const auto& [name, w] : want) {
    EXPECT_EQ(got[name].attribute, w.attribute) << name;
    EXPECT_EQ(got[name].date, w.date) << name;
    EXPECT_EQ(got[name].time, w.time) << name;
    EXPECT_EQ(got[name].size, w.size) << name;
  }
}

TEST_F(DirectoryTest, SearchesTakePathsAndRunSideBySide) {
  ASSERT_EQ(mkdir("Sub", 0755), 0);
  Put("Sub/one.dbf", "");
  Put("Sub/two.dbf", "");
  Put("Sub/three.mem", "");
  Put("top.dbf", "");
  // Each record carries its own search. The second one starts and ends while the first is half
  // done, and the first must still deliver its remaining table.
  FindRecord tables, memory;
  std::vector<std::string> seen;
  ASSERT_EQ(FindFirst(&tables, "SUB\\*.DBF"), 0);
  seen.push_back(tables.name);
  ASSERT_EQ(FindFirst(&memory, "sub/*.MEM"), 0);
  EXPECT_STREQ(memory.name, "THREE.MEM");
  EXPECT_EQ(FindNext(&memory), -1);
  while (FindNext(&tables) == 0) seen.push_back(tables.name);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"ONE.DBF", "TWO.DBF"}));
  EXPECT_EQ(FindNext(&tables), -1);  // a finished search stays finished
  // An absolute path behind the drive letter, with slashes and a backslash mixed in one name.
  std::string root = "C:" + dir_ + "\\*.DBF";
  ASSERT_EQ(FindFirst(&tables, root.c_str()), 0);
  EXPECT_STREQ(tables.name, "TOP.DBF");
  ASSERT_EQ(FindFirst(&tables, "c:*.dbf"), 0);  // the drive alone: the current directory
  EXPECT_STREQ(tables.name, "TOP.DBF");
  // No match, a missing directory and a plain file used as a directory all give the same -1.
  EXPECT_EQ(FindFirst(&tables, "*.NTX"), -1);
  EXPECT_EQ(FindFirst(&tables, "NONE\\*.DBF"), -1);
  EXPECT_EQ(FindFirst(&tables, "TOP.DBF\\*.*"), -1);
}

TEST_F(DirectoryTest, OneDriveAndDirectoriesChangedByDosNames) {
  // Drives count from A as 0, so 2 is C. Selecting A answers 3 and leaves the current drive as it
  // was.
  EXPECT_EQ(GetCurrentDrive(), 2);
  EXPECT_EQ(SelectDrive(0), 3);
  EXPECT_EQ(GetCurrentDrive(), 2);
  ASSERT_EQ(mkdir("Data", 0755), 0);
  char here[PATH_MAX], buffer[PATH_MAX];
  ASSERT_EQ(GetCurrentDirectory(here, sizeof here), 0);
  EXPECT_EQ(std::string(here), dir_);
  ASSERT_EQ(ChangeDirectory("DATA"), 0);
  ASSERT_EQ(GetCurrentDirectory(buffer, sizeof buffer), 0);
  // The directory was asked for as DATA, but the answer carries the name as the disk spells it.
  EXPECT_EQ(std::string(buffer), dir_ + "/Data");
  // A buffer too small still gives 0: the path is cut to five characters, and the sixth byte holds
  // the ending zero.
  ASSERT_EQ(GetCurrentDirectory(buffer, 6), 0);
  EXPECT_STREQ(buffer, dir_.substr(0, 5).c_str());
  ASSERT_EQ(ChangeDirectory(".."), 0);
  ASSERT_EQ(ChangeDirectory("c:data"), 0);  // a relative path after the drive
  ASSERT_EQ(ChangeDirectory("C:"), 0);      // the drive alone: stays
  ASSERT_EQ(GetCurrentDirectory(buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), dir_ + "/Data");
  ASSERT_EQ(ChangeDirectory("C:.."), 0);
  ASSERT_EQ(ChangeDirectory("C:\\"), 0);
  ASSERT_EQ(GetCurrentDirectory(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "/");
  const char* refused[] = {"A:\\", "NOWHERE", "                                                       ", ""};
  // A refused change must leave the current directory alone, so it is still the root afterwards.
  for (const char* path : refused) EXPECT_EQ(ChangeDirectory(path), -1) << '"' << path << '"';
  ASSERT_EQ(GetCurrentDirectory(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "/");
  ASSERT_EQ(ChangeDirectory(("c:" + dir_ + "\\DATA\\").c_str()), 0);
  ASSERT_EQ(GetCurrentDirectory(buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), dir_ + "/Data");
}

TEST_F(DirectoryTest, TildeStartsAtHomeAndTheWayBackIsTakenAsItStands) {
  ASSERT_EQ(mkdir("Data", 0755), 0);
  ASSERT_EQ(mkdir("My\\Dir", 0755), 0);  // a name with a backslash in it
  const char* oldHome = std::getenv("HOME");
  // Copied before setenv, which may make the pointer from getenv invalid; later that pointer is
  // only compared with null.
  std::string savedHome = oldHome != nullptr ? oldHome : "";
  setenv("HOME", dir_.c_str(), 1);
  char buffer[PATH_MAX];
  // From the root, DATA can be reached only through the home directory, so a tilde that was
  // ignored would fail here.
  ASSERT_EQ(ChangeDirectory("/"), 0);
  ASSERT_EQ(ChangeDirectory("~\\DATA"), 0);
  ASSERT_EQ(GetCurrentDirectory(buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), dir_ + "/Data");
  ASSERT_EQ(ChangeDirectory("~"), 0);
  ASSERT_EQ(GetCurrentDirectory(buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), dir_);
  EXPECT_EQ(ChangeDirectory("~DATA"), -1);  // another user's home is not looked up
  unsetenv("HOME");
  EXPECT_EQ(ChangeDirectory("~/DATA"), -1);
  if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1);
  // The names of the program would split this one; the way back does not.
  const std::string odd = dir_ + "/My\\Dir";
  // ChangeDirectory reads the backslash as a separator and looks for Dir inside My.
  // ReturnToDirectory takes a path that GetCurrentDirectory gave and must not translate it.
  EXPECT_EQ(ChangeDirectory(odd.c_str()), -1);
  ASSERT_EQ(ReturnToDirectory(odd.c_str()), 0);
  ASSERT_EQ(GetCurrentDirectory(buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), odd);
  EXPECT_EQ(ReturnToDirectory((dir_ + "/nowhere").c_str()), -1);
}

}  // namespace
