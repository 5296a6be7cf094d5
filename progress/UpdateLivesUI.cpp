/*
 * Plays the gain-life sound, or nothing when no sound manager exists.
 */
#include "progress/UpdateLivesUI.h"

#include "progress/SoundManager.h"

void UpdateLivesUI::UpdateLivesUIBehaviour() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundEffect(SoundEffectName::GainLive);
}
