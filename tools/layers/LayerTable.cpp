/*
 * Reads the Markdown table that follows a marker line into layer records, then answers which layer
 * owns a path or a library and whether one layer may use another. Parsing runs in two passes: the
 * first splits each row into cells and words, the second compares the rows with one another,
 * because a row may name a layer that is listed further down. The first problem stops the parse
 * with a message and no table. The lookups return pointers into the table's own vector, so they
 * must not outlive the table.
 */
#include "tools/layers/LayerTable.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace {

const std::string kMarker = "<!-- layer table";

// The "\r" in the set matters for text with CRLF line ends, since the lines are split at "\n"
// alone.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The cells of a table row "| a | b |" without the outer bars.
std::vector<std::string> Cells(const std::string& line) {
  std::string inner = Trim(line);
  if (!inner.empty() && inner.front() == '|') inner.erase(0, 1);
  if (!inner.empty() && inner.back() == '|') inner.pop_back();
  std::vector<std::string> cells;
  std::stringstream in(inner);
  std::string cell;
  while (std::getline(in, cell, '|')) cells.push_back(Trim(cell));
  // getline yields nothing after a final bar, so an empty last cell written without a blank would
  // be lost: "| a ||" is " a |" by now and must still count as two cells.
  if (!inner.empty() && inner.back() == '|') cells.push_back("");
  return cells;
}

// The words of a cell: commas and blanks separate them, backticks are dropped, and a dash alone
// means none.
std::vector<std::string> Words(const std::string& cell) {
  std::string text = cell;
  std::erase(text, '`');
  std::replace(text.begin(), text.end(), ',', ' ');
  std::vector<std::string> words;
  std::stringstream in(text);
  std::string word;
  while (in >> word) {
    // Only a dash standing as a word of its own is dropped, so `puzzle-tool` keeps its hyphen.
    if (word == "-" || word == "\xE2\x80\x94" || word == "\xE2\x80\x93") continue;  // -, em and en dash
    words.push_back(word);
  }
  return words;
}

bool IsSeparatorRow(const std::vector<std::string>& cells) {
  // all_of is true for an empty range, hence the separate test for a line without cells.
  return !cells.empty() && std::all_of(cells.begin(), cells.end(), [](const std::string& c) {
    return !c.empty() && c.find_first_not_of("-: ") == std::string::npos;
  });
}

}  // namespace

std::optional<LayerTable> LayerTable::Parse(const std::string& markdown, std::string* error) {
  auto fail = [error](int line, const std::string& why) -> std::optional<LayerTable> {
    if (error) *error = (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + why;
    return std::nullopt;
  };
  std::vector<std::string> lines;
  {
    std::stringstream in(markdown);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  size_t i = 0;
  while (i < lines.size() && lines[i].find(kMarker) == std::string::npos) ++i;
  if (i == lines.size()) return fail(0, "no \"" + kMarker + " -->\" line");
  ++i;
  while (i < lines.size() && Trim(lines[i]).empty()) ++i;
  // rfind with position 0 tests only the start of the line. If the text ends here, the reported
  // number is one past the last line.
  if (i == lines.size() || Trim(lines[i]).rfind('|', 0) != 0)
    return fail(int(i) + 1, "the layer table must follow its marker line");
  if (Cells(lines[i]).size() != 4)
    return fail(int(i) + 1, "the layer table needs four columns: layer, folders, libraries, may include");
  ++i;
  if (i == lines.size() || !IsSeparatorRow(Cells(lines[i])))
    return fail(int(i) + 1, "the layer table's header must be followed by its |---| row");
  ++i;

  LayerTable table;
  // Runs parallel to layers_, so that the second pass can still name the line of a faulty row.
  std::vector<int> rowLines;
  // The first line that does not start with a bar ends the table, even if more rows follow it.
  for (; i < lines.size() && Trim(lines[i]).rfind('|', 0) == 0; ++i) {
    const std::vector<std::string> cells = Cells(lines[i]);
    const int lineNo = int(i) + 1;
    if (cells.size() != 4) return fail(lineNo, "a row of the layer table needs four cells");
    Layer layer;
    std::vector<std::string> names = Words(cells[0]);
    if (names.size() != 1) return fail(lineNo, "a layer's name is one word, not \"" + cells[0] + "\"");
    layer.name = names[0];
    for (std::string folder : Words(cells[1])) {
      // The closing slash makes later prefix tests stop at a folder boundary: `ui` becomes "ui/",
      // which does not match "uix/A.h".
      if (folder.back() != '/') folder += '/';
      if (folder.front() == '/' || folder.find("..") != std::string::npos)
        return fail(lineNo, "folder " + folder + " must be relative to the root");
      layer.folders.push_back(folder);
    }
    if (layer.folders.empty()) return fail(lineNo, "layer " + layer.name + " has no folder");
    layer.libraries = Words(cells[2]);
    for (const std::string& word : Words(cells[3])) {
      if (word == "everything") {
        layer.mayIncludeEverything = true;
      } else {
        layer.mayInclude.push_back(word);
      }
    }
    table.layers_.push_back(std::move(layer));
    rowLines.push_back(lineNo);
  }
  if (table.layers_.empty()) return fail(int(i) + 1, "the layer table has no rows");

  // Each kind of name has its own set, so a layer and its library may both be called engine.
  std::set<std::string> names, folders, libraries;
  for (size_t r = 0; r < table.layers_.size(); ++r) {
    const Layer& layer = table.layers_[r];
    if (!names.insert(layer.name).second)
      return fail(rowLines[r], "layer " + layer.name + " is listed twice");
    for (const std::string& f : layer.folders)
      if (!folders.insert(f).second) return fail(rowLines[r], "folder " + f + " is in two layers");
    for (const std::string& l : layer.libraries)
      if (!libraries.insert(l).second) return fail(rowLines[r], "library " + l + " is in two layers");
  }
  for (size_t r = 0; r < table.layers_.size(); ++r)
    for (const std::string& other : table.layers_[r].mayInclude)
      if (!names.count(other))
        return fail(rowLines[r], "layer " + table.layers_[r].name + " may include \"" + other +
                                     "\", which is no layer of the table");
  return table;
}

std::optional<LayerTable> LayerTable::Load(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + file.string();
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string why;
  // Parse reports into a local string so that the file's name can be put in front of the reason.
  std::optional<LayerTable> table = Parse(text.str(), &why);
  if (!table && error) *error = file.string() + ": " + why;
  return table;
}

const Layer* LayerTable::LayerOfPath(const std::string& relative) const {
  const Layer* best = nullptr;
  size_t bestLength = 0;
  // Row order does not matter: "ui/themes/T.h" matches both "ui/" (3 characters) and "ui/themes/"
  // (10), and the longer one wins wherever it stands.
  for (const Layer& layer : layers_)
    for (const std::string& folder : layer.folders)
      if (folder.size() > bestLength && relative.compare(0, folder.size(), folder) == 0) {
        best = &layer;
        bestLength = folder.size();
      }
  return best;
}

// Parse refuses a library listed twice, so the first match is the only one. A name in no row gives
// nullptr.
const Layer* LayerTable::LayerOfLibrary(const std::string& library) const {
  for (const Layer& layer : layers_)
    if (std::find(layer.libraries.begin(), layer.libraries.end(), library) != layer.libraries.end())
      return &layer;
  return nullptr;
}

bool LayerTable::MayUse(const Layer& from, const Layer& to) const {
  // A layer is recognised as itself by address, so both arguments should come from this table and
  // not be copies. Permission is direct only: what an included layer may include is not inherited.
  if (&from == &to || from.mayIncludeEverything) return true;
  return std::find(from.mayInclude.begin(), from.mayInclude.end(), to.name) != from.mayInclude.end();
}

std::string LayerTable::Rule(const Layer& layer) const {
  if (layer.mayIncludeEverything) return layer.name + " may include everything";
  if (layer.mayInclude.empty()) return layer.name + " may include only itself";
  std::string rule = layer.name + " may include ";
  for (size_t i = 0; i < layer.mayInclude.size(); ++i) rule += (i ? ", " : "") + layer.mayInclude[i];
  return rule;
}
