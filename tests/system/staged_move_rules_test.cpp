/*
 * Tests MoveStagedJobs, which takes the job list and a move callback. It calls the callback only
 * for Staged jobs, in list order, and sets each job whose callback returned true to InPlace. It
 * returns the number of jobs still counted as failed. The Jobs helper owns each job and keeps raw
 * pointers in insertion order, so States() lines up with the Add calls.
 */
#include "system/staged_move_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Jobs {
  std::vector<std::unique_ptr<DownloadJob>> owned;
  std::vector<DownloadJob*> list;

  void Add(const std::string& relativePath, int32_t state) {
    owned.push_back(std::make_unique<DownloadJob>());
    owned.back()->relativePath = relativePath;
    owned.back()->state = state;
    list.push_back(owned.back().get());
  }
  std::vector<int32_t> States() const {
    std::vector<int32_t> states;
    for (const DownloadJob* job : list) states.push_back(job->state);
    return states;
  }
};

TEST(StagedMoveRules, AnEmptyListMovesNothingAndFailsNothing) {
  Jobs jobs;
  int calls = 0;
  // The comma operator counts the call and still returns true; zero calls shows the callback is
  // never asked for an empty list.
  EXPECT_EQ(MoveStagedJobs(jobs.list, [&](const DownloadJob&) { return ++calls, true; }), 0);
  EXPECT_EQ(calls, 0);
}

TEST(StagedMoveRules, MovesStagedJobsInOrderAndCountsWhatIsNotInPlace) {
  Jobs jobs;
  jobs.Add("\\a", Staged);
  jobs.Add("\\pending", Pending);
  jobs.Add("\\refused", Staged);
  jobs.Add("\\in_place", InPlace);
  jobs.Add("\\taken", Downloading);
  jobs.Add("\\b", Staged);

  std::vector<std::string> asked;
  const int failures = MoveStagedJobs(jobs.list, [&](const DownloadJob& job) {
    asked.push_back(job.relativePath);
    return job.relativePath != "\\refused";
  });
  // Six jobs give two failures. The Pending job was never staged, and the refused job stays Staged
  // because its callback returned false. InPlace and Downloading jobs are neither asked about nor
  // counted.
  EXPECT_EQ(failures, 2) << "the pending job and the refused move";
  EXPECT_EQ(asked, (std::vector<std::string>{"\\a", "\\refused", "\\b"}));
  EXPECT_EQ(jobs.States(), (std::vector<int32_t>{InPlace, Pending, Staged, InPlace, Downloading, InPlace}));
}

}  // namespace
