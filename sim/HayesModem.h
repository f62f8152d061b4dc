#pragma once
// The modem: the AT command interpreter, dialing with its faults, and the
// carrier to the bureau service called. Its bytes to the program go over the
// paced line; the service behind the carrier answers on the same line.
#include <optional>
#include <string>
#include <vector>

#include "BureauService.h"
#include "LinePacer.h"
#include "Sim.h"

namespace burolink {

class HayesModem final : private PacedSource {
 public:
  explicit HayesModem(SimWorld& world) : world_(world), line_(*this), service_(world, line_) {}

  void receive(double now, const std::string& bytes);
  void dtrLow();  // while connected or dialing: hang up
  void setPortSpeed(long bitsPerSecond) { portSpeed_ = bitsPerSecond; }
  void advance(double now);
  std::size_t take(double now, std::string& to, std::size_t max);
  double nextWake(double now) const;
  void inject(double now, const std::string& bytes) { line_.send(now, bytes); }
  void carrierDrop(double at);  // the far end hangs up

  ModemState state() const { return state_; }
  std::optional<Bureau> connectedTo() const;
  bool echoOn() const { return echo_; }
  int dials() const { return dials_; }
  int callsMade() const { return calls_; }
  const std::vector<std::string>& commandLines() const { return commandLines_; }
  const BureauLog& log(Bureau kind) const { return service_.log(kind); }

 private:
  enum class Result { ok, connect, noCarrier, error, noDialTone, busy };

  double bytesPerSecond() const override;
  bool streamFlowing() const override { return service_.streamFlowing(); }
  std::size_t pullStream(double now, std::string& to, std::size_t max) override;

  void result(double at, Result r, long speed = 0);
  void resetSettings();
  void commandByte(double now, char c);
  void runCommandLine(double now, const std::string& raw);
  void dial(double now, const std::string& rest);
  void dialDone(double at);
  void abortDial(double now);
  void endCall();
  double nextEvent() const;

  SimWorld& world_;
  LinePacer line_;
  BureauService service_;
  std::vector<std::string> commandLines_;

  // Settings.
  bool echo_ = true, verbose_ = true, quiet_ = false;
  int xLevel_ = 4;
  long portSpeed_ = 0;

  ModemState state_ = ModemState::command;
  std::string commandLine_;
  Result dialResult_ = Result::ok;
  std::optional<Bureau> dialled_;
  double dialDue_ = simNever;
  double dropDue_ = simNever;
  int dials_ = 0, calls_ = 0;
  int bureauDials_[3] = {0, 0, 0};
};

}  // namespace burolink
