#pragma once

// The kind of one ball picture of a ball set. Only Generic means something to the code: it is the
// look a black ball borrows on a dark background and a white ball on a light one.
enum class ItemType : int {
  Normal = 0,
  Night = 1,
  Light = 2,
  Generic = 3,
};
