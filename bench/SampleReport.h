#pragma once
// A report file like the bureaus send, for the PostScript benchmarks: mostly
// full lines, some short, some empty, each ending in CR LF.
#include <cstdio>
#include <string>

namespace burolink {

inline void writeSampleReport(const std::string& path, long lines) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  for (long i = 0; i < lines; ++i) {
    switch (i % 10) {
      case 0:
        std::fputs("\r\n", file);
        break;
      case 5:
        std::fprintf(file, "  BALANCE (%ld) OPEN\r\n", i);
        break;
      default:
        std::fprintf(file, "SMITH, JOHN Q    SSN 123-45-6789  ACCT %08ld  OPENED 03/96  HIGH 12500\r\n", i);
        break;
    }
  }
  std::fclose(file);
}

}  // namespace burolink
