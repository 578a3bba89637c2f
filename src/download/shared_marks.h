// The marks the download workers share with the window: the progress fraction, and the network
// failure flag with the animation's pause that follows it. Several workers change them at once,
// with no lock, so each rule here holds under any interleaving of any number of threads.
#pragma once

#include <atomic>
#include <cstdint>

// Stores `fraction` unless a larger one is stored already. Workers count a file and store its
// fraction in two steps, so one that counted earlier can come to store later: the bar must
// never move back, and the last file's 1.0 must stay.
void RaiseProgress(std::atomic<float>& progress, float fraction);

// Raises (0 to 1) or clears (1 to 0) `failed` by compare-and-exchange; true only for the thread
// whose exchange changed it, which then makes `paused` follow. Once no change is under way,
// `paused` equals `failed`, however raises and clears crossed each other.
bool RaiseFailureMark(std::atomic<int32_t>& failed, std::atomic<int32_t>& paused);
bool ClearFailureMark(std::atomic<int32_t>& failed, std::atomic<int32_t>& paused);
