#pragma once
// One fresh program on the test platform with the simulated modem and bureaus
// on its serial line, all in virtual time: every idle wait of the program
// moves the line on to the virtual clock.
//
//   SimHarness h;
//   h.world.modemOnPort = 2;
//   h.world.bureau(Bureau::equifax).report = "...";
//   ConfigRecord config{};
//   fillDemoConfig(config, 2);
//   runEquifaxCall(h.app(), config, CustomerRecord{}, 1);
//   EXPECT_NE(h.transcript().find("482KM35-70,JD,F.\x13"), std::string::npos);
//   EXPECT_TRUE(h.log(Bureau::equifax).reportComplete);
#include <string>
#include <vector>

#include "Sim.h"
#include "SimulatedSerial.h"
#include "config/ConfigRecord.h"
#include "support/TestPlatform.h"

namespace burolink {

class SimHarness {
 public:
  SimHarness();
  SimHarness(const SimHarness&) = delete;
  SimHarness& operator=(const SimHarness&) = delete;

  SimWorld world;
  Sim sim{world};
  SimulatedSerial serial{sim};
  TestPlatform test{&serial};

  App& app() { return test.app; }
  CallContext& call() { return test.call(); }
  ScriptedKeyboard& keys() { return test.keys; }
  double now() const { return test.clock.totalElapsed(); }
  // Lets virtual time pass as the program's idle waits would.
  void run(double seconds);

  // Every byte the program sent, on any port, in order.
  std::string transcript() const { return serial.allSent(); }
  std::string sentOn(int port) const { return serial.sentOn(port); }
  const std::vector<DtrChange>& dtrHistory() const { return serial.dtrHistory(); }
  // How long DTR stayed low each time it was dropped, in order.
  std::vector<double> dtrLowSpans() const;
  ModemState modemState() const { return sim.state(); }
  const BureauLog& log(Bureau kind) const { return sim.log(kind); }
};

// The burosim program, started for a test and stopped (SIGTERM, by its pid)
// when the object goes.
//
//   BurosimProcess sim;
//   ASSERT_TRUE(sim.start(BUROSIM_BINARY, {"--link", dir.file("modem"), "--quick"}));
//   env BUROLINK_COM2=dir.file("modem") ...
class BurosimProcess {
 public:
  BurosimProcess() = default;
  ~BurosimProcess();
  BurosimProcess(const BurosimProcess&) = delete;
  BurosimProcess& operator=(const BurosimProcess&) = delete;

  // Starts it and waits until it printed its device; false with a reason in error().
  bool start(const std::string& binary, const std::vector<std::string>& args,
             double timeoutSeconds = 10);
  // Waits for the next device it prints (after a carrier drop made a fresh one).
  bool nextDevice(double timeoutSeconds);
  const std::string& device() const { return device_; }
  int pid() const { return pid_; }
  // SIGTERM and wait; the exit status, or -1 when it did not end normally.
  int stop(double timeoutSeconds = 10);
  // Waits for it to end by itself; the exit status, or -1 on time-out or a signal.
  int waitForExit(double timeoutSeconds);
  const std::string& error() const { return error_; }

 private:
  bool readLine(std::string& line, double timeoutSeconds);
  int pid_ = -1;
  int output_ = -1;
  std::string buffered_;
  std::string device_;
  std::string error_;
};

// Fills a configuration record with the demo set-up the simulator answers:
// the modem on `comPort`, the three bureaus on their default numbers with
// their default codes, TRW's preamble, host name and UIC, the default modem
// strings and speeds. Every other byte is left as it was.
void fillDemoConfig(ConfigRecord& config, int comPort);
// Puts a text into a blank-padded field of the record.
void setConfigText(char* field, int width, const std::string& text);

}  // namespace burolink
