/*
 * Keeps items in a map keyed by their own `name`, handing out shared pointers that outlive
 * replacement and Clear.
 */
#pragma once
// A registry of shared, immutable things by name (sprites, audio clips), sorted by name.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

template <class T>
class NamedRegistry {
 public:
  // A second item with the same name replaces the first; holders of the earlier pointer keep the
  // old item.
  std::shared_ptr<const T> Put(T item) {
    auto shared = std::make_shared<const T>(std::move(item));
    items_[shared->name] = shared;
    return shared;
  }
  std::shared_ptr<const T> Find(std::string_view name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& [name, item] : items_) out.push_back(name);
    return out;
  }
  int Count() const { return int(items_.size()); }
  void Clear() { items_.clear(); }

 private:
  // The transparent comparator lets Find look up a string_view without building a string.
  std::map<std::string, std::shared_ptr<const T>, std::less<>> items_;
};

}  // namespace engine
