/*
 * Turns a design into an Ogg file, then judges that file by decoding it from disk again. Produce
 * drives the chain: Encode calls Master for the finished samples and packs them, the bytes are
 * written, Inspect reads them back and Check compares the measurements with the design. Nothing is
 * kept between calls, so Inspect and Check also work alone on files that are already there. A
 * failed step leaves its reason in the error string and ends the chain, while findings of Check
 * only fill a list.
 */
#include "tools/soundgen/SoundProducer.h"

#include <cmath>
#include <cstdio>

#include "tools/soundgen/Mastering.h"
#include "tools/soundgen/OggReader.h"
#include "tools/soundgen/OggWriter.h"
#include "tools/soundgen/Sequencer.h"

namespace soundgen {
namespace {

// Both numbers are passed on every time, so a pattern with one conversion ignores the second. Text
// beyond 159 characters is cut off.
std::string Format(const char* pattern, double a, double b = 0.0) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

}  // namespace

AudioBuffer SoundProducer::Master(const SoundDesign& design) {
  Mastering::Settings settings;
  settings.targetLufs = design.targetLufs;
  settings.loop = design.kind == "music";
  settings.presenceDb = design.presenceDb;
  return Mastering::Process(Sequencer::Render(design.song), settings);
}

std::vector<std::uint8_t> SoundProducer::Encode(const SoundDesign& design, std::string& error) {
  OggWriter::Settings settings;
  settings.quality = design.quality;
  settings.title = design.title;
  settings.comments = {{"ARTIST", "Ball Sort sound generator"}, {"DESCRIPTION", design.description}};
  if (design.kind == "music") {
    // Lets players and tools that understand the tag loop the whole file.
    settings.comments.emplace_back("LOOPSTART", "0");
  }
  return OggWriter::Encode(Master(design), settings, error);
}

bool SoundProducer::Inspect(const std::string& path, std::size_t& frames, LoudnessMeter::Report& r,
                            std::string& error) {
  AudioBuffer decoded;
  if (!OggReader::Read(path, decoded, error)) return false;
  frames = decoded.Frames();
  r = LoudnessMeter::Measure(decoded);
  return true;
}

SoundProducer::Result SoundProducer::Produce(const SoundDesign& design, const std::string& folder) {
  Result result;
  result.file = design.name + ".ogg";
  const std::vector<std::uint8_t> bytes = Encode(design, result.error);
  // No bytes means encoding failed: written stays false, and the caller finds the reason in error.
  if (bytes.empty()) return result;
  const std::string path = folder + "/" + result.file;
  if (!OggWriter::WriteFile(path, bytes, result.error)) return result;
  result.written = true;
  result.bytes = bytes.size();
  // The file exists by now, so written stays true even if it cannot be decoded. The reason is
  // copied to problems, which the caller counts as a failure.
  if (!Inspect(path, result.frames, result.measured, result.error)) {
    result.problems.push_back(result.error);
    return result;
  }
  result.problems = Check(design, result.measured);
  return result;
}

std::vector<std::string> SoundProducer::Check(const SoundDesign& design, const LoudnessMeter::Report& r) {
  std::vector<std::string> problems;
  const bool music = design.kind == "music";
  if (r.peakDbfs > -0.3) problems.push_back(Format("peak %.2f dBFS is at the clipping point", r.peakDbfs));
  if (r.dcOffset > 1e-3) problems.push_back(Format("DC offset %.5f", r.dcOffset));
  // Effects that are very short or very peaky may stay a little under their target by design.
  const double miss = r.integratedLufs - design.targetLufs;
  // Being too loud is held to 1 LU for both kinds. With a target of -16, an effect passes from -19
  // to -15 LUFS, music only from -17 to -15.
  if (miss > 1.0 || miss < (music ? -1.0 : -3.0)) {
    problems.push_back(Format("loudness %.1f LUFS, target %.1f", r.integratedLufs, design.targetLufs));
  }
  if (music) {
    if (r.seconds < 30.0 || r.seconds > 60.0) problems.push_back(Format("loop of %.2f s", r.seconds));
    // As the loop repeats, the step from its last sample to its first must look like any other step.
    if (r.seamJump > std::max(0.02, 0.5 * r.largestStep)) {
      // The limit is half the largest step, but at least 0.02: a largest step of 0.1 allows a jump
      // of 0.05, while 0.03 would give 0.015 and gets the floor instead.
      problems.push_back(
          Format("loop seam jumps by %.4f (largest step inside %.4f)", r.seamJump, r.largestStep));
    }
  } else {
    if (r.seconds > 4.0) problems.push_back(Format("effect of %.2f s is too long", r.seconds));
    if (r.endLevel > 0.01) problems.push_back(Format("ends at level %.4f instead of silence", r.endLevel));
  }
  return problems;
}

}  // namespace soundgen
