// layer-check: holds the source tree to the layer table of docs/architecture.md.
//
//   layer-check --root DIR [--table FILE] [--links FILE] [--exceptions FILE]
//
// Exit code 0 when every include and link keeps to the layers, 1 when something breaks them (each
// breach on its own line), 2 for a bad command line or an unreadable table.
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "tools/layers/LayerCheck.h"
#include "tools/layers/LayerTable.h"

namespace {

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int Usage(const std::string& why) {
  std::cerr << "layer-check: " << why << "\n"
            << "usage: layer-check --root DIR [--table FILE] [--links FILE] [--exceptions FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, table, links, exceptions;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* value = arg == "--root"         ? &root
                         : arg == "--table"      ? &table
                         : arg == "--links"      ? &links
                         : arg == "--exceptions" ? &exceptions
                                                 : nullptr;
    if (!value) return Usage("unknown argument " + arg);
    if (i + 1 == argc) return Usage(arg + " needs a value");
    *value = argv[++i];
  }
  if (root.empty()) return Usage("--root is missing");
  if (table.empty()) table = root + "/docs/architecture.md";

  std::string error;
  std::optional<LayerTable> layers = LayerTable::Load(table, &error);
  if (!layers) {
    std::cerr << "layer-check: " << error << std::endl;
    return 2;
  }
  LayerCheck check(*layers, root);
  if (!exceptions.empty()) {
    // A list that is gone has nothing left to excuse: that is the normal end of a temporary list.
    if (std::optional<std::string> text = ReadFile(exceptions)) check.SetExceptions(*text, exceptions);
  }
  check.CheckSources();
  if (!links.empty()) {
    std::optional<std::string> text = ReadFile(links);
    if (!text) {
      std::cerr << "layer-check: cannot read the link graph " << links << std::endl;
      return 2;
    }
    check.CheckLinks(*text);
  }

  const std::vector<std::string> problems = check.Problems();
  for (const std::string& p : problems) std::cerr << p << '\n';
  std::cout << "layer-check: " << check.filesRead() << " files, " << check.includesRead() << " includes, "
            << check.linksRead() << " links between layers: ";
  if (problems.empty()) {
    std::cout << "all keep to the layers of " << table << std::endl;
    return 0;
  }
  std::cout << problems.size() << " problem(s)" << std::endl;
  return 1;
}
