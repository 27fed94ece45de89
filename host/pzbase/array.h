// PzArray<T>, the host's reference-counted copy-on-write array. Copies share
// one buffer until either side changes it. Every index is checked: one
// outside the array throws PzError(eIndexOutOfRange); a growth that cannot be
// allocated throws PzError(eOutOfMemory). The growth step is the least number
// of slots added when the array runs full; larger arrays grow by half their
// length so that appending stays amortised constant.
#pragma once

#include "pzbase/status.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

template <class T> class PzArray {
public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = typename std::vector<T>::iterator;

  PzArray() = default;
  explicit PzArray(int physicalLength, int growLength = 8) {
    setGrowLength(growLength);
    if (physicalLength > 0)
      setPhysicalLength(physicalLength);
  }
  PzArray(std::initializer_list<T> items) {
    if (items.size() > 0)
      m_buffer = std::make_shared<std::vector<T>>(items);
  }
  PzArray(const PzArray&) = default;
  PzArray(PzArray&&) noexcept = default;
  PzArray& operator=(const PzArray&) = default;
  PzArray& operator=(PzArray&&) noexcept = default;

  int length() const { return m_buffer ? static_cast<int>(m_buffer->size()) : 0; }
  int size() const { return length(); }
  int logicalLength() const { return length(); }
  int physicalLength() const { return m_buffer ? static_cast<int>(m_buffer->capacity()) : 0; }
  bool isEmpty() const { return length() == 0; }
  bool empty() const { return isEmpty(); }
  int growLength() const { return m_growLength; }
  PzArray& setGrowLength(int growLength) {
    m_growLength = growLength > 0 ? growLength : 1;
    return *this;
  }
  /// True while another array shares this one's buffer.
  bool isShared() const { return m_buffer && m_buffer.use_count() > 1; }

  const T& at(int index) const {
    checkIndex(index);
    return (*m_buffer)[static_cast<std::size_t>(index)];
  }
  T& at(int index) {
    checkIndex(index);
    return mutableItems()[static_cast<std::size_t>(index)];
  }
  const T& operator[](int index) const { return at(index); }
  T& operator[](int index) { return at(index); }
  const T& getAt(int index) const { return at(index); }
  PzArray& setAt(int index, const T& value) {
    at(index) = value;
    return *this;
  }
  const T& first() const { return at(0); }
  const T& last() const { return at(length() - 1); }

  /// Appends and answers the new item's index.
  int append(const T& value) {
    T copy = value; // value may live in this array, which the growth moves
    std::vector<T>& items = prepareGrowth(1);
    items.push_back(std::move(copy));
    return static_cast<int>(items.size()) - 1;
  }
  int append(T&& value) {
    T moved = std::move(value); // value may live in this array
    std::vector<T>& items = prepareGrowth(1);
    items.push_back(std::move(moved));
    return static_cast<int>(items.size()) - 1;
  }
  PzArray& append(const PzArray& other) {
    if (other.isEmpty())
      return *this;
    const PzArray keep = other; // other may be this array; const so reading never detaches
    std::vector<T>& items = prepareGrowth(keep.length());
    items.insert(items.end(), keep.begin(), keep.end());
    return *this;
  }
  /// Inserts before `index`; index == length() appends.
  PzArray& insertAt(int index, const T& value) {
    if (index < 0 || index > length())
      throw PzError(Pzen::eIndexOutOfRange);
    T copy = value; // value may live in this array
    std::vector<T>& items = prepareGrowth(1);
    items.insert(items.begin() + index, std::move(copy));
    return *this;
  }
  /// Removes the item at `index`; later items move down by one.
  PzArray& removeAt(int index) {
    checkIndex(index);
    std::vector<T>& items = mutableItems();
    items.erase(items.begin() + index);
    return *this;
  }
  PzArray& removeSubArray(int start, int end) {
    checkIndex(start);
    checkIndex(end);
    if (end < start)
      throw PzError(Pzen::eIndexOutOfRange);
    std::vector<T>& items = mutableItems();
    items.erase(items.begin() + start, items.begin() + end + 1);
    return *this;
  }
  PzArray& removeLast() { return removeAt(length() - 1); }
  PzArray& removeAll() {
    if (m_buffer) {
      if (isShared())
        m_buffer.reset();
      else
        m_buffer->clear();
    }
    return *this;
  }
  PzArray& clear() { return removeAll(); }

  /// Index of the first item equal to `value` at or after `start`, or -1.
  int indexOf(const T& value, int start = 0) const {
    for (int i = std::max(start, 0); i < length(); ++i)
      if ((*m_buffer)[static_cast<std::size_t>(i)] == value)
        return i;
    return -1;
  }
  bool find(const T& value, int& index, int start = 0) const {
    int found = indexOf(value, start);
    if (found < 0)
      return false;
    index = found;
    return true;
  }
  bool contains(const T& value) const { return indexOf(value) >= 0; }
  /// Removes the first item equal to `value`; false when there is none.
  bool remove(const T& value) {
    int index = indexOf(value);
    if (index < 0)
      return false;
    removeAt(index);
    return true;
  }

  /// Sets the number of items; new items are value-initialised.
  PzArray& setLogicalLength(int count) {
    if (count < 0)
      throw PzError(Pzen::eIndexOutOfRange);
    if (count == length())
      return *this;
    std::vector<T>& items = count > length() ? prepareGrowth(count - length()) : mutableItems();
    items.resize(static_cast<std::size_t>(count));
    return *this;
  }
  PzArray& resize(int count) { return setLogicalLength(count); }
  PzArray& setPhysicalLength(int count) {
    if (count < 0)
      throw PzError(Pzen::eIndexOutOfRange);
    std::vector<T>& items = mutableItems();
    guarded([&] {
      if (static_cast<std::size_t>(count) > items.capacity())
        items.reserve(static_cast<std::size_t>(count));
    });
    return *this;
  }
  PzArray& reverse() {
    std::vector<T>& items = mutableItems();
    std::reverse(items.begin(), items.end());
    return *this;
  }

  const_iterator begin() const { return m_buffer ? m_buffer->cbegin() : emptyItems().cbegin(); }
  const_iterator end() const { return m_buffer ? m_buffer->cend() : emptyItems().cend(); }
  /// Mutable iteration detaches the buffer first.
  iterator begin() { return mutableItems().begin(); }
  iterator end() { return mutableItems().end(); }
  const T* data() const { return m_buffer ? m_buffer->data() : nullptr; }

  friend bool operator==(const PzArray& a, const PzArray& b) {
    if (a.length() != b.length())
      return false;
    return std::equal(a.begin(), a.end(), b.begin());
  }

private:
  void checkIndex(int index) const {
    if (index < 0 || index >= length())
      throw PzError(Pzen::eIndexOutOfRange);
  }
  template <class F> static void guarded(F&& f) {
    try {
      f();
    } catch (const std::bad_alloc&) {
      throw PzError(Pzen::eOutOfMemory);
    } catch (const std::length_error&) {
      throw PzError(Pzen::eOutOfMemory);
    }
  }
  static const std::vector<T>& emptyItems() {
    static const std::vector<T> none;
    return none;
  }
  // The buffer this array alone owns, copied first when it is shared.
  std::vector<T>& mutableItems() {
    guarded([&] {
      if (!m_buffer)
        m_buffer = std::make_shared<std::vector<T>>();
      else if (m_buffer.use_count() > 1)
        m_buffer = std::make_shared<std::vector<T>>(*m_buffer);
    });
    return *m_buffer;
  }
  // Makes room for `extra` more items, growing by at least the growth step.
  std::vector<T>& prepareGrowth(int extra) {
    std::vector<T>& items = mutableItems();
    guarded([&] {
      std::size_t needed = items.size() + static_cast<std::size_t>(extra);
      if (needed > items.max_size())
        throw std::length_error("PzArray");
      if (needed > items.capacity()) {
        std::size_t step =
            std::max<std::size_t>(static_cast<std::size_t>(m_growLength), items.size() / 2);
        items.reserve(std::max(needed, items.capacity() + step));
      }
    });
    return items;
  }

  std::shared_ptr<std::vector<T>> m_buffer;
  int m_growLength = 8;
};
