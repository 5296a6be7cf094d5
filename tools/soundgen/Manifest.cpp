/*
 * Builds the JSON list of sounds in memory and hands its bytes to OggWriter's general file writer.
 * Text does all the formatting and touches no file, so the output can be had without writing it;
 * Write only adds the path and passes on the result and error.
 */
#include "tools/soundgen/Manifest.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tools/soundgen/AudioBuffer.h"
#include "tools/soundgen/OggWriter.h"

namespace soundgen {
namespace {

// Rounds through decimal text, so the manifest shows "-16.1" and not the nearest binary fraction.
double Round(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return std::strtod(text, nullptr);
}

}  // namespace

std::string Manifest::Text(const std::vector<Entry>& entries) {
  // The ordered type keeps keys in the order they are inserted, so moving a line below reorders
  // the output.
  nlohmann::ordered_json sounds = nlohmann::ordered_json::array();
  for (const Entry& e : entries) {
    // The entry only points at its design, which must be set and still alive here.
    const SoundDesign& d = *e.design;
    nlohmann::ordered_json s;
    s["name"] = d.name;
    s["file"] = e.file;
    s["length"] = Round(static_cast<double>(e.frames) / kSampleRate, 6);
    s["samples"] = e.frames;
    s["kind"] = d.kind;
    // The kind picks the key that holds the role: "music" for tracks, "effect" for everything
    // else.
    s[d.kind == "music" ? "music" : "effect"] = d.role;
    s["index"] = d.index;
    s["loop"] = d.kind == "music";
    s["title"] = d.title;
    s["description"] = d.description;
    if (d.kind == "music") {
      s["key"] = d.key;
      s["bpm"] = d.bpm;
      s["meter"] = std::to_string(d.beatsPerBar) + "/4";
      s["bars"] = d.bars;
    }
    s["loudnessLufs"] = Round(e.measured.integratedLufs, 1);
    s["peakDbfs"] = Round(e.measured.peakDbfs, 1);
    sounds.push_back(s);
  }
  nlohmann::ordered_json root;
  root["sampleRate"] = kSampleRate;
  root["channels"] = 2;
  root["format"] = "ogg-vorbis";
  root["sounds"] = sounds;
  return root.dump(2) + "\n";
}

bool Manifest::Write(const std::string& path, const std::vector<Entry>& entries, std::string& error) {
  const std::string text = Text(entries);
  return OggWriter::WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()), error);
}

}  // namespace soundgen
