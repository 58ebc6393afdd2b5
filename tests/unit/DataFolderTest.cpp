// The magazine's drive on a real folder: which entry a name finds, and the
// special files and links it must refuse without waiting.
#include "host/present/DataFolder.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

class DataFolderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = test::makeTempFolder("quill-drive-");
    fs::create_directories(folder() / "sub");
  }
  void TearDown() override {
#ifndef _WIN32
    if (socket_ >= 0) ::close(socket_);
#endif
    fs::remove_all(base_);
  }
  fs::path folder() const { return base_ / "drive"; }
  void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
#ifndef _WIN32
  void makeSocket(const fs::path& file) {
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(file.string().size(), sizeof(address.sun_path));
    file.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  }
#endif

  // The text of the file a name opens, or its DOS error as "error N".
  static std::string openAndRead(DataFolder& drive, const std::string& name) {
    const FileOpen opened = drive.open(name);
    if (opened.handle < 0) return "error " + std::to_string(opened.dosError);
    std::uint8_t buffer[64];
    const FileRead got = drive.read(opened.handle, buffer, sizeof buffer);
    drive.close(opened.handle);
    return std::string(reinterpret_cast<const char*>(buffer), got.count);
  }

  fs::path base_;
#ifndef _WIN32
  int socket_ = -1;
#endif
};

// What every system has: names matched whatever their case, a folder refused, names that are
// paths or lead out not there.
TEST_F(DataFolderFiles, OpensRegularFilesByTheirNamesInAnyCase) {
  const fs::path drive = folder();
  write(drive / "Music.mod", "plain");
  write(drive / "sub" / "deep.dat", "deeper");
  write(base_ / "secret.txt", "outside");
  for (const char* name : {"pick.B", "pick.a"}) write(drive / name, name);
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"MUSIC.MOD", "plain"},       {"music.mod", "plain"},
      {"PICK.A", "pick.a"},         {"pick.b", "pick.B"},
      {"sub", "error 5"},           {"sub/deep.dat", "error 2"},
      {"../secret.txt", "error 2"}, {"..\\secret.txt", "error 2"},
      {"missing.dat", "error 2"},
  };
  DataFolder data(drive);
  for (const Case& c : cases) EXPECT_EQ(openAndRead(data, c.name), c.expected) << c.name;
}

#ifndef _WIN32
TEST_F(DataFolderFiles, OpensOnlyRegularFilesInsideTheFolderAndPicksOneNameOfMany) {
  const fs::path drive = folder();
  write(drive / "Music.mod", "plain");
  write(drive / "sub" / "deep.dat", "deeper");
  write(base_ / "secret.txt", "outside");
  for (const char* name : {"clash.dat", "Clash.dat", "CLASH.DAT"}) write(drive / name, name);
  for (const char* name : {"pick.B", "pick.a"}) write(drive / name, name);
  ASSERT_EQ(mkfifo((drive / "PIPE.MOD").c_str(), 0644), 0);
  makeSocket(drive / "SOCK.DAT");
  fs::create_symlink("Music.mod", drive / "LINK.MOD");
  fs::create_symlink("sub/deep.dat", drive / "DEEP.DAT");
  fs::create_symlink(base_ / "secret.txt", drive / "OUT.TXT");
  fs::create_symlink("../secret.txt", drive / "UP.TXT");
  fs::create_symlink("/dev/null", drive / "NULL.DAT");
  fs::create_symlink("PIPE.MOD", drive / "TOPIPE.MOD");
  fs::create_symlink("nothing-here", drive / "DANGLING.DAT");
  fs::create_symlink(drive, drive / "SELF");
  const bool haveDevice = mknod((drive / "ZERO.DEV").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;

  struct Case {
    const char* name;
    const char* expected;
  };
  std::vector<Case> cases =
      {
          {"MUSIC.MOD", "plain"},     {"Clash.dat", "Clash.dat"},  // the exact spelling wins
          {"clash.dat", "clash.dat"}, {"cLaSh.DaT", "CLASH.DAT"},  // else the first in byte order
          {"PICK.A", "pick.a"},                                    // the match, not whatever sorts first
          {"pipe.mod", "error 5"},                                 // a FIFO without a writer: refused at once
          {"sock.dat", "error 5"},    {"sub", "error 5"},
          {"link.mod", "plain"},                               // a link inside the folder is followed
          {"deep.dat", "deeper"},     {"out.txt", "error 2"},  // a link leading out is not there
          {"up.txt", "error 2"},      {"null.dat", "error 2"},
          {"topipe.mod", "error 5"},  {"dangling.dat", "error 2"},
          {"self", "error 5"},        {"sub/deep.dat", "error 2"},  // names are names, not paths
          {"missing.dat", "error 2"},
      };
  if (haveDevice) cases.push_back({"zero.dev", "error 5"});
  DataFolder data(drive);
  for (const Case& c : cases) EXPECT_EQ(openAndRead(data, c.name), c.expected) << c.name;
}
#endif

}  // namespace
}  // namespace quill
