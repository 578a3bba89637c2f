// Starts GDI+ once for a whole test program, as the application does at start-up. Include it in
// one source file of a program whose code draws with GDI+.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

class GdiplusSession : public ::testing::Environment {
 public:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token_, &input, nullptr);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

inline ::testing::Environment* const gdiplusSession = ::testing::AddGlobalTestEnvironment(new GdiplusSession);
