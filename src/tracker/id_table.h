#pragma once
// Scratch tables keyed by 32-bit game ids (instance ids, grpIds) for the counts the tracker redoes at
// every game state. A node-based hash map allocates for each insert and wipes its buckets on clear, which
// for dozens of ids per state and thousands of states per match cost more than parsing the state; this
// table keeps its slots between uses and forgets its entries by moving to a new generation.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracker {

template <class V>
class IdTable {
 public:
  // Forgets every entry; the memory stays for the next use.
  void clear() {
    size_ = 0;
    if (++generation_ == 0) {  // the stamps wrapped: none of them may look current
      std::fill(slots_.begin(), slots_.end(), Slot{});
      generation_ = 1;
    }
  }

  size_t size() const { return size_; }

  // The value of `key`, made V{} when it is new; `*added` (when given) says whether it was.
  V& at(uint32_t key, bool* added = nullptr) {
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    Slot& slot = slots_[locate(key)];
    const bool fresh = slot.generation != generation_;
    if (fresh) {
      slot.generation = generation_;
      slot.key = key;
      slot.value = V{};
      ++size_;
    }
    if (added != nullptr) *added = fresh;
    return slot.value;
  }

  // Adds `key`; answers whether it was new.
  bool insert(uint32_t key) {
    bool added = false;
    (void)at(key, &added);
    return added;
  }

  // The value of `key`, or null.
  const V* find(uint32_t key) const {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[locate(key)];
    return slot.generation == generation_ ? &slot.value : nullptr;
  }

  bool contains(uint32_t key) const { return find(key) != nullptr; }

  // Calls `fn(key, value)` for every entry, in no particular order.
  template <class F>
  void for_each(F&& fn) const {
    for (const Slot& slot : slots_) {
      if (slot.generation == generation_) fn(slot.key, slot.value);
    }
  }

 private:
  struct Slot {
    uint32_t generation = 0;  // the entry is live when this is the table's generation
    uint32_t key = 0;
    V value{};
  };

  // The slot holding `key`, or the free slot where it goes (linear probing; never full).
  size_t locate(uint32_t key) const {
    const size_t mask = slots_.size() - 1;
    size_t at = (static_cast<size_t>(key) * 0x9E3779B97F4A7C15ULL >> 20) & mask;
    while (slots_[at].generation == generation_ && slots_[at].key != key) at = (at + 1) & mask;
    return at;
  }

  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const uint32_t live = generation_;
    generation_ = 1;
    size_ = 0;
    for (const Slot& slot : old) {
      if (slot.generation == live) at(slot.key) = slot.value;
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, at most three quarters live
  uint32_t generation_ = 1;
  size_t size_ = 0;
};

}  // namespace tracker
