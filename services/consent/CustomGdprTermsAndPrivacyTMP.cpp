/*
 * Turns a tap on the text into opening a link: Awake keeps the Text found on the same object, and
 * a click asks it which link lies under the pointer, doing nothing between links.
 */
#include "services/consent/CustomGdprTermsAndPrivacyTMP.h"

#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "platform/PlatformServices.h"

void CustomGdprTermsAndPrivacyTMP::Awake() {
  _tmp = GetComponent<engine::Text>();
}

void CustomGdprTermsAndPrivacyTMP::OnPointerClick(engine::PointerEventData& data) {
  engine::Text* text = _tmp.get();
  if (!text) return;
  const std::string link = text->FindLinkAt(data.position);
  if (link.empty()) return;
  // The opener refuses anything that is not an https: address.
  if (PlatformServices* services = PlatformServices::Current()) services->opener().Open(link);
}
