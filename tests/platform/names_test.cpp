// How names reach entries: case, aliases of long names, the names new files
// take, and names that no DOS disk could hold.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform_fixture.h"

namespace {

class NamesTest : public PlatformDirTest {
 protected:
  // Every name the directory search lists for a pattern, in its order.
  static std::vector<std::string> Listed(const char* pattern) {
    std::vector<std::string> names;
    FindRecord record;
    for (int rc = FindFirst(&record, pattern); rc == 0; rc = FindNext(&record)) names.push_back(record.name);
    return names;
  }
};

TEST_F(NamesTest, PathsResolveIgnoringCaseAtEveryLevel) {
  ASSERT_EQ(mkdir("Data", 0755), 0);
  ASSERT_EQ(mkdir("Data/Sub", 0755), 0);
  Put("Data/Sub/sids.dbf", "lower");
  Put("Data/Sub/SIDS.DBF", "upper");
  std::string upperDir = dir_;
  for (char& c : upperDir) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::replace(upperDir.begin(), upperDir.end(), '/', '\\');
  struct Case { std::string path, content; } cases[] = {
      {"DATA\\SUB\\sids.dbf", "lower"},            // an exact match wins
      {"data/sub/SIDS.DBF", "upper"},
      {"Data\\Sub\\Sids.Dbf", "upper"},            // else the first in sorted order
      {"C:" + upperDir + "\\data\\SUB\\sids.dbf", "lower"},
      {".\\DATA\\..\\data\\sub\\\\SIDS.dbf", "upper"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadThrough(c.path), c.content) << c.path;
  char resolved[256];
  ASSERT_TRUE(ResolveFileName("DATA\\SUB\\SiDs.DbF", resolved, sizeof resolved));
  EXPECT_STREQ(resolved, "Data/Sub/SIDS.DBF");
  EXPECT_FALSE(ResolveFileName("DATA\\NONE\\SIDS.DBF", resolved, sizeof resolved));
  EXPECT_EQ(FileOpen("A:\\SIDS.DBF", FileReadOnly), -1);
}

TEST_F(NamesTest, LongAndOddNamesAreListedAndOpenedUnderAliases) {
  const std::map<std::string, std::string> expected = {
      // name on disk       listed as (8.3 names first, then aliases in sorted order)
      {"LONGNA~1.DBF", "LONGNA~1.DBF"},     // a real short name keeps its number
      {"SIDS.DBF", "SIDS.DBF"},
      {".profile", "PROFIL~1"},              // leading dot
      {"caf\xc3\xa9.dbf", "CAF~1.DBF"},      // bytes of 80h and above
      {"longname1.dbf", "LONGNA~2.DBF"},     // ~1 is taken
      {"longname2.dbf", "LONGNA~3.DBF"},
      {"report.final.txt", "REPORT~1.TXT"},  // several dots
      {"sids.dbf", "SIDS~1.DBF"},            // differs from SIDS.DBF only in case
      {"with space.dbf", "WITHSP~1.DBF"},    // a blank
      {"x+y.dbf", "XY~1.DBF"},               // a character DOS refuses
  };
  for (const auto& [onDisk, listed] : expected) Put(onDisk, onDisk);
  std::vector<std::string> names = Listed("*.*");
  std::vector<std::string> wanted;
  for (const auto& [onDisk, listed] : expected) wanted.push_back(listed);
  std::sort(names.begin(), names.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(names, wanted);
  for (const auto& [onDisk, listed] : expected) {
    EXPECT_EQ(ReadThrough(listed), onDisk) << listed;
    std::string lower = listed;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (expected.count(lower) == 0) {
      EXPECT_EQ(ReadThrough(lower), onDisk) << lower;
    }
  }
  ASSERT_EQ(FileDelete("WITHSP~1.DBF"), 0);
  EXPECT_EQ(Get("with space.dbf"), "<missing>");
}

TEST_F(NamesTest, AliasesFromTheTenthOnKeepTheBaseAtEightCharacters) {
  for (int i = 0; i < 11; ++i) Put("abcdefghij" + std::to_string(100 + i) + ".dbf", std::to_string(i));
  std::vector<std::string> names = Listed("*.DBF");
  std::set<std::string> listed(names.begin(), names.end());
  EXPECT_EQ(listed.size(), 11u);
  EXPECT_TRUE(listed.count("ABCDEF~9.DBF"));
  EXPECT_TRUE(listed.count("ABCDE~10.DBF"));
  EXPECT_TRUE(listed.count("ABCDE~11.DBF"));
  EXPECT_EQ(ReadThrough("ABCDE~10.DBF"), "9");
}

TEST_F(NamesTest, NewFilesFollowTheCaseOfTheirNeighbours) {
  struct Case { const char* existing; const char* created; const char* onDisk; } cases[] = {
      {"sids.dbf", "SIDS.OLD", "sids.old"},
      {"sids.dbf", "SIDS.DBT", "sids.dbt"},
      {"Sales.DBF", "SALES.old", "Sales.OLD"},
      {"Mixed.Dbf", "MIXED.txt", "Mixed.txt"},     // no one case to follow: as given
      {"notes", "NOTES.DBT", "notes.dbt"},
      {"other.dbf", "NEW.DBF", "NEW.DBF"},         // no neighbour
      {"other.dbf", "CAF\x82.DBF", "CAF\xc3\xa9.DBF"},  // typed in code page 437, made in UTF-8
      {"my table.dbf", "MYTABL~1.DBT", "my table.dbt"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(mkdir("case", 0755), 0);
    Put(std::string("case/") + c.existing, "x");
    int handle = FileCreate((std::string("case\\") + c.created).c_str());
    ASSERT_GT(handle, 4) << c.created;
    FileClose(handle);
    std::vector<std::string> want = {c.existing, c.onDisk};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(DiskNames("case"), want) << c.created;
    FileInfo info;
    FileStatus((std::string("case\\") + c.created).c_str(), &info);
    EXPECT_TRUE(info.exists) << c.created << " is not found by the name it was made under";
    nftw("case", RemoveEntry, 4, FTW_DEPTH | FTW_PHYS);
  }
}

TEST_F(NamesTest, PackSequenceKeepsTheTablesOwnCase) {
  Put("sids.dbf", "records");
  int handle = FileCreate("SIDS.DBF");  // the table exists: opened, not made again
  ASSERT_GT(handle, 4);
  FileClose(handle);
  EXPECT_EQ(Get("sids.dbf"), "records");
  ASSERT_EQ(FileRename("SIDS.DBF", "SIDS.OLD"), 0);
  handle = FileCreate("SIDS.DBF");
  ASSERT_GT(handle, 4);
  FileClose(handle);
  EXPECT_EQ(DiskNames(), (std::vector<std::string>{"sids.dbf", "sids.old"}));
  EXPECT_EQ(Get("sids.old"), "records");

  Put("my table.dbf", "long");
  ASSERT_EQ(FileRename("MYTABL~1.DBF", "MYTABL~1.OLD"), 0);
  handle = FileCreateEmpty("MYTABL~1.DBF");
  ASSERT_GT(handle, 4);
  FileClose(handle);
  EXPECT_EQ(Get("my table.old"), "long");
  EXPECT_EQ(Get("my table.dbf"), "");
}

TEST_F(NamesTest, AFileMadeAgainAfterADeleteTakesBackItsName) {
  Put("Vars.mem", "old");
  ASSERT_EQ(FileDelete("VARS.MEM"), 0);
  int handle = FileCreateEmpty("VARS.MEM");
  ASSERT_GT(handle, 4);
  FileClose(handle);
  EXPECT_EQ(DiskNames(), std::vector<std::string>{"Vars.mem"});
}

// Between renaming a table away and making it again, its name must not reach
// a twin that differs only in case or that inherits its alias; once the
// directory is listed again, the listing decides what a name means.
TEST_F(NamesTest, ANameRenamedAwayIsNotTakenByItsTwins) {
  struct Case { const char* given; const char* onDisk; } cases[] = {
      {"A.DBF", "A.DBF"},    // the twins a.DBF and a.dbf match it ignoring case
      {"A~1.DBF", "a.DBF"},  // a.dbf is listed as A~1.DBF once a.DBF is gone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    ASSERT_EQ(mkdir("twins", 0755), 0);
    ASSERT_EQ(chdir("twins"), 0);
    Put("A.DBF", "upper");
    Put("a.DBF", "mixed");
    Put("a.dbf", "lower");
    std::map<std::string, std::string> before = {{"A.DBF", "upper"}, {"a.DBF", "mixed"}, {"a.dbf", "lower"}};
    ASSERT_EQ(FileRename(c.given, "GONE.OLD"), 0);
    EXPECT_EQ(FileOpen(c.given, FileReadWrite), -1);
    int handle = FileCreate(c.given);
    ASSERT_GT(handle, 4);
    FileClose(handle);
    for (const auto& [name, bytes] : before)
      EXPECT_EQ(Get(name), name == c.onDisk ? "" : bytes) << name;
    EXPECT_EQ(Get("GONE.OLD"), before[c.onDisk]);
    ASSERT_EQ(FileDelete(c.given), 0);
    Listed("*.DBF");
    EXPECT_EQ(ReadThrough(c.given), c.onDisk == std::string("A.DBF") ? "mixed" : "lower");
    ASSERT_EQ(chdir(".."), 0);
    nftw("twins", RemoveEntry, 4, FTW_DEPTH | FTW_PHYS);
  }
}

// A table's memo file or backup found only ignoring case is another
// table's when its own stem has a table and the stem as given names files
// too; a family whose files merely differ in case still finds its own.
TEST_F(NamesTest, ATablesSideFilesAreNeverItsTwinsFiles) {
  struct Case { std::vector<const char*> onDisk; const char* given; const char* found; } cases[] = {
      {{"A.DBF", "a.dbf", "a.dbt"}, "A.DBT", nullptr},
      {{"A.DBF", "a.dbf", "a.old"}, "A.OLD", nullptr},
      {{"A.DBF", "a.dbf", "a.dbt"}, "A~1.DBF", "a.dbf"},
      {{"CUSTOMER.DBF", "customer.dbt", "customer.cdx"}, "CUSTOMER.DBT", "customer.dbt"},
      {{"Sales.dbf", "sales.DBT"}, "SALES.DBT", "sales.DBT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    ASSERT_EQ(mkdir("side", 0755), 0);
    ASSERT_EQ(chdir("side"), 0);
    for (const char* name : c.onDisk) Put(name, name);
    EXPECT_EQ(ReadThrough(c.given), c.found ? c.found : "<cannot open>");
    ASSERT_EQ(chdir(".."), 0);
    nftw("side", RemoveEntry, 4, FTW_DEPTH | FTW_PHYS);
  }
}

TEST_F(NamesTest, DamagedAndOddNamesNeverBreakTheLayer) {
  ASSERT_EQ(mkdir("X.DBF", 0755), 0);
  Put("\x81\xfe.dbf", "high");
  Put(std::string(255, 'q'), "long");
  std::vector<std::string> names = Listed("*.DBF");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"X.DBF", "_~1.DBF"}));
  EXPECT_EQ(FileOpen("X.DBF", FileReadOnly), -1);  // a directory is not a file
  EXPECT_EQ(FileOpen("X.DBF", FileReadWrite), -1);
  FileInfo info;
  FileStatus("x.dbf", &info);
  EXPECT_TRUE(info.exists && info.isDirectory);
  EXPECT_EQ(info.size, 0u);
  EXPECT_EQ(ReadThrough("_~1.DBF"), "high");
  EXPECT_EQ(ReadThrough("QQQQQQ~1"), "long");
  EXPECT_EQ(FileCreate(std::string(300, 'z').c_str()), -1);  // longer than any name
  EXPECT_EQ(FileCreate(""), -1);
  EXPECT_EQ(FileCreate("NOWHERE\\NEW.DBF"), -1);
  ASSERT_EQ(mkfifo("PIPE.DBF", 0644), 0);
  EXPECT_EQ(FileOpen("PIPE.DBF", FileReadOnly), -1);  // refused at once, not waited on
}

}  // namespace
