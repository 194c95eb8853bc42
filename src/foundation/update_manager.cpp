#include "foundation/update_manager.h"

#include <algorithm>

namespace QeOptimization::detail {

void HandlerSet::GrowDirect(uint32_t slot) {
  generationBySlot_.resize(std::max<std::size_t>(std::size_t{slot} + 1, generationBySlot_.size() * 2), 0);
}

bool HandlerSet::ContainsHashed(const UpdateHandlerRef& key) const {
  if (size_ == 0) return false;
  for (std::size_t i = Slot(key);; i = (i + 1) & (slots_.size() - 1)) {
    const Entry& e = slots_[i];
    if (!e.used) return false;
    if (e.key == key) return true;
  }
}

void HandlerSet::InsertHashed(const UpdateHandlerRef& key) {
  // Kept at most half full, so probes stay short and always end at a free slot.
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  for (std::size_t i = Slot(key);; i = (i + 1) & (slots_.size() - 1)) {
    Entry& e = slots_[i];
    if (!e.used) {
      e.key = key;
      e.used = true;
      ++size_;
      return;
    }
    if (e.key == key) return;
  }
}

void HandlerSet::EraseHashed(const UpdateHandlerRef& key) {
  if (size_ == 0) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = Slot(key);
  while (true) {
    if (!slots_[hole].used) return;
    if (slots_[hole].key == key) break;
    hole = (hole + 1) & mask;
  }
  // Backward shift: pull later entries of the probe run into the hole, so that lookups never
  // need tombstones.
  for (std::size_t next = (hole + 1) & mask; slots_[next].used; next = (next + 1) & mask) {
    const std::size_t home = Slot(slots_[next].key);
    const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
    if (movable) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = Entry{};
  --size_;
}

void HandlerSet::Grow() {
  std::vector<Entry> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Entry{});
  size_ = 0;
  for (const Entry& e : old)
    if (e.used) InsertHashed(e.key);
}

}  // namespace QeOptimization::detail
