#include "support/SimHarness.h"

#include <algorithm>
#include <cstring>

SimHarness::SimHarness() {
  serial.setClock([this] { return test.clock.totalElapsed(); });
  test.idle.onTick.push_back([this](double now) { serial.advance(now); });
  serial.advance(0);
}

void SimHarness::run(double seconds) {
  double end = now() + seconds;
  while (now() < end) test.idle.wait();
}

std::vector<double> SimHarness::dtrLowSpans() const {
  std::vector<double> spans;
  double droppedAt = -1;
  for (const DtrChange& change : serial.dtrHistory()) {
    if (change.level == 0 && droppedAt < 0) droppedAt = change.time;
    if (change.level == 1 && droppedAt >= 0) {
      spans.push_back(change.time - droppedAt);
      droppedAt = -1;
    }
  }
  return spans;
}

void setConfigText(char* field, int width, const std::string& text) {
  std::memset(field, ' ', static_cast<std::size_t>(width));
  std::memcpy(field, text.data(), std::min(text.size(), static_cast<std::size_t>(width)));
}

namespace {

void fillBlock(BureauBlock& block, const char* number, const char* code, long speed,
               const char* init) {
  setConfigText(block.phoneNumber, sizeof block.phoneNumber, number);
  setConfigText(block.password, sizeof block.password, code);
  block.modemSpeed = static_cast<std::int32_t>(speed);
  setConfigText(block.modemInitString, sizeof block.modemInitString, init);
}

}  // namespace

void fillDemoConfig(ConfigRecord& config, int comPort) {
  fillBlock(config.equifax, simdefaults::equifaxNumber, simdefaults::equifaxCode, 2400,
            "ATV1X4M1F5%C0\\N0");
  fillBlock(config.transUnion, simdefaults::transUnionNumber, simdefaults::transUnionCode, 2400,
            "ATV1X4M1F5%C0\\N0");
  fillBlock(config.trw, simdefaults::trwNumber, simdefaults::trwCode, 1200, "ATV1X4M1F4%C0\\N0");
  config.comPort = static_cast<std::int16_t>(comPort);
  config.irq = 0;
  setConfigText(config.dialString, sizeof config.dialString, "ATDT");
  setConfigText(config.modemResetString, sizeof config.modemResetString, "ATZ");
  setConfigText(config.preamble, sizeof config.preamble, simdefaults::trwPreamble);
  setConfigText(config.hostName, sizeof config.hostName, simdefaults::trwHostName);
  setConfigText(config.uicCode, sizeof config.uicCode, simdefaults::trwUicCode);
}
