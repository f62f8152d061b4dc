#include "platform/TermiosSerial.h"

// Placeholder until the termios driver is written: every port is absent.
TermiosSerial::TermiosSerial() = default;
TermiosSerial::~TermiosSerial() = default;
int TermiosSerial::openPort(int, int, int, int, long, int) { return lastError_ = serialerror::portAbsent; }
void TermiosSerial::closePort() {}
void TermiosSerial::flushInput() {}
int TermiosSerial::dataWaiting() { return 0; }
int TermiosSerial::readChar() { return 0; }
int TermiosSerial::sendText(const std::string&) { return 0; }
void TermiosSerial::setCarrierWatch(int) {}
int TermiosSerial::carrierLost() { return 1; }
void TermiosSerial::setDtr(int) {}
