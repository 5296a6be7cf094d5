// ballsort-soundgen: makes every sound effect and music track of the game, writes them as Ogg
// Vorbis files with their manifest, and checks the written files by decoding them again.
//
//   ballsort-soundgen --out assets/sounds            make everything and sounds.json
//   ballsort-soundgen --out DIR --only move          make one sound (the manifest is left alone)
//   ballsort-soundgen --out assets/sounds --check    only decode, measure and check the files there
//   ballsort-soundgen --list                         list the sounds it can make
//   ballsort-soundgen --balance [--only NAME]        loudness of each part of each sound, for mixing

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/soundgen/EffectDesigner.h"
#include "tools/soundgen/Manifest.h"
#include "tools/soundgen/MusicComposer.h"
#include "tools/soundgen/Sequencer.h"
#include "tools/soundgen/SoundProducer.h"

namespace {

using namespace soundgen;

// Returns the exit code for main to pass on. With a reason, the message and usage go to stderr and
// the code is 2; null means help was asked for, so usage goes to stdout with code 0.
int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "ballsort-soundgen: %s\n", why);
  std::fprintf(why != nullptr ? stderr : stdout,
               "usage: ballsort-soundgen --out DIR [--only NAME]... [--check] | --list | --balance [--only "
               "NAME]...\n");
  return why != nullptr ? 2 : 0;
}

void PrintRow(const std::string& file, std::size_t frames, const LoudnessMeter::Report& r,
              std::size_t bytes) {
  std::printf("%-18s %8.3f s %8zu %7.1f %7.1f %7.1f %9.6f %8.5f %8.5f %7.1f KiB\n", file.c_str(),
              static_cast<double>(frames) / kSampleRate, frames, r.integratedLufs, r.peakDbfs, r.rmsDbfs,
              r.dcOffset, r.endLevel, r.seamJump, static_cast<double>(bytes) / 1024.0);
}

}  // namespace

// Options are read in full before any work starts. If several modes are given, --list wins over
// --balance, and both win over --out. The exit code is 2 for a bad command line, 1 for a score,
// folder, file or manifest that fails, and 0 otherwise.
int main(int argc, char** argv) {
  std::string out;
  std::set<std::string> only;
  bool check = false, list = false, balance = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The bound test lets a trailing --out fall through to the last branch, which reports it as
    // incomplete. The increment consumes the value, so it is not read as an option itself.
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      only.insert(argv[++i]);
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--balance") {
      balance = true;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--help" || arg == "-h") {
      return Usage(nullptr);
    } else {
      return Usage(("unknown or incomplete option '" + arg + "'").c_str());
    }
  }

  std::vector<SoundDesign> designs = EffectDesigner::All();
  std::vector<SoundDesign> music;
  std::string error;
  // The score is parsed in every mode, so a mistake in it stops even --list or a run for one
  // effect.
  if (!MusicComposer::All(music, error)) {
    std::fprintf(stderr, "ballsort-soundgen: the score does not parse: %s\n", error.c_str());
    return 1;
  }
  // Effects come first, then music, and this order carries through to the table and the manifest
  // entries. The list must not grow after this, since the entries below hold pointers into it.
  for (SoundDesign& m : music) designs.push_back(std::move(m));

  if (list) {
    for (const SoundDesign& d : designs) {
      std::printf("%-14s %-6s %-13s %s\n", d.name.c_str(), d.kind.c_str(), d.role.c_str(), d.title.c_str());
    }
    return 0;
  }
  if (balance) {
    // Each part alone, dry, in LUFS: shows which line dominates a mix without listening.
    for (const SoundDesign& d : designs) {
      if (!only.empty() && only.count(d.name) == 0) continue;
      std::printf("%s\n", d.name.c_str());
      for (const Part& part : d.song.parts) {
        // The copy keeps the loop length and the tail, and the part keeps its own gain and pan, so
        // its level is the one it has in the mix.
        Song solo = d.song;
        solo.parts = {part};
        solo.parts[0].reverbSend = 0.0f;
        solo.parts[0].delaySend = 0.0f;
        std::printf("  %-10s %7.1f LUFS\n", part.name.c_str(),
                    LoudnessMeter::IntegratedLufs(Sequencer::Render(solo)));
      }
    }
    return 0;
  }
  if (out.empty()) return Usage("--out is required");
  // Names are checked before the folder is created, so a mistyped one ends with code 2 instead of
  // a run that silently makes nothing.
  for (const std::string& name : only) {
    bool known = false;
    for (const SoundDesign& d : designs) known = known || d.name == name;
    if (!known) return Usage(("no sound is called '" + name + "' (see --list)").c_str());
  }
  std::error_code ec;
  // A check must not create anything. The error code is not read here, because the folder test
  // below settles the matter, including for a folder that already existed.
  if (!check) std::filesystem::create_directories(out, ec);
  if (!std::filesystem::is_directory(out, ec)) {
    std::fprintf(stderr, "ballsort-soundgen: %s is not a folder\n", out.c_str());
    return 1;
  }

  std::printf("%-18s %10s %8s %7s %7s %7s %9s %8s %8s %11s\n", "file", "length", "samples", "LUFS", "peak",
              "RMS", "DC", "end", "seam", "size");
  std::vector<Manifest::Entry> entries;
  std::size_t totalBytes = 0;
  int failures = 0;
  for (const SoundDesign& d : designs) {
    if (!only.empty() && only.count(d.name) == 0) continue;
    SoundProducer::Result r;
    // Inspect does not fill in the name, so it is set here for the check path; Produce returns a
    // whole new result that replaces this one.
    r.file = d.name + ".ogg";
    const std::string path = out + "/" + r.file;
    if (check) {
      if (SoundProducer::Inspect(path, r.frames, r.measured, r.error)) {
        // Here this means the file was there and could be decoded. If Inspect fails it stays
        // false, and the branch below reports the error just as for a failed write.
        r.written = true;
        r.bytes = std::filesystem::file_size(path, ec);
        r.problems = SoundProducer::Check(d, r.measured);
      }
    } else {
      r = SoundProducer::Produce(d, out);
    }
    if (!r.written) {
      std::fprintf(stderr, "ballsort-soundgen: %s: %s\n", r.file.c_str(), r.error.c_str());
      ++failures;
      continue;
    }
    PrintRow(r.file, r.frames, r.measured, r.bytes);
    for (const std::string& p : r.problems) std::printf("  problem: %s\n", p.c_str());
    // A file counts once however many problems it has: three problems still add 1. It stays in the
    // total and the entries all the same.
    failures += r.problems.empty() ? 0 : 1;
    totalBytes += r.bytes;
    entries.push_back({&d, r.file, r.frames, r.measured});
  }
  std::printf("total %.1f KiB in %zu files\n", static_cast<double>(totalBytes) / 1024.0, entries.size());

  // The manifest is replaced only after a full run without failures. With --only the entries would
  // cover just the chosen sounds, and the others would drop out of it.
  if (!check && only.empty() && failures == 0) {
    const std::string path = out + "/sounds.json";
    if (!Manifest::Write(path, entries, error)) {
      std::fprintf(stderr, "ballsort-soundgen: %s\n", error.c_str());
      return 1;
    }
    std::printf("wrote %s\n", path.c_str());
  }
  // Files already written stay on disk, as does an earlier manifest; the exit code tells a calling
  // script that the set is not good.
  if (failures > 0) {
    std::fprintf(stderr, "ballsort-soundgen: %d file(s) failed their checks\n", failures);
    return 1;
  }
  return 0;
}
