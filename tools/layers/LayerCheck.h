#pragma once
// Holds a source tree to its layer table: every project header a source file includes must belong
// to its own layer or to one the table lets it include, and every library a layer's target links
// must belong to such a layer too. Each breach is one line naming the file (or the target) and the
// rule it breaks.
//
// A list of known breaches may be given for a time ("temporary exceptions"); an exception that no
// longer matches anything is a problem of its own, so the list cannot outlive the breach it excuses.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/layers/LayerTable.h"

class LayerCheck {
 public:
  LayerCheck(LayerTable table, std::filesystem::path root);

  // Reads every C++ source under the root, skipping hidden folders and build trees.
  void CheckSources();
  // The link graph the build writes: one "target: lib;lib;..." line a target.
  void CheckLinks(const std::string& linksText);
  // Lines "FILE: INCLUDED" (both relative to the root) or "link TARGET: LIBRARY"; "#" starts a comment.
  void SetExceptions(const std::string& text, const std::string& listName);

  // Every breach not excused, sorted, and the exceptions that excuse nothing, after the Check calls.
  std::vector<std::string> Problems() const;
  int filesRead() const { return filesRead_; }
  int includesRead() const { return includesRead_; }
  int linksRead() const { return linksRead_; }

 private:
  struct Breach {
    std::string key;      // what an exception names
    std::string message;  // what the check reports
  };
  struct Exception {
    std::string key;
    int line = 0;
  };
  void CheckFile(const std::filesystem::path& file);
  // The include as a path relative to the root, or empty when it is not one of the tree's files.
  std::string Resolve(const std::filesystem::path& includer, const std::string& name, bool quoted) const;
  void Report(Breach breach);

  LayerTable table_;
  std::filesystem::path root_;
  std::vector<Breach> breaches_;
  std::vector<Exception> exceptions_;
  std::vector<std::string> problems_;  // malformed exception lines and the like
  std::string exceptionsName_;
  int filesRead_ = 0;
  int includesRead_ = 0;
  int linksRead_ = 0;
};
