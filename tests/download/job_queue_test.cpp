// The job list operations on real files in a scratch folder.
#include "download/job_queue.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "support/scratch_folder.h"

namespace {

// Builds the list entry a file with these bytes would have. The digest is taken of the bytes
// themselves, and the size fits in sizeLow because these buffers are small.
DownloadJob JobFor(const std::string& relativePath, const std::string& bytes) {
  DownloadJob job;
  const Digest digest = DigestOfBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  for (int i = 0; i < 4; ++i) job.digest[i] = digest[static_cast<size_t>(i)];
  job.sizeLow = static_cast<uint32_t>(bytes.size());
  job.relativePath = relativePath;
  return job;
}

// The destructor frees the heap jobs while holding the context lock, which matches how ClearJobs
// is called elsewhere. It runs before the members are destroyed, so the scratch folders still
// exist at that point.
class JobQueueTest : public ::testing::Test {
 protected:
  ~JobQueueTest() override {
    std::lock_guard<CriticalSection> guard(context_.lock);
    context_.ClearJobs();
  }
  // The context's list owns this heap copy until ClearJobs frees it.
  void List(const DownloadJob& job) { context_.jobs.push_back(new DownloadJob(job)); }
  JobState StateOf(size_t index) { return static_cast<JobState>(context_.jobs[index]->state); }

  ScratchFolder install_{"job_queue_install"};
  ScratchFolder staging_{"job_queue_staging"};
  InstallContext context_;
};

// Each case gets its own file under "\\sub\\" and is first judged alone by ClassifyJob.
// ClassifyJobs then sets all six list states and returns 2, the count left Pending ("wrong files
// in both" and "nothing anywhere"). A wrong installed copy falls through to the staged one, which
// gives Staged.
TEST_F(JobQueueTest, ClassifiesAgainstTheInstallAndStagingFolders) {
  struct Case {
    const char* name;
    const char* installed;  // bytes in the install folder, null for none
    const char* staged;
    JobState expected;
  };
  const Case cases[] = {
      {"right file installed", "right", nullptr, InPlace},
      {"right file installed and staged", "right", "right", InPlace},
      {"right file staged", nullptr, "right", Staged},
      {"wrong file installed, right one staged", "wrong", "right", Staged},
      {"wrong files in both", "wrong", "wrong", Pending},
      {"nothing anywhere", nullptr, nullptr, Pending},
  };
  for (const Case& c : cases) {
    const std::string relative = std::string("\\sub\\") + c.name + ".bin";
    if (c.installed) {
      ASSERT_TRUE(WriteBytes(install_.path() + relative, c.installed));
    }
    if (c.staged) {
      ASSERT_TRUE(WriteBytes(staging_.path() + relative, c.staged));
    }
    List(JobFor(relative, "right"));
    EXPECT_EQ(ClassifyJob(install_.path() + relative, staging_.path() + relative, JobFor(relative, "right")),
              c.expected)
        << c.name;
  }
  EXPECT_EQ(ClassifyJobs(install_.path(), staging_.path(), context_.jobs, context_.lock), 2);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(StateOf(i), cases[i].expected) << cases[i].name;
}

// A folder with the file's name does not match, and with no staged copy the job stays Pending.
TEST_F(JobQueueTest, AFolderWhereTheFileShouldBeIsNotAMatch) {
  ASSERT_TRUE(::CreateDirectoryA((install_ / "dir.bin").c_str(), nullptr));
  EXPECT_EQ(ClassifyJob(install_ / "dir.bin", staging_ / "dir.bin", JobFor("\\dir.bin", "x")), Pending);
}

// The empty file is InPlace without any file being written, and the missing one stays Pending. The
// returned 1 is the count still Pending.
TEST_F(JobQueueTest, SizeZeroEntriesAreInPlaceWithoutLookingAtTheDisk) {
  List(JobFor("\\empty.txt", ""));
  List(JobFor("\\missing\\file.bin", "bytes"));
  EXPECT_EQ(ClassifyJobs(install_.path(), staging_.path(), context_.jobs, context_.lock), 1);
  EXPECT_EQ(StateOf(0), InPlace);
  EXPECT_EQ(StateOf(1), Pending);
  // A missing file leaves no trace in the install folder: not even the folders on its way.
  EXPECT_FALSE(FileExists(install_ / "missing"));
}

// The first Pending job, index 1 here because index 0 is Staged, is copied into taken and marked
// Downloading both in the list and in the copy.
TEST_F(JobQueueTest, TakesPendingJobsInListOrder) {
  List(JobFor("\\a", "a"));
  List(JobFor("\\b", "b"));
  context_.jobs[0]->state = Staged;
  DownloadJob taken;
  ASSERT_TRUE(TakePendingJob(context_.jobs, context_.lock, taken));
  EXPECT_EQ(taken.relativePath, "\\b");
  EXPECT_EQ(taken.state, Downloading);
  EXPECT_EQ(StateOf(1), Downloading);
  EXPECT_FALSE(AllJobsSettled(context_.jobs, context_.lock));
  EXPECT_FALSE(TakePendingJob(context_.jobs, context_.lock, taken));
  EXPECT_EQ(taken.relativePath, "\\b") << "a failed take leaves the caller's record alone";

  // A failed job goes back to its place and is taken again first.
  EXPECT_TRUE(SetJobState(context_.jobs, context_.lock, taken, Pending));
  // The job set back to Pending is taken again, and Staged on both entries settles the list.
  ASSERT_TRUE(TakePendingJob(context_.jobs, context_.lock, taken));
  EXPECT_EQ(taken.relativePath, "\\b");
  EXPECT_TRUE(SetJobState(context_.jobs, context_.lock, taken, Staged));
  EXPECT_EQ(taken.state, Staged);
  EXPECT_TRUE(AllJobsSettled(context_.jobs, context_.lock));
}

// Outcomes are matched with the same digest-and-path rule as FirstSameJob. The result for the
// second copy therefore lands on index 0, and index 1 stays Downloading. A record with an unknown
// digest changes nothing, and the call returns false.
TEST_F(JobQueueTest, SetJobStateActsOnTheFirstOfTwoSameLines) {
  List(JobFor("\\same.bin", "same"));
  List(JobFor("\\same.bin", "same"));
  DownloadJob first;
  DownloadJob second;
  ASSERT_TRUE(TakePendingJob(context_.jobs, context_.lock, first));
  ASSERT_TRUE(TakePendingJob(context_.jobs, context_.lock, second));
  EXPECT_TRUE(SetJobState(context_.jobs, context_.lock, second, Staged));
  EXPECT_EQ(second.state, Staged);
  EXPECT_EQ(StateOf(0), Staged);
  EXPECT_EQ(StateOf(1), Downloading);

  DownloadJob unknown = JobFor("\\same.bin", "other bytes");
  unknown.state = Downloading;
  EXPECT_FALSE(SetJobState(context_.jobs, context_.lock, unknown, Staged));
  EXPECT_EQ(unknown.state, Downloading);
  EXPECT_EQ(StateOf(0), Staged);
  EXPECT_EQ(StateOf(1), Downloading);
}

TEST_F(JobQueueTest, ARepeatedLineIsNotFetchedTwice) {
  // Outcomes go to the first of two equal lines, so a second line taken by a worker would stay
  // Downloading for ever after a failure of both and the download would never end.
  List(JobFor("\\same.bin", "same"));
  List(JobFor("\\other.bin", "other"));
  List(JobFor("\\same.bin", "same"));
  // The repeated third line is marked InPlace, so no worker takes it. Only the two other lines are
  // Pending, which is the 2 returned.
  EXPECT_EQ(ClassifyJobs(install_.path(), staging_.path(), context_.jobs, context_.lock), 2);
  EXPECT_EQ(StateOf(2), InPlace);
  DownloadJob taken;
  // The job taken is index 0. Its failure puts it back to Pending, so the list is not settled.
  ASSERT_TRUE(TakePendingJob(context_.jobs, context_.lock, taken));
  EXPECT_TRUE(SetJobState(context_.jobs, context_.lock, taken, Pending));
  EXPECT_EQ(StateOf(0), Pending);
  EXPECT_FALSE(AllJobsSettled(context_.jobs, context_.lock));
}

}  // namespace
