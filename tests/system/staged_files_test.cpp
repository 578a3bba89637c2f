// MoveStagedFiles on real folders: what moves, what stays, and what counts as failed.
#include "system/staged_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "download/install_context.h"
#include "support/scratch_folder.h"

namespace {

using Tree = std::vector<std::string>;

// Each test gets an install folder and a staging folder. owned_ keeps the jobs alive for the whole
// test, while jobs_ holds the raw pointers that MoveStagedFiles takes, in StageJob order.
class StagedFilesTest : public ::testing::Test {
 protected:
  // A job whose file, when given, waits in the staging folder with its own path as content.
  void StageJob(const std::string& relativePath, int32_t state, bool staged = true) {
    owned_.push_back(std::make_unique<DownloadJob>());
    owned_.back()->relativePath = relativePath;
    owned_.back()->state = state;
    // jobs_ is filled in call order, so States() reports the jobs in the order they were staged.
    jobs_.push_back(owned_.back().get());
    if (staged) {
      // relativePath begins with a backslash and is appended to the staging path as is. Its use as
      // content lets ReadBytes show which staged file ended up where.
      ASSERT_TRUE(WriteBytes(staging_.path() + relativePath, relativePath));
    }
  }
  // The tests read the return value as the number of jobs that failed.
  int Move() { return MoveStagedFiles(install_.path(), staging_.path(), jobs_, lock_); }
  std::vector<int32_t> States() const {
    std::vector<int32_t> states;
    for (const DownloadJob* job : jobs_) states.push_back(job->state);
    return states;
  }

  ScratchFolder install_{"staged_install"};
  ScratchFolder staging_{"staged_staging"};
  std::vector<std::unique_ptr<DownloadJob>> owned_;
  std::vector<DownloadJob*> jobs_;
  // Passed with jobs_ to every MoveStagedFiles call.
  CriticalSection lock_;
};

TEST_F(StagedFilesTest, AnEmptyListMovesNothing) {
  EXPECT_EQ(Move(), 0);
  EXPECT_EQ(ListTree(install_.path()), Tree{});
}

TEST_F(StagedFilesTest, MovesStagedFilesIntoNewFoldersAndCountsThePendingOne) {
  StageJob("\\main.exe", Staged);
  StageJob("\\data\\乗\\表乗", Staged);  // GBK names with a 0x5C trail byte, as folder and as file
  StageJob("\\data\\乗数表.csv", Staged);
  StageJob("\\bin\\sub\\x.dll", Staged);
  StageJob("\\never.bin", Pending, false);
  StageJob("\\kept.ini", InPlace);
  StageJob("\\busy.bin", Downloading);

  // Of seven jobs, the four Staged ones move and become InPlace. The Pending job counts as a
  // failure and keeps its state. The InPlace and Downloading jobs are neither moved nor counted.
  EXPECT_EQ(Move(), 1) << "only the pending job fails";
  EXPECT_EQ(States(), (std::vector<int32_t>{InPlace, InPlace, InPlace, InPlace, Pending, InPlace, Downloading}));
  EXPECT_EQ(ListTree(install_.path()),
            (Tree{"bin\\", "bin\\sub\\", "bin\\sub\\x.dll", "data\\", "data\\乗\\", "data\\乗\\表乗", "data\\乗数表.csv",
                  "main.exe"}));
  // The content proves that the file reached under this multibyte path is the one staged under it.
  EXPECT_EQ(ReadBytes(install_ / "data\\乗\\表乗"), "\\data\\乗\\表乗");
  // Moved, not copied; what was not Staged stays where it was.
  EXPECT_EQ(ListTree(staging_.path()), (Tree{"bin\\", "bin\\sub\\", "busy.bin", "data\\", "data\\乗\\", "kept.ini"}));
}

TEST_F(StagedFilesTest, ReplacesAnExistingFile) {
  // A file already at the target is replaced by the staged one; this still counts as success, and
  // the staged copy is gone afterwards.
  ASSERT_TRUE(WriteBytes(install_ / "main.exe", "old"));
  StageJob("\\main.exe", Staged);
  EXPECT_EQ(Move(), 0);
  EXPECT_EQ(ReadBytes(install_ / "main.exe"), "\\main.exe");
  EXPECT_FALSE(FileExists(staging_ / "main.exe"));
}

TEST_F(StagedFilesTest, ATargetHeldOpenFailsAndKeepsTheStagedCopy) {
  ASSERT_TRUE(WriteBytes(install_ / "main.exe", "running"));
  // A share mode of 0 opens the target with no sharing at all, so the move cannot replace it while
  // this handle is open.
  UniqueFile running(::CreateFileA((install_ / "main.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(running);
  StageJob("\\main.exe", Staged);
  StageJob("\\other.dll", Staged);

  // Only main.exe fails, and other.dll still moves, so one failed job does not stop the jobs after
  // it.
  EXPECT_EQ(Move(), 1);
  EXPECT_EQ(States(), (std::vector<int32_t>{Staged, InPlace}));
  // The exclusive handle is closed first, since it would also block ReadBytes.
  running.reset();
  EXPECT_EQ(ReadBytes(install_ / "main.exe"), "running");
  EXPECT_EQ(ReadBytes(staging_ / "main.exe"), "\\main.exe");
}

TEST_F(StagedFilesTest, AFolderThatCannotBeCreatedFailsItsJob) {
  ASSERT_TRUE(WriteBytes(install_ / "data", "a file where a folder belongs"));
  StageJob("\\data\\a.txt", Staged);
  EXPECT_EQ(Move(), 1);
  EXPECT_EQ(States(), std::vector<int32_t>{Staged});
  EXPECT_EQ(ReadBytes(staging_ / "data\\a.txt"), "\\data\\a.txt");
}

// Wine shows the Linux file system as Z:; /dev/shm is a memory file system, another volume than
// the prefix's drive C:, where the temporary folder lies.
TEST_F(StagedFilesTest, MovesFromAStagingFolderOnAnotherVolume) {
  const std::string otherVolume = "Z:\\dev\\shm";
  if (!IsFolder(otherVolume)) GTEST_SKIP() << otherVolume << " is not there: no second volume to move from";
  // The process id in the folder name keeps concurrent test processes apart.
  const std::string staging = otherVolume + "\\staged_files_" + std::to_string(::GetCurrentProcessId());
  // Removal's destructor deletes the folder on every exit from the test, including a failed ASSERT
  // or a skip.
  struct Removal {
    std::string path;
    ~Removal() { ScratchFolder::RemoveTree(path); }
  } removal{staging};
  ASSERT_TRUE(WriteBytes(staging + "\\probe.bin", "probe"));
  ASSERT_TRUE(WriteBytes(staging + "\\data\\a.txt", "across"));
  // A plain MoveFileExA without MOVEFILE_COPY_ALLOWED fails across volumes with
  // ERROR_NOT_SAME_DEVICE. This probe proves the two folders really lie on different volumes.
  ASSERT_FALSE(::MoveFileExA((staging + "\\probe.bin").c_str(), (install_ / "probe.bin").c_str(),
                             MOVEFILE_REPLACE_EXISTING))
      << "the two folders are on one volume, so this test shows nothing";
  ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));

  // staged is false because the file was already written into the other-volume folder, not into
  // staging_.
  StageJob("\\data\\a.txt", Staged, false);
  // Called directly because Move() always uses staging_.
  EXPECT_EQ(MoveStagedFiles(install_.path(), staging, jobs_, lock_), 0);
  EXPECT_EQ(States(), std::vector<int32_t>{InPlace});
  EXPECT_EQ(ReadBytes(install_ / "data\\a.txt"), "across");
  // The source file is gone, so the job was moved across volumes and not only copied.
  EXPECT_FALSE(FileExists(staging + "\\data\\a.txt"));
}

}  // namespace
