#pragma once

// List helpers of the hint search over lists of positions (anything with IState, Equals and a
// shared parent link):
//   MyExtensions::AddState(list, child);     // merge by position, the shorter way there wins
//   MyExtensions::DeepAdd(winning, won);     // a won position and its ancestors, first state excluded
#include <memory>
#include <vector>

class MyExtensions {
 public:
  MyExtensions() = delete;

  // If the list holds an equal position, a candidate reached in fewer moves replaces it at the end of
  // the list and any other leaves the list as it is; a new position is appended.
  template <class T>
  static void AddState(std::vector<std::shared_ptr<const T>>& list, const std::shared_ptr<const T>& item) {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if ((*it)->Equals(*item)) {
        if (item->MovesCount() < (*it)->MovesCount()) {
          list.erase(it);
          list.push_back(item);
        }
        return;
      }
    }
    list.push_back(item);
  }

  template <class T>
  static void AddState(std::vector<std::shared_ptr<const T>>& list,
                       const std::vector<std::shared_ptr<const T>>& newList) {
    for (const auto& x : newList) AddState(list, x);
  }

  // Appends `item`, its parent, its parent's parent... stopping before the state that has no parent.
  template <class T>
  static void DeepAdd(std::vector<std::shared_ptr<const T>>& list, const std::shared_ptr<const T>& item) {
    for (std::shared_ptr<const T> s = item; s && s->Parent(); s = s->Parent()) list.push_back(s);
  }
};
