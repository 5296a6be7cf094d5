#include "decor/FlickringText.h"

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/ui/Text.h"

std::string FlickringText::Flicker(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t end = i + 1;
    if (text[i] == '<') {
      // A tag of the label's markup stays as it is.
      size_t close = text.find('>', i);
      if (close != std::string::npos) {
        out.append(text, i, close + 1 - i);
        i = close + 1;
        continue;
      }
    }
    // One character is all the bytes of its UTF-8 sequence.
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    const std::string character = text.substr(i, end - i);
    if (engine::Random::value() > 0.75f)
      out += "<b>" + character + "</b>";
    else
      out += character;
    i = end;
  }
  return out;
}

void FlickringText::Awake() {
  if (!textObject) textObject = GetComponent<engine::Text>();
  if (engine::Text* t = textObject.get()) textString = t->text();
}

void FlickringText::FixedUpdate() {
  timer += engine::Time::deltaTime;
  // At 0 frames a second the text never changes (1 / 0 is infinite).
  if (!(timer > 1.0f / float(framesPerSec))) return;
  timer = 0;
  if (engine::Text* t = textObject.get()) t->set_text(Flicker(textString));
}

void FlickringText::RemapReferences(const engine::CloneMap& map) {
  textObject.Remap(map);
}
