// Throughput of the termios serial driver over a pseudo-terminal: how far
// above the line speeds the program uses (2400 bit/s is 240 bytes a second)
// the one-byte-per-pass receive and the byte-by-byte send stay.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "serial/TermiosSerial.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

// The master is non-blocking, so a read with nothing waiting returns at once and the benchmark can
// poll instead. The slave can be opened only after grantpt and unlockpt have run. ptsname returns
// a pointer into a static buffer, hence the copy into a string.
struct BenchPty {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  std::string path;
  BenchPty() {
    grantpt(master);
    unlockpt(master);
    path = ptsname(master);
  }
  ~BenchPty() { close(master); }
};

// The console list and the lock directory point into the temporary directory, which keeps the run
// apart from the machine's own serial locks.
SerialSettings benchSettings(const BenchPty& pty, const TempDir& dir) {
  SerialSettings settings;
  settings.devices = {pty.path, "none", "none", "none"};
  settings.consoleList = dir.file("console");
  settings.lockDirs = {dir.path()};
  return settings;
}

void BM_ReceiveOneBytePerPass(benchmark::State& state) {
  TempDir dir;
  BenchPty pty;
  TermiosSerial serial(benchSettings(pty, dir));
  if (serial.openPort(1, standardLineFormat(2400)) != 0) {
    state.SkipWithError("openPort failed");
    return;
  }
  const std::string block(1024, 'R');
  for (auto _ : state) {
    if (write(pty.master, block.data(), block.size()) < 0) break;
    size_t got = 0;
    // The block is read back whole before the next write, so at most 1024 bytes are under way and
    // the byte count below stays 1024 an iteration.
    while (got < block.size()) {
      if (serial.dataWaiting()) {
        benchmark::DoNotOptimize(serial.readChar());
        ++got;
      } else {
        // The wait ends after 10 ms at the latest and dataWaiting is asked again, so the result of
        // poll needs no check.
        pollfd p{serial.waitHandle(), POLLIN, 0};
        poll(&p, 1, 10);
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_ReceiveOneBytePerPass);

void BM_SendText(benchmark::State& state) {
  TempDir dir;
  BenchPty pty;
  TermiosSerial serial(benchSettings(pty, dir));
  if (serial.openPort(1, standardLineFormat(2400)) != 0) {
    state.SkipWithError("openPort failed");
    return;
  }
  const std::string line(256, 'S');
  char sink[4096];
  for (auto _ : state) {
    serial.sendText(line);
    // Taking all 256 bytes off the master before the next send keeps the pseudo-terminal's buffer
    // from filling up over the iterations.
    size_t drained = 0;
    while (drained < line.size()) {
      ssize_t n = read(pty.master, sink, sizeof sink);
      if (n > 0) {
        drained += static_cast<size_t>(n);
      } else {
        pollfd p{pty.master, POLLIN, 0};
        poll(&p, 1, 10);
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_SendText);

}  // namespace

}  // namespace burolink
