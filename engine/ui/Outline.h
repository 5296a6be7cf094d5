#pragma once
// An outline round the label on the same object: the text drawn in `effectColor` four times, nudged
// diagonally by `effectDistance`, and once more by `shadowDistance` as a drop shadow (canvas units,
// y up), all under the label itself. The renderer draws the five as one picture, so an outlined
// label costs about as much as two plain ones.
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Vector2.h"

namespace engine {

class Outline : public ComponentT<Outline> {
 public:
  Color effectColor = Color(0, 0, 0, 1);
  Vector2 effectDistance{3, 3};
  Vector2 shadowDistance{0, -6};  // zero: no shadow

  // Where the text is drawn in the outline's colour, in canvas units from where the label is.
  std::vector<Vector2> Offsets() const;

  std::string TypeName() const override { return "Outline"; }
  void DumpSummary(nlohmann::json& out) const override;
};

}  // namespace engine
