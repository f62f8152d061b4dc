#pragma once
// What the program asks of the serial line when it opens a port: the speed,
// the character format, the flow control, and whether a lost carrier counts.
// Each enumerator holds the number the driver's settings have always used,
// so a value written down as a number (a log, a trace) keeps its meaning.
#include <string>

namespace burolink {

enum class DataBits { five = 5, six = 6, seven = 7, eight = 8 };
enum class Parity { none = 0, odd = 1, even = 2 };
enum class StopBits { one = 1, two = 2 };
enum class FlowControl { none = 0, xonXoff = 1, rtsCts = 2, both = 3 };
// Watched: while the carrier-detect line is low nothing counts as received,
// and a send stops where the carrier went.
enum class CarrierWatch { ignored = 0, watched = 2 };

// Defaults are the one format the program uses: 7 data bits, even parity,
// 1 stop bit, XON/XOFF, carrier ignored until a call is connected.
struct LineFormat {
  long speed = 0;  // bits per second; left at 0 the driver refuses the format
  DataBits dataBits = DataBits::seven;
  Parity parity = Parity::even;
  StopBits stopBits = StopBits::one;
  FlowControl flowControl = FlowControl::xonXoff;
  CarrierWatch carrierWatch = CarrierWatch::ignored;
  // The interrupt line the setting names; 0 keeps the port's standard one.
  // On Linux the kernel owns the lines, so the driver only carries it.
  int irq = 0;
};

// The program's format at this speed and interrupt line.
LineFormat standardLineFormat(long speed, int irq = 0);

bool usesXonXoff(FlowControl flow);
bool usesRtsCts(FlowControl flow);

// True when every field holds one of its enumerators and the speed is a
// positive 32-bit number: a value made from a stray number is refused.
bool validLineFormat(const LineFormat& format);

// Names for traces and messages: "7", "E", "1", "XON/XOFF", "watched";
// "?" for a value outside the set.
const char* nameOf(DataBits bits);
const char* nameOf(Parity parity);
const char* nameOf(StopBits bits);
const char* nameOf(FlowControl flow);
const char* nameOf(CarrierWatch watch);
// "2400 7E1 XON/XOFF", the way terminal programs write a line's format.
std::string describe(const LineFormat& format);

}  // namespace burolink
