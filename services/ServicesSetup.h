#pragma once
// Puts the services into a run: the objects that live for the whole run (the ad manager, the consent
// manager with its dialogs and the privacy-settings button, the main-thread dispatcher and the house-ads
// overlay), made once; later scenes find them standing. Also the services' script commands.
class ServicesSetup {
 public:
  static void CreateManagers();
  static void RegisterScriptCommands();
};
