#pragma once
// What the player is told about the profile in the game's own window: a small notice at the lower-left
// corner while progress cannot be saved (another program holds the database, a read-only or full disk;
// it goes away once saving works again), and for the run when stored progress cannot be read with the
// store's key material in use. It sits on its own canvas in front of every screen, is kept across scene
// loads, and shows in the state dump like any other label.
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Text.h"

class ProfileNotice : public engine::ComponentT<ProfileNotice> {
 public:
  // Makes the notice for this run and counts the stored rows the key material cannot read (one log
  // line when there are any).
  static ProfileNotice* Install();
  // A message on its own in the middle of the window (the profile is in use by another copy).
  static void ShowMessage(const std::string& text);

  int unreadableRows = 0;
  const std::string& shown() const { return shown_; }

  void Update() override;
  std::string TypeName() const override { return "ProfileNotice"; }

 private:
  std::string TextNow() const;

  engine::Ref<engine::Text> label_;
  engine::Ref<engine::GameObject> panel_;
  std::string shown_;
};
