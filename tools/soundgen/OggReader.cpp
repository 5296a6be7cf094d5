/*
 * Decodes through vorbisfile chunk by chunk, growing the buffer until the stream ends. Once
 * opened, the file is cleared on every way out.
 */
#include "tools/soundgen/OggReader.h"

#include <vorbis/vorbisfile.h>

namespace soundgen {

bool OggReader::Read(const std::string& path, AudioBuffer& out, std::string& error) {
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) {
    error = path + " is missing or is not an Ogg Vorbis file";
    return false;
  }
  const vorbis_info* info = ov_info(&file, -1);
  if (info == nullptr || info->rate != kSampleRate || info->channels < 1 || info->channels > 2) {
    ov_clear(&file);
    error = path + " is not 44.1 kHz mono or stereo";
    return false;
  }
  const int channels = info->channels;
  out = AudioBuffer();
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    // Returns frames per channel, often fewer than asked for; zero ends the stream and a negative
    // value is an error.
    const long got = ov_read_float(&file, &pcm, 4096, &section);
    if (got == 0) break;
    if (got < 0) {
      ov_clear(&file);
      error = path + " is damaged";
      return false;
    }
    const std::size_t at = out.Frames();
    out.Resize(at + static_cast<std::size_t>(got));
    for (long i = 0; i < got; ++i) {
      out.Left()[at + i] = pcm[0][i];
      // For mono, channels - 1 is 0, so both sides get the same samples.
      out.Right()[at + i] = pcm[channels - 1][i];
    }
  }
  ov_clear(&file);
  return true;
}

}  // namespace soundgen
