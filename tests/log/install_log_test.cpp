// The installer's log in a folder its user controls, as %TEMP% is.
#include "log/install_log.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/scratch_folder.h"

namespace {

class InstallLog : public ::testing::Test {
 protected:
  void TearDown() override { CloseInstallLog(); }

  ScratchFolder scratch_{"install_log"};
  std::string log_ = scratch_ / "Instal.log";
  std::string victim_ = scratch_ / "system\\victim.txt";
};

TEST_F(InstallLog, KeepsThePreviousRunAsOldAndBeginsANewFile) {
  ASSERT_TRUE(WriteBytes(log_, "the run before\r\n"));
  ASSERT_TRUE(WriteBytes(log_ + ".old", "two runs before\r\n"));
  ASSERT_TRUE(OpenInstallLog(log_));
  LogLine("this run");
  EXPECT_EQ(ReadBytes(log_ + ".old"), "the run before\r\n");
  EXPECT_NE(ReadBytes(log_).find("this run"), std::string::npos) << ReadBytes(log_);
  EXPECT_EQ(ReadBytes(log_).find("the run before"), std::string::npos);
}

// A second name for a file of the system planted as the log, with the rotation blocked by a folder
// under the old log's name: the file must not be emptied or written.
TEST_F(InstallLog, NeverWritesIntoAFilePlantedUnderItsName) {
  ASSERT_TRUE(WriteBytes(victim_, "a file of the system"));
  ASSERT_TRUE(::CreateHardLinkA(log_.c_str(), victim_.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((log_ + ".old").c_str(), nullptr));
  EXPECT_FALSE(OpenInstallLog(log_));
  LogLine("this run");
  EXPECT_EQ(ReadBytes(victim_), "a file of the system");
  EXPECT_EQ(InstallLogPath(), "");
}

// The old log's name as a second name of a file of the system: the rotation replaces the name,
// never the file behind it.
TEST_F(InstallLog, TheRotationReplacesAPlantedOldLogsNameOnly) {
  ASSERT_TRUE(WriteBytes(victim_, "a file of the system"));
  ASSERT_TRUE(WriteBytes(log_, "the run before\r\n"));
  ASSERT_TRUE(::CreateHardLinkA((log_ + ".old").c_str(), victim_.c_str(), nullptr));
  ASSERT_TRUE(OpenInstallLog(log_));
  EXPECT_EQ(ReadBytes(victim_), "a file of the system");
  EXPECT_EQ(ReadBytes(log_ + ".old"), "the run before\r\n");
}

}  // namespace
