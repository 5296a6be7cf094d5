#pragma once

// What the list helpers of MyExtensions need from a search position: how many moves it took to get
// there and where it came from. T is the concrete position type (State), so a parent comes back
// with its own type and lists of T can hold it.
#include <memory>

template <class T>
class IState {
 public:
  virtual ~IState() = default;
  virtual int MovesCount() const = 0;
  // Empty for the position a search started from.
  virtual const std::shared_ptr<const T>& Parent() const = 0;
};
