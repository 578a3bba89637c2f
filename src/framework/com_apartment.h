// COM as a single-threaded apartment on the calling thread, for the life of the object.
//
// Construct and destroy it on the same thread. Nesting is fine: COM counts the calls, and an
// inner apartment on a thread that already has one only adds to the count. When the thread is
// already in the multithreaded apartment the object holds nothing.
#pragma once

#include <objbase.h>

class ComApartment {
 public:
  ComApartment() : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (initialised_) ::CoUninitialize();
  }

 private:
  bool initialised_;
};
