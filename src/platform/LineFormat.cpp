/*
 * Builds, checks and prints the settings of a serial line. The nameOf switches also decide what is
 * valid: validLineFormat accepts an enum value only if nameOf has a name for it.
 */
#include "platform/LineFormat.h"

#include <climits>

namespace burolink {

// Speed is stored unchecked; fields not set here keep the struct's defaults.
LineFormat standardLineFormat(long speed, int irq) {
  LineFormat format;
  format.speed = speed;
  format.irq = irq;
  return format;
}

bool usesXonXoff(FlowControl flow) { return flow == FlowControl::xonXoff || flow == FlowControl::both; }

bool usesRtsCts(FlowControl flow) { return flow == FlowControl::rtsCts || flow == FlowControl::both; }

bool validLineFormat(const LineFormat& format) {
  // No real name may begin with '?', or its value would be refused.
  auto known = [](const char* name) { return name[0] != '?'; };
  // A long can be wider than an int, hence the upper bound; irq is not checked.
  return format.speed > 0 && format.speed <= INT_MAX && known(nameOf(format.dataBits)) &&
         known(nameOf(format.parity)) && known(nameOf(format.stopBits)) &&
         known(nameOf(format.flowControl)) && known(nameOf(format.carrierWatch));
}

const char* nameOf(DataBits bits) {
  switch (bits) {
    case DataBits::five: return "5";
    case DataBits::six: return "6";
    case DataBits::seven: return "7";
    case DataBits::eight: return "8";
  }
  // Reached by a number cast to the enum, such as 9.
  return "?";
}

const char* nameOf(Parity parity) {
  switch (parity) {
    case Parity::none: return "N";
    case Parity::odd: return "O";
    case Parity::even: return "E";
  }
  return "?";
}

const char* nameOf(StopBits bits) {
  switch (bits) {
    case StopBits::one: return "1";
    case StopBits::two: return "2";
  }
  return "?";
}

const char* nameOf(FlowControl flow) {
  switch (flow) {
    case FlowControl::none: return "none";
    case FlowControl::xonXoff: return "XON/XOFF";
    case FlowControl::rtsCts: return "RTS/CTS";
    case FlowControl::both: return "XON/XOFF+RTS/CTS";
  }
  return "?";
}

const char* nameOf(CarrierWatch watch) {
  switch (watch) {
    case CarrierWatch::ignored: return "ignored";
    case CarrierWatch::watched: return "watched";
  }
  return "?";
}

// Formats differing only in carrierWatch or irq read alike. Starting from std::string lets the +
// chain join plain C strings.
std::string describe(const LineFormat& format) {
  return std::to_string(format.speed) + " " + nameOf(format.dataBits) + nameOf(format.parity) +
         nameOf(format.stopBits) + " " + nameOf(format.flowControl);
}

}  // namespace burolink
