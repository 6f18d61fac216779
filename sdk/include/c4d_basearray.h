// The host's growable array: pointer, count and capacity; an empty one owns no storage. Appending reports an
// allocation failure by its answer instead of throwing, as the host's arrays do.
#pragma once

#include <new>
#include <utility>
#include <vector>

#include "c4d_types.h"

template <typename T>
class BaseArray {
 public:
  BaseArray() = default;

  Int GetCount() const { return static_cast<Int>(v_.size()); }
  bool IsEmpty() const { return v_.empty(); }
  Int GetCapacity() const { return static_cast<Int>(v_.capacity()); }
  // Element access; for Bool elements (packed storage) the answers are values and proxies instead of references.
  typename std::vector<T>::reference operator[](Int i) { return v_[static_cast<size_t>(i)]; }
  typename std::vector<T>::const_reference operator[](Int i) const { return v_[static_cast<size_t>(i)]; }
  T* GetFirst() { return v_.empty() ? nullptr : v_.data(); }
  const T* GetFirst() const { return v_.empty() ? nullptr : v_.data(); }
  typename std::vector<T>::reference GetLast() { return v_.back(); }
  typename std::vector<T>::const_reference GetLast() const { return v_.back(); }

  // Answer false when the storage could not grow; the array is then unchanged.
  bool Append(const T& x) {
    try { v_.push_back(x); } catch (const std::bad_alloc&) { return false; }
    return true;
  }
  bool Append(T&& x) {
    try { v_.push_back(std::move(x)); } catch (const std::bad_alloc&) { return false; }
    return true;
  }
  bool Resize(Int n) {
    try { v_.resize(static_cast<size_t>(n)); } catch (const std::bad_alloc&) { return false; }
    return true;
  }
  bool Insert(Int at, const T& x) {
    try { v_.insert(v_.begin() + at, x); } catch (const std::bad_alloc&) { return false; }
    return true;
  }
  void Erase(Int at, Int count = 1) { v_.erase(v_.begin() + at, v_.begin() + at + count); }
  // Empties the array and keeps its storage.
  void Flush() { v_.clear(); }
  // Empties the array and frees its storage.
  void Reset() { std::vector<T>().swap(v_); }

  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }
  std::vector<T>& Std() { return v_; }
  const std::vector<T>& Std() const { return v_; }
  bool operator==(const BaseArray& o) const { return v_ == o.v_; }

 private:
  std::vector<T> v_;
};
