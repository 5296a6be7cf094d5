/*
 * Reads a text phrase into timed events in one pass over its space-separated tokens. A running
 * beat and a current length carry over from token to token, and a chord may stretch across several
 * tokens before it becomes one event. Pitch names are turned into MIDI numbers as each event
 * closes. The first error empties the output and stops, so callers never see half a phrase.
 */
#include "tools/soundgen/Phrase.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace soundgen {
namespace {

// Parses a length like "1.5" or "1/3"; returns a non-positive value when it is not one.
double ParseLength(const std::string& text) {
  if (text.empty()) return -1.0;
  const auto slash = text.find('/');
  char* end = nullptr;
  if (slash == std::string::npos) {
    const double v = std::strtod(text.c_str(), &end);
    return *end == '\0' ? v : -1.0;
  }
  const std::string a = text.substr(0, slash), b = text.substr(slash + 1);
  // The end pointer must reach the terminator, so "1/3/2" fails on its second half. An empty half
  // needs its own test, since strtod leaves the pointer on the terminator there too.
  const double num = std::strtod(a.c_str(), &end);
  if (a.empty() || *end != '\0') return -1.0;
  const double den = std::strtod(b.c_str(), &end);
  if (b.empty() || *end != '\0' || den == 0.0) return -1.0;
  return num / den;
}

}  // namespace

int Phrase::MidiOf(const std::string& name) {
  static constexpr int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2) return -1;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') return -1;
  int pitch = kSteps[letter - 'A'];
  std::size_t i = 1;
  // Only the first letter is upper-cased, so a later 'b' is a flat: "bb3" reads as B flat.
  for (; i < name.size() && (name[i] == '#' || name[i] == 'b'); ++i) pitch += name[i] == '#' ? 1 : -1;
  if (i >= name.size()) return -1;
  int octave = 0;
  for (; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
    octave = octave * 10 + (name[i] - '0');
  }
  if (octave > 9) return -1;
  // C4 gives 0 + 12 * 5 = 60, and Bb3 gives 11 - 1 + 12 * 4 = 58.
  return pitch + 12 * (octave + 1);
}

bool Phrase::Parse(const std::string& text, double beatsPerBar, std::vector<Event>& out, std::string& error) {
  out.clear();
  std::istringstream in(text);
  std::string token;
  double beat = 0.0, length = 1.0, barStart = 0.0;
  std::vector<std::string> pending;  // pitches of an open chord
  bool inChord = false;

  auto fail = [&](const std::string& why) {
    error = why + " at beat " + std::to_string(beat);
    out.clear();
    return false;
  };

  while (in >> token) {
    if (token == "|") {
      // Thirds do not add up exactly in binary, hence the tolerance. A bar is measured only when
      // its closing "|" arrives: a leading one counts as a bar of zero beats, and text after the
      // last one is not measured.
      if (beatsPerBar > 0.0 && std::fabs(beat - barStart - beatsPerBar) > 1e-6) {
        return fail("bar of " + std::to_string(beat - barStart) + " beats");
      }
      barStart = beat;
      continue;
    }
    // Split the token into its pitch part and its suffixes.
    std::string body = token;
    std::string suffix;
    if (inChord || body.front() == '[') {
      if (body.front() == '[') {
        if (inChord) return fail("nested chord '" + token + "'");
        inChord = true;
        body.erase(0, 1);
      }
      const auto close = body.find(']');
      if (close == std::string::npos) {
        // Chord members wait here until ']' arrives; "[D4 F#4 A4]:2" takes three tokens, and the
        // suffix is read from the last.
        if (!body.empty()) pending.push_back(body);
        continue;
      }
      suffix = body.substr(close + 1);
      body = body.substr(0, close);
      if (!body.empty()) pending.push_back(body);
      inChord = false;
    } else {
      std::size_t cut = 0;
      while (cut < body.size() && body[cut] != ':' && body[cut] != '!' && body[cut] != '?' &&
             body[cut] != '~' && body[cut] != '\'') {
        ++cut;
      }
      suffix = body.substr(cut);
      body = body.substr(0, cut);
      pending = {body};
    }

    // A fresh event resets velocity and articulation, so those marks act on one token, while ":d"
    // changes the length kept outside the loop.
    Event e;
    e.beat = beat;
    for (std::size_t i = 0; i < suffix.size();) {
      const char c = suffix[i];
      if (c == ':') {
        std::size_t j = i + 1;
        while (j < suffix.size() && (std::isdigit(static_cast<unsigned char>(suffix[j])) ||
                                     suffix[j] == '.' || suffix[j] == '/')) {
          ++j;
        }
        const double l = ParseLength(suffix.substr(i + 1, j - i - 1));
        if (l <= 0.0) return fail("bad length in '" + token + "'");
        length = l;
        i = j;
      } else if (c == '!') {
        e.velocity = 0.95f, ++i;
      } else if (c == '?') {
        e.velocity = 0.5f, ++i;
      } else if (c == '~') {
        e.articulation = 1.02, ++i;
      } else if (c == '\'') {
        e.articulation = 0.45, ++i;
      } else {
        return fail("unknown mark in '" + token + "'");
      }
    }
    e.beats = length;
    const bool rest = pending.size() == 1 && pending[0] == "r";
    if (!rest) {
      for (const std::string& p : pending) {
        const int midi = MidiOf(p);
        if (midi < 0) return fail("bad pitch '" + p + "'");
        e.midi.push_back(midi);
      }
      if (e.midi.empty()) return fail("empty chord");
    }
    pending.clear();
    // Rests are stored too, with no pitches, so a trailing rest still counts towards the phrase
    // length.
    out.push_back(e);
    beat += length;
  }
  if (inChord) return fail("unclosed chord");
  return true;
}

double Phrase::Length(const std::vector<Event>& events) {
  if (events.empty()) return 0.0;
  return events.back().beat + events.back().beats;
}

}  // namespace soundgen
