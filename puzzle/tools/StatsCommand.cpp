/*
 * Scores the levels of each path and draws the scores as an SVG line chart. Run takes the paths
 * one after another: it reads the level file, spreads the scoring over worker threads, joins them,
 * writes the string built by Chart and prints averages. A path that cannot be read or written sets
 * the exit status to 1, and the loop goes on with the next one.
 */
#include "puzzle/tools/StatsCommand.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "puzzle/CatalogueValidator.h"
#include "puzzle/Level.h"
#include "puzzle/tools/DifficultyScore.h"
#include "puzzle/tools/SeededRandom.h"

namespace {

// The resource names both the level file that is read and the chart that is written; the title is
// only for display.
struct PathFile {
  const char* resource;
  const char* title;
};
constexpr PathFile kPaths[] = {{"Levels", "Challenge"},
                               {"classic", "Classic"},
                               {"casual", "Casual"},
                               {"epic", "Epic"},
                               {"basic", "Basic"}};

}  // namespace

CLI::App* StatsCommand::Register(CLI::App& app) {
  auto* cmd = app.add_subcommand("stats", "Chart the difficulty curve of each path as SVG");
  cmd->add_option("--levels", levels_, "Folder of the level files (default assets/levels)");
  cmd->add_option("--out", out_, "Folder for the charts (default docs/levels)");
  cmd->add_option("--threads", threads_, "Worker threads (0: one per core)");
  return cmd;
}

std::string StatsCommand::Chart(const std::string& title, const std::vector<double>& scores) {
  const double width = 1000, height = 360, left = 50, right = 15, top = 30, bottom = 35;
  const double plotW = width - left - right, plotH = height - top - bottom;
  double maxScore = 10;
  for (double s : scores) maxScore = std::max(maxScore, s);
  maxScore = std::ceil(maxScore / 10) * 10;
  // At least 2, so that n - 1 is never zero for a path with one level or none.
  const std::size_t n = std::max<std::size_t>(scores.size(), 2);
  auto x = [&](std::size_t i) { return left + plotW * static_cast<double>(i) / static_cast<double>(n - 1); };
  // SVG counts y downwards, hence the 1 - s / maxScore: score 0 lands at 325, the bottom of the
  // plot, and maxScore at 30, the top.
  auto y = [&](double s) { return top + plotH * (1 - s / maxScore); };

  std::ostringstream svg;
  svg << fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" height=\"{}\" viewBox=\"0 0 {} {}\" "
      "font-family=\"sans-serif\" font-size=\"11\">\n",
      width, height, width, height);
  svg << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg << fmt::format("<text x=\"{}\" y=\"18\" font-size=\"14\">{}: difficulty by level ({} levels)</text>\n",
                     left, title, scores.size());
  for (int k = 0; k <= 5; ++k) {
    const double s = maxScore * k / 5;
    svg << fmt::format(
        "<line x1=\"{}\" y1=\"{:.1f}\" x2=\"{}\" y2=\"{:.1f}\" stroke=\"#ddd\"/><text x=\"{}\" y=\"{:.1f}\" "
        "text-anchor=\"end\">{}</text>\n",
        left, y(s), width - right, y(s), left - 5, y(s) + 4, s);
  }
  const std::size_t step = scores.size() > 600 ? 100 : 50;
  // Labels show level numbers from 1 while x takes an index from 0, so level 50 sits at x(49).
  for (std::size_t level = step; level <= scores.size(); level += step)
    svg << fmt::format("<text x=\"{:.1f}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n", x(level - 1),
                       height - bottom + 15, level);
  svg << fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">level</text>\n", left + plotW / 2,
                     height - 5);
  svg << "<polyline fill=\"none\" stroke=\"#3a7bd5\" stroke-width=\"1\" points=\"";
  for (std::size_t i = 0; i < scores.size(); ++i) svg << fmt::format("{:.1f},{:.1f} ", x(i), y(scores[i]));
  svg << "\"/>\n";
  // A moving average shows the climb under the breaks.
  svg << "<polyline fill=\"none\" stroke=\"#d5533a\" stroke-width=\"2\" points=\"";
  const std::size_t window = 25;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    // The window covers 25 levels on each side and is cut off at the ends: level 1 averages levels
    // 1 to 26, and a level in the middle averages 51. Dividing by to - from keeps the shortened
    // windows correct.
    const std::size_t from = i >= window ? i - window : 0, to = std::min(scores.size(), i + window + 1);
    double sum = 0;
    for (std::size_t k = from; k < to; ++k) sum += scores[k];
    svg << fmt::format("{:.1f},{:.1f} ", x(i), y(sum / static_cast<double>(to - from)));
  }
  svg << "\"/>\n</svg>\n";
  return svg.str();
}

int StatsCommand::Run() const {
  std::error_code ec;
  std::filesystem::create_directories(out_, ec);
  // hardware_concurrency may return 0 when the number is unknown, so at least one worker is used.
  const int workers =
      threads_ > 0 ? threads_ : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  int status = 0;
  for (const auto& path : kPaths) {
    const auto file = levels_ / (std::string(path.resource) + ".txt");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "stats: cannot read " << file.string() << "\n";
      status = 1;
      continue;
    }
    std::stringstream text;
    text << in.rdbuf();
    const auto lines = Level::SplitLevelLines(text.str());
    // One slot per level, 0 to begin with. A board that fails the check keeps its 0, which counts
    // in the chart and in the averages.
    std::vector<double> scores(lines.size(), 0);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      // fetch_add gives each index to exactly one thread, and each thread writes only the slots it
      // drew, so scores needs no lock.
      for (std::size_t i; (i = next.fetch_add(1)) < lines.size();) {
        const Level level(lines[i]);
        if (CatalogueValidator::CheckBoard(level)) continue;  // validate reports those
        // The seed comes from the level's index, not from the thread, so the number of workers has
        // no influence on it.
        scores[i] = DifficultyScore::Of(CatalogueValidator::ToTubes(level), SeededRandom::Mix(i)).score;
      }
    };
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread runs work too. The joins must come before scores is
    // read.
    for (int t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();

    const auto svgPath = out_ / (std::string(path.resource) + ".svg");
    std::ofstream svg(svgPath, std::ios::binary);
    svg << Chart(path.title, scores);
    if (!svg) {
      std::cerr << "stats: cannot write " << svgPath.string() << "\n";
      status = 1;
      continue;
    }
    std::cout << path.title << " (" << lines.size() << " levels, " << svgPath.string()
              << "): mean score by tenth";
    // Rounds up so that there are at most ten groups: 521 levels give nine groups of 53 and a last
    // one of 44.
    const std::size_t tenth = std::max<std::size_t>(1, (lines.size() + 9) / 10);
    for (std::size_t from = 0; from < lines.size(); from += tenth) {
      const std::size_t to = std::min(lines.size(), from + tenth);
      double sum = 0;
      for (std::size_t k = from; k < to; ++k) sum += scores[k];
      std::cout << fmt::format(" {:.1f}", sum / static_cast<double>(to - from));
    }
    std::cout << "\n";
  }
  return status;
}
