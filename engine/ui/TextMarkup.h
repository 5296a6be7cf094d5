#pragma once
// The inline markup of UI texts, turned into runs of plain text that share one look:
//   <color=#rgb>, <color=#rrggbb>, <color=#rrggbbaa> ... </color>   (the value may be quoted)
//   <b> ... </b>
//   <link="id"> ... </link>                                       (or <link=id>, <link='id'>)
// Tags nest. Anything that is not one of these tags, written correctly and closed in order, is shown
// as the characters it is made of: an unknown tag, a bad colour, a closing tag with nothing open, an
// opening tag never closed. When a closing tag meets inner tags still open, those inner tags count as
// plain text and the closing tag closes its own.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"

namespace engine {

struct TextRun {
  std::string text;
  std::optional<Color> color;  // nothing: the label's own colour
  bool bold = false;
  std::string linkId;  // empty: not part of a link

  bool SameLook(const TextRun& o) const { return color == o.color && bold == o.bold && linkId == o.linkId; }
  bool operator==(const TextRun& o) const { return text == o.text && SameLook(o); }
};

class TextMarkup {
 public:
  // Runs in reading order; neighbours always differ in look, and none is empty.
  static std::vector<TextRun> Parse(std::string_view markup);
  // The text as shown: every working tag removed.
  static std::string StripTags(std::string_view markup);
};

}  // namespace engine
