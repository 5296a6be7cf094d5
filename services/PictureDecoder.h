#pragma once
// Checks a downloaded picture with SDL2_image before the game shows it: what cannot be decoded is
// refused with the decoder's reason, and a picture that can gets its size in pixels.
#include <string>

class PictureDecoder {
 public:
  struct Size {
    int width = 0;
    int height = 0;
  };
  static bool Decode(const std::string& bytes, Size& size, std::string& why);
  // The file ending that fits the picture's format ("png", "jpg", "svg"...), "img" when unknown.
  static std::string Extension(const std::string& bytes);
};
