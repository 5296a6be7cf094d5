#pragma once
// The live components of one kind that a query walks (hit areas, cameras, renderers, audio sources),
// kept in the order they were created. A component joins when it becomes enabled and active and
// leaves when it stops, so a query never meets a disabled one or one of an inactive object.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

template <class T>
class ComponentRegistry {
 public:
  // A creation ticket, held as a member: a copied component (a clone) draws a new, later ticket, so
  // clones sort after their originals as objects made later do.
  class Ticket {
   public:
    Ticket() : value_(++counter_) {}
    Ticket(const Ticket&) : value_(++counter_) {}
    Ticket& operator=(const Ticket&) { return *this; }
    uint64_t value() const { return value_; }

   private:
    static inline uint64_t counter_ = 0;
    uint64_t value_;
  };

  void Add(T* item, const Ticket& ticket) {
    if (Contains(item)) return;
    Entry e{item, ticket.value()};
    // Usually the newest ticket: the end of the list.
    auto it = std::upper_bound(entries_.begin(), entries_.end(), e,
                               [](const Entry& a, const Entry& b) { return a.order < b.order; });
    entries_.insert(it, e);
    dirty_ = true;
  }
  void Remove(const T* item) {
    auto it =
        std::find_if(entries_.begin(), entries_.end(), [item](const Entry& e) { return e.item == item; });
    if (it == entries_.end()) return;
    entries_.erase(it);
    dirty_ = true;
  }
  bool Contains(const T* item) const {
    return std::any_of(entries_.begin(), entries_.end(), [item](const Entry& e) { return e.item == item; });
  }
  // In creation order. A caller whose walk may enable, disable or destroy components walks a Snapshot.
  const std::vector<T*>& items() const {
    if (dirty_) {
      items_.clear();
      items_.reserve(entries_.size());
      for (const Entry& e : entries_) items_.push_back(e.item);
      dirty_ = false;
    }
    return items_;
  }
  std::vector<T*> Snapshot() const { return items(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    T* item;
    uint64_t order;
  };
  std::vector<Entry> entries_;
  mutable std::vector<T*> items_;
  mutable bool dirty_ = false;
};

}  // namespace engine
