/*
 * Turns stereo samples into an Ogg Vorbis file held in memory, and separately puts such bytes on
 * disk. Samples enter libvorbis in chunks and come out as packets, which libogg gathers into pages
 * that are appended to the result. The two public steps share no state: a caller encodes first,
 * checks for an empty result, then hands the bytes on for writing.
 */
#include "tools/soundgen/OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace soundgen {
namespace {

// Copies the page at once, because libogg owns the header and body memory and reuses it on later
// calls on the stream.
void Append(std::vector<std::uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// The mask drops the top bit, so the cast never yields a negative serial.
int SerialFor(const std::string& title) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : title) h = (h ^ c) * 16777619u;
  return static_cast<int>(h & 0x7fffffff);
}

}  // namespace

std::vector<std::uint8_t> OggWriter::Encode(const AudioBuffer& buffer, const Settings& settings,
                                            std::string& error) {
  std::vector<std::uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, kSampleRate, settings.quality) != 0) {
    vorbis_info_clear(&info);
    error = "the Vorbis encoder refused its settings";
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  if (!settings.title.empty()) vorbis_comment_add_tag(&comment, "TITLE", settings.title.c_str());
  for (const auto& [key, value] : settings.comments)
    vorbis_comment_add_tag(&comment, key.c_str(), value.c_str());

  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, SerialFor(settings.title));

  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  // The headers get pages of their own, so audio starts on a fresh page.
  while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

  constexpr std::size_t kChunk = 1024;
  std::size_t done = 0;
  bool finished = false;
  while (!finished) {
    // The last chunk is what remains: 2500 frames go in as 1024, 1024 and 452, then a count of
    // zero marks the end. An empty buffer reaches that end on the first pass.
    const std::size_t count = std::min(kChunk, buffer.Frames() - done);
    if (count == 0) {
      vorbis_analysis_wrote(&dsp, 0);  // end of stream
    } else {
      float** in = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (std::size_t i = 0; i < count; ++i) {
        in[0][i] = buffer.Left()[done + i];
        in[1][i] = buffer.Right()[done + i];
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      done += count;
    }
    // One write may yield no block or several, so packets and pages are drained before more
    // samples go in.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          Append(out, page);
          if (ogg_page_eos(&page)) finished = true;
        }
      }
    }
    // Covers the case where no page carried the end mark; without it the loop would not stop.
    if (count == 0 && !finished) {
      while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);
      finished = true;
    }
  }

  // Cleared in reverse order of setup; the info goes last because the analysis state still points
  // to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

bool OggWriter::WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                          std::string& error) {
  const std::string temporary = path + ".tmp";
  {
    // The inner scope closes the stream before the rename, which some platforms refuse for an open
    // file.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
      error = "cannot open " + temporary + " for writing";
      return false;
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
      error = "cannot write " + temporary;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    error = "cannot replace " + path;
    return false;
  }
  return true;
}

}  // namespace soundgen
