/*
 * Counts a Staged job whose move fails, and every Pending job, as failures; each successful move
 * turns its job InPlace.
 */
#include "system/staged_move_rules.h"

int MoveStagedJobs(std::vector<DownloadJob*>& jobs, const std::function<bool(const DownloadJob&)>& moveIntoPlace) {
  int failures = 0;
  for (DownloadJob* job : jobs) {
    if (job->state == Staged) {
      if (moveIntoPlace(*job)) {
        job->state = InPlace;
      } else {
        ++failures;
      }
    } else if (job->state == Pending) {
      ++failures;
    }
  }
  return failures;
}
