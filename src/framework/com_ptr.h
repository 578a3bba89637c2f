// Move-only owner of one COM reference.
#pragma once

#include <utility>

template <typename T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  explicit ComPtr(T* adopted) noexcept : ptr_(adopted) {}
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.ptr_, nullptr));
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { reset(); }

  T* get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

  // For out-parameters of COM calls: releases what is held, then lends the slot.
  T** put() noexcept {
    reset();
    return &ptr_;
  }
  void reset(T* adopted = nullptr) noexcept {
    T* old = std::exchange(ptr_, adopted);
    if (old) old->Release();
  }

 private:
  T* ptr_ = nullptr;
};
