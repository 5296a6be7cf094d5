/*
 * Parses the options and runs the game, unless parsing already settled the exit code.
 */
#include "app/CommandLine.h"
#include "app/GameApp.h"

int main(int argc, char** argv) {
  CommandLine options;
  if (auto code = options.Parse(argc, argv)) return *code;
  return GameApp(std::move(options)).Run();
}
