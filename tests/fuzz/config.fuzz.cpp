// "BUROLINK.cfg" of arbitrary bytes and length, read as at start-up, edited
// on both configuration screens with arbitrary keys, saved and read back,
// offered in the bureau box and used for all three bureau calls against the
// simulated modem and bureaus.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bureau/BureauCalls.h"
#include "config/ConfigFile.h"
#include "config/ConfigScreens.h"
#include "config/ConfigView.h"
#include "customer/CustomerRecord.h"
#include "fuzz/FuzzRig.h"
#include "shell/ReportRequest.h"
#include "support/SimHarness.h"

namespace burolink {

namespace {

constexpr double escapeEvery = 100;  // ends a call that would redial for ever

// Keys for the next screen only: what the last one left is dropped.
void queueKeys(FuzzedDataProvider& fdp, ScriptedKeyboard& keys, std::size_t count) {
  Key left;
  while (keys.readKey(left)) {
  }
  for (std::size_t i = 0; i < count && fdp.remaining_bytes() > 0; ++i) keys.press(fuzzKey(fdp));
  keys.escape();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  std::size_t fileLength = fdp.ConsumeIntegralInRange<std::size_t>(0, 1300);
  std::string file = fdp.ConsumeBytesAsString(fileLength);
  bool runCalls = fdp.ConsumeBool();
  ReportType reportType = static_cast<ReportType>(fdp.ConsumeIntegralInRange<int>(1, 4));
  bool capture = fdp.ConsumeBool();
  std::size_t hardwareKeys = fdp.ConsumeIntegralInRange<std::size_t>(0, 60);
  std::size_t bureauKeys = fdp.ConsumeIntegralInRange<std::size_t>(0, 60);

  SimHarness h;
  h.world.modemOnPort = 2;
  App& app = h.app();
  app.vars.captureToFile = capture;
  h.test.dir.write(configFileName, file);
  try {
    ConfigRecord record{};
    loadConfig(app, record);
    ConfigRecord expected{};
    std::memcpy(&expected, file.data(), std::min(file.size(), sizeof expected));
    fuzzCheck(std::memcmp(&expected, &record, sizeof record) == 0,
              "loadConfig did not give the file's first 624 bytes, zeros after");

    queueKeys(fdp, h.keys(), hardwareKeys);
    editHardware(app, record);
    queueKeys(fdp, h.keys(), bureauKeys);
    editBureauData(app, record);

    fuzzCheck(writeConfigFile(app, record) == 0, "the configuration could not be written");
    std::string saved = h.test.dir.read(configFileName);
    fuzzCheck(saved.size() == sizeof record &&
                  std::memcmp(saved.data(), &record, sizeof record) == 0,
              "BUROLINK.cfg is not the record byte for byte");

    queueKeys(fdp, h.keys(), 2);
    std::optional<BureauChoice> bureau = chooseBureau(app, viewOf(record));
    if (bureau && static_cast<int>(*bureau) > static_cast<int>(BureauChoice::allListed)) {
      fuzzFailure("chooseBureau answered " + std::to_string(static_cast<int>(*bureau)));
    }
    Key left;
    while (h.keys().readKey(left)) {
    }
    if (!runCalls) return 0;
    // Mostly the modem hangs on the port the set-up names, so that the calls
    // talk to it rather than wait out a driver failure's box; the last byte
    // may leave it on COM2.
    bool stayOnCom2 = fdp.ConsumeBool();
    if (!stayOnCom2 && record.comPort >= 1 && record.comPort <= 4) h.world.modemOnPort = record.comPort;

    double start = h.now();
    for (int i = 1; i <= 30; ++i) h.keys().atTime(start + i * escapeEvery).escape();
    // A driver failure's box is answered at once: waiting for the next ESC
    // there was most of the time an input took, and it tells nothing.
    // The text may stay on the screen after its box was answered; a new key
    // goes only once the last one was taken.
    std::uint64_t lookedAt = ~std::uint64_t{0};
    std::size_t queuedWithAnswer = 0;
    h.test.idle.onTick.push_back([&](double) {
      if (app.io.screen.generation() == lookedAt) return;
      lookedAt = app.io.screen.generation();
      if (app.io.screen.rowText(13).find("MODEM NOT RESPONDING") == std::string::npos) return;
      if (queuedWithAnswer != 0 && h.keys().remaining() >= queuedWithAnswer) return;
      h.keys().pressNow(Key{13, 0});
      queuedWithAnswer = h.keys().remaining();
    });
    h.test.idle.limitSeconds = start + 31 * escapeEvery;
    CustomerRecord customer{};
    CallContext call = screenCallContext(app);
    const ConfigView view = viewOf(record);
    runEquifaxCall(call, view, customer, reportType);
    runTransUnionCall(call, view, customer, reportType);
    runTrwCall(call, view, customer, reportType);
    fuzzCheck(!h.serial.isOpen(), "the port stayed open after the calls");
  } catch (const VirtualTimeLimit&) {
    fuzzFailure("a screen or call went on without end");
  }
  return 0;
}

}  // namespace burolink
