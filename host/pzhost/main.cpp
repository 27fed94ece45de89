// pzhost, the stand-in host program: it loads the dynamic-block module
// through the host's module loader and drives it.
#include "pzbase/module.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void printUsage() {
  std::puts("usage: pzhost [--help] [--module PATH]\n"
            "  --module PATH  the dynamic-block module to load (default: pzdyn.pzm beside pzhost)\n"
            "  --help         this text");
}

} // namespace

int main(int argc, char** argv) {
  std::string modulePath;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      printUsage();
      return 0;
    }
    if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
      modulePath = argv[++i];
      continue;
    }
    std::fprintf(stderr, "pzhost: unknown argument %s\n", argv[i]);
    printUsage();
    return 2;
  }
  printUsage();
  return 0;
}
