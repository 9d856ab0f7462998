// A temporary directory made current for the duration of a test, with
// helpers that look at the disk directly, past the platform layer.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"

class PlatformDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/talvor-platform-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    for (int op = 0; op < FileOpCount; ++op) FilesFailNth(static_cast<FileOperation>(op), 0);
  }
  void TearDown() override {
    for (int op = 0; op < FileOpCount; ++op) FilesFailNth(static_cast<FileOperation>(op), 0);
    FilesFailNthCall(0, false);
    FilesSetFreeBytes(-1);
    if (chdir(oldCwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd_;
    nftw(dir_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    chmod(path, 0700);
    return remove(path);
  }
  // Writes a file on disk (relative to the test directory).
  static void Put(const std::string& name, const std::string& bytes) {
    FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // The bytes of a file on disk; "<missing>" when it cannot be read.
  static std::string Get(const std::string& name) {
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return "<missing>";
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
  }
  // The names on disk in a directory, sorted.
  static std::vector<std::string> DiskNames(const std::string& directory = ".") {
    std::vector<std::string> names;
    DIR* d = opendir(directory.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
  // The bytes of a file read through the platform layer.
  static std::string ReadThrough(const std::string& name) {
    int handle = FileOpen(name.c_str(), FileReadOnly);
    if (handle < 0) return "<cannot open>";
    char buffer[4096];
    int64_t n = FileReadAt(handle, 0, buffer, sizeof buffer);
    FileClose(handle);
    return n < 0 ? "<read error>" : std::string(buffer, static_cast<size_t>(n));
  }
  std::string dir_;
  std::string oldCwd_;
};
