/*
 * Walks a source tree and a link graph, looks up the layer at both ends of each include or link,
 * and records a breach where the table forbids the pair. CheckSources and CheckLinks can run in
 * either order and add to the same breach list and counters. SetExceptions turns its lines into
 * the same key strings that breaches carry, so excusing is plain string equality. Problems joins
 * the two lists at the end, which is why it has to come after the checks: run earlier, it would
 * call valid exceptions stale.
 */
#include "tools/layers/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::set<std::string> kSourceExtensions = {".h", ".hpp", ".hh", ".inl", ".ipp", ".cpp", ".cc", ".cxx"};

// Carriage returns go too, so a text with Windows line ends yields the same keys.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The error_code form turns a missing or unreadable path into false instead of an exception.
bool IsRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// A folder the walk does not enter: hidden ones (.git) and build trees, wherever they are.
bool Skipped(const fs::path& dir) {
  // Only folders met below the root are tested, so a root that is itself hidden or holds a
  // CMakeCache.txt is still read.
  const std::string name = dir.filename().string();
  if (!name.empty() && name[0] == '.') return true;
  return IsRegularFile(dir / "CMakeCache.txt");
}

}  // namespace

LayerCheck::LayerCheck(LayerTable table, fs::path root) : table_(std::move(table)), root_(std::move(root)) {}

void LayerCheck::CheckSources() {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(root_, ec), end;
  if (ec) {
    problems_.push_back(root_.string() + ": cannot be read: " + ec.message());
    return;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    if (it->is_directory(ec)) {
      // This has to come before the next increment, which is what would enter the folder.
      if (Skipped(it->path())) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec) && kSourceExtensions.count(it->path().extension().string()))
      files.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes each run read the files in the same order.
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) CheckFile(f);
}

std::string LayerCheck::Resolve(const fs::path& includer, const std::string& name, bool quoted) const {
  std::vector<fs::path> candidates;
  // A quoted name is tried beside the including file first, so a neighbour wins over a file of the
  // same name under the root.
  if (quoted) candidates.push_back(includer.parent_path() / name);
  candidates.push_back(root_ / name);
  for (const fs::path& c : candidates) {
    if (!IsRegularFile(c)) continue;
    // Normalising folds "..": "../core/B.h" included from ui/A.cpp becomes core/B.h, the form the
    // table and the exceptions use.
    const fs::path relative = c.lexically_normal().lexically_relative(root_.lexically_normal());
    const std::string text = relative.generic_string();
    if (text.empty() || text.rfind("..", 0) == 0) return "";  // outside the tree
    return text;
  }
  return "";
}

void LayerCheck::CheckFile(const fs::path& file) {
  ++filesRead_;
  const std::string relative =
      file.lexically_normal().lexically_relative(root_.lexically_normal()).generic_string();
  const Layer* layer = table_.LayerOfPath(relative);
  if (!layer) {
    // The key is the bare path, while stored exceptions have two parts joined by ": ", so an
    // exception line does not excuse an ordinary file without a layer.
    Report({relative, relative + ": belongs to no layer: add its folder to a row of the layer table"});
    return;
  }
  std::ifstream in(file, std::ios::binary);
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::smatch m;
    // The plain search spares most lines the slower regex.
    if (line.find("include") == std::string::npos || !std::regex_search(line, m, kInclude)) continue;
    ++includesRead_;
    const std::string target = Resolve(file, m[2].str(), m[1].str() == "\"");
    if (target.empty()) continue;  // a system or library header
    const Layer* to = table_.LayerOfPath(target);
    if (!to || table_.MayUse(*layer, *to)) continue;
    // The key leaves out the line number, so an exception still matches after the include moves,
    // and one exception covers repeated includes of that header in the file.
    Report({relative + ": " + target, relative + ":" + std::to_string(lineNo) + ": includes " + target +
                                          " of layer " + to->name + ", but " + table_.Rule(*layer)});
  }
}

void LayerCheck::CheckLinks(const std::string& linksText) {
  std::stringstream in(linksText);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string target = Trim(line.substr(0, colon));
    const Layer* from = table_.LayerOfLibrary(target);
    if (!from) continue;  // a test, a tool or another target outside the layers
    std::stringstream items(line.substr(colon + 1));
    std::string item;
    while (std::getline(items, item, ';')) {
      item = Trim(item);
      // A private dependency of a static library shows as $<LINK_ONLY:lib>.
      static const std::string kLinkOnly = "$<LINK_ONLY:";
      // For "$<LINK_ONLY:ui>", 15 characters with a 12-character prefix, this keeps 15 - 12 - 1 =
      // 2 characters: "ui". An empty item fails the prefix test, so back() is not called on it.
      if (item.rfind(kLinkOnly, 0) == 0 && item.back() == '>')
        item = item.substr(kLinkOnly.size(), item.size() - kLinkOnly.size() - 1);
      const Layer* to = table_.LayerOfLibrary(item);
      if (!to) continue;
      ++linksRead_;
      if (table_.MayUse(*from, *to)) continue;
      Report({"link " + target + ": " + item, "target " + target + " (layer " + from->name + ") links " +
                                                  item + " of layer " + to->name + ", but " +
                                                  table_.Rule(*from)});
    }
  }
}

void LayerCheck::SetExceptions(const std::string& text, const std::string& listName) {
  exceptionsName_ = listName;
  exceptions_.clear();
  std::stringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = Trim(line);
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
      problems_.push_back(listName + ":" + std::to_string(lineNo) +
                          ": not an exception (FILE: INCLUDED or link TARGET: LIBRARY)");
      continue;
    }
    // Rebuilding the key evens out spacing: "ui/A.cpp :core/B.h # for now" is stored as "ui/A.cpp:
    // core/B.h".
    exceptions_.push_back({Trim(line.substr(0, colon)) + ": " + Trim(line.substr(colon + 1)), lineNo});
  }
}

void LayerCheck::Report(Breach breach) {
  breaches_.push_back(std::move(breach));
}

std::vector<std::string> LayerCheck::Problems() const {
  std::vector<std::string> out = problems_;
  std::set<std::string> excused;
  for (const Exception& e : exceptions_) {
    const bool used =
        std::any_of(breaches_.begin(), breaches_.end(), [&](const Breach& b) { return b.key == e.key; });
    if (used) {
      // Breaches are matched by key, so duplicate exception lines all count as used.
      excused.insert(e.key);
    } else {
      out.push_back(exceptionsName_ + ":" + std::to_string(e.line) + ": the exception \"" + e.key +
                    "\" excuses nothing any more: delete it");
    }
  }
  for (const Breach& b : breaches_)
    if (!excused.count(b.key)) out.push_back(b.message);
  std::sort(out.begin(), out.end());
  return out;
}
