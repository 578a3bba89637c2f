/*
 * Checks the rules behind the download queue without files or threads. ClassifiedState and
 * StateOnDisk pick a job's state from callables that report whether the installed or staged copy
 * matches, while a counter records how many were asked. FirstPendingJob, FirstSameJob and
 * RepeatedJobs search the list, and JobsSettled and DownloadFinished decide when it is done.
 * ProgressFraction, RetryPause and NextSpinnerAngle cover the numbers shown and waited on. Job
 * builds records that differ only where a case needs it, and JobList supplies the vector of
 * pointers the searches take, in the same form the context keeps.
 */
#include "download/job_queue_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The last digest word is fixed at 0xabcdef01 and the size at 1, so jobs built here differ only in
// the first word, the path and the state unless a case changes them.
DownloadJob Job(uint32_t firstWord, const std::string& path, JobState state = Pending) {
  DownloadJob job;
  job.digest[0] = firstWord;
  job.digest[3] = 0xabcdef01;
  job.sizeLow = 1;
  job.relativePath = path;
  job.state = state;
  return job;
}

// Owns the jobs behind the list of pointers the context keeps.
struct JobList {
  // pointers are taken only after owned is complete and is never resized. Pushing onto owned later
  // could reallocate it and leave every pointer dangling.
  explicit JobList(std::vector<DownloadJob> jobs) : owned(std::move(jobs)) {
    for (DownloadJob& job : owned) pointers.push_back(&job);
  }
  std::vector<DownloadJob> owned;
  std::vector<DownloadJob*> pointers;
};

// The installed copy is asked first, and a match there skips hashing the staged copy, which gives
// one check. A size of 0 yields InPlace with no check at all. A size of 0x100000000 still goes
// through both checks, so the size is not cut to 32 bits.
TEST(JobQueueRules, ClassificationAsksTheDiskOnlyAsFarAsNeeded) {
  struct Case {
    const char* name;
    uint64_t size;
    bool installedMatches;
    bool stagedMatches;
    JobState expected;
    int expectedChecks;  // how many of the two files were hashed
  };
  const Case cases[] = {
      {"installed copy matches", 10, true, true, InPlace, 1},
      {"only the staged copy matches", 10, false, true, Staged, 2},
      {"neither matches", 10, false, false, Pending, 2},
      {"size 0, nothing on disk", 0, false, false, InPlace, 0},
      {"size 0, a staged copy", 0, false, true, InPlace, 0},
      {"size above 4 GiB", 0x100000000ull, false, false, Pending, 2},
  };
  for (const Case& c : cases) {
    int checks = 0;
    // ClassifiedState only calls the outer callable when the size allows it. StateOnDisk calls the
    // staged check only after the installed check has failed. The comma expressions count each
    // call before returning the canned answer.
    const JobState state = ClassifiedState(c.size, [&] {
      return StateOnDisk([&] { return ++checks, c.installedMatches; }, [&] { return ++checks, c.stagedMatches; });
    });
    EXPECT_EQ(state, c.expected) << c.name;
    EXPECT_EQ(checks, c.expectedChecks) << c.name;
  }
}

// Staged, Downloading and InPlace jobs are all skipped, and -1 means no Pending job or an empty
// list. For example, once index 2 becomes Downloading, index 3 is the first Pending job.
TEST(JobQueueRules, FirstPendingJobIsTheEarliestInListOrder) {
  JobList list({Job(1, "\\a", Staged), Job(2, "\\b", Downloading), Job(3, "\\c"), Job(4, "\\d")});
  EXPECT_EQ(FirstPendingJob(list.pointers), 2);
  list.owned[2].state = Downloading;
  EXPECT_EQ(FirstPendingJob(list.pointers), 3);
  list.owned[3].state = InPlace;
  EXPECT_EQ(FirstPendingJob(list.pointers), -1);
  EXPECT_EQ(FirstPendingJob({}), -1);
  JobList bothPending({Job(1, "\\a"), Job(2, "\\b")});
  EXPECT_EQ(FirstPendingJob(bothPending.pointers), 0);
}

// A match needs all digest words and the path equal byte for byte, with the state ignored. With
// the duplicate at indices 1 and 2, the result is always 1. The path ending in 0x81 0x5C is found
// at 4 because it is compared as plain bytes.
TEST(JobQueueRules, SameJobNeedsDigestAndPathByteForByte) {
  JobList list({Job(1, "\\a"), Job(2, "\\dup"), Job(2, "\\dup", Downloading), Job(3, "\\Case"), Job(4, "\\x\x81\x5C")});
  struct Case {
    const char* name;
    DownloadJob probe;
    int expected;
  };
  DownloadJob otherLastWord = Job(1, "\\a");
  otherLastWord.digest[3] = 0;
  const Case cases[] = {
      {"exact match", Job(1, "\\a"), 0},
      {"a duplicated line: always the first of the two", Job(2, "\\dup", Downloading), 1},
      {"same path, other digest", Job(9, "\\a"), -1},
      {"same first word, other last word", otherLastWord, -1},
      {"path compared with its case", Job(3, "\\case"), -1},
      {"a GBK character ending in a backslash byte", Job(4, "\\x\x81\x5C"), 4},
      {"the state plays no part", Job(3, "\\Case", Staged), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstSameJob(list.pointers, c.probe), c.expected) << c.name;
}

// An entry is marked only when an earlier entry has the same digest and path. Index 2 repeats
// index 0 despite being Staged, and index 4 repeats index 1. "\\A" differs from "\\a" in letter
// case and otherLastWord differs in word 3, so neither is marked.
TEST(JobQueueRules, RepeatedLinesAreFoundAfterTheirFirst) {
  DownloadJob otherLastWord = Job(1, "\\a");
  otherLastWord.digest[3] = 0;
  JobList list({Job(1, "\\a"), Job(2, "\\a"), Job(1, "\\a", Staged), Job(1, "\\A"), Job(2, "\\a"), otherLastWord});
  const std::vector<bool> expected = {false, false, true, false, true, false};
  EXPECT_EQ(RepeatedJobs(list.pointers), expected);
  EXPECT_TRUE(RepeatedJobs({}).empty());
}

// An empty list counts as settled, and only InPlace and Staged count as final states.
TEST(JobQueueRules, SettledMeansNothingPendingOrDownloading) {
  struct Case {
    std::vector<JobState> states;
    bool settled;
  };
  const Case cases[] = {
      {{}, true},
      {{InPlace, Staged}, true},
      {{InPlace, Pending}, false},
      {{Downloading, Staged}, false},
  };
  for (const Case& c : cases) {
    std::vector<DownloadJob> jobs;
    // Each path gets its index ("\\f0", "\\f1"), so no two entries are the same job.
    for (JobState state : c.states) jobs.push_back(Job(1, "\\f" + std::to_string(jobs.size()), state));
    JobList list(jobs);
    EXPECT_EQ(JobsSettled(list.pointers), c.settled) << ::testing::PrintToString(c.states);
  }
}

// True when the first two counts are equal, including 0 and 0, or when the third argument is true.
// Otherwise it is false.
TEST(JobQueueRules, DownloadFinishesWhenCountsMeetOrTheListSettles) {
  EXPECT_TRUE(DownloadFinished(4, 4, false));
  EXPECT_TRUE(DownloadFinished(3, 4, true));
  EXPECT_FALSE(DownloadFinished(3, 4, false));
  EXPECT_TRUE(DownloadFinished(0, 0, false));
}

// Compares floats through their bit patterns, so a result rounded to a double and then narrowed
// would still be told apart.
uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(JobQueueRules, ProgressIsAThirtyTwoBitQuotient) {
  EXPECT_EQ(ProgressFraction(1, 4), 0.25f);
  EXPECT_EQ(ProgressFraction(2, 4), 0.5f);
  EXPECT_EQ(ProgressFraction(3, 4), 0.75f);
  EXPECT_EQ(Bits(ProgressFraction(4, 4)), Bits(1.0f));
  // 0.7 rounded to a float, not to a double.
  EXPECT_EQ(Bits(ProgressFraction(7, 10)), Bits(0.699999988f));
  EXPECT_EQ(ProgressFraction(0, 0), 1.0f);
}

// The pause doubles from 500 ms (500, 1000, 2000, 4000) and is capped at 5000 where 8000 would
// come next. Reset starts the sequence again at 500.
TEST(JobQueueRules, RetryPauseGrowsToFiveSecondsAndResetsAfterASuccess) {
  RetryPause pause;
  std::vector<uint32_t> seen;
  for (int i = 0; i < 7; ++i) seen.push_back(pause.Next());
  EXPECT_EQ(seen, (std::vector<uint32_t>{500, 1000, 2000, 4000, 5000, 5000, 5000}));
  pause.Reset();
  EXPECT_EQ(pause.Next(), 500u);
  EXPECT_EQ(pause.Next(), 1000u);
}

// Each step adds 15 and wraps 360 to 0, so 345 gives 0. The angle first comes back to 0 at step
// 24, since 24 × 15 = 360.
TEST(JobQueueRules, SpinnerTurnsFifteenDegreesAndAFullTurnInTwentyFourSteps) {
  EXPECT_EQ(NextSpinnerAngle(0), 15);
  EXPECT_EQ(NextSpinnerAngle(345), 0);
  int angle = 0;
  for (int step = 1; step <= 24; ++step) {
    angle = NextSpinnerAngle(angle);
    if (step < 24) {
      EXPECT_NE(angle, 0) << step;
    }
  }
  EXPECT_EQ(angle, 0);
}

}  // namespace
