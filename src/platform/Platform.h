#pragma once
// The seam between the program and the machine. Every subsystem reaches the
// screen, keyboard, clock, serial line, printer and files only through these.
#include <cstddef>
#include <string>

#include "platform/Key.h"
#include "platform/LineFormat.h"
#include "platform/Screen.h"

namespace burolink {

// The system's own log, for what an administrator must find without opening
// the office's files.
class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void record(const std::string& text) = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Brings the user's terminal up to date with the cells.
  virtual void present(const Screen& screen) = 0;
  virtual void beep() = 0;
  // False for a terminal without colours, or when the user asked for none.
  virtual bool hasColours() const { return true; }
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Takes one key without waiting; false when none is there.
  virtual bool readKey(Key& key) = 0;
  // True when a key waits; the key stays in the buffer.
  virtual bool keyWaiting() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since midnight, advancing in ticks of about 1/18.2 s.
  virtual double secondsSinceMidnight() = 0;
  // The same reading without the tick, for pauses shorter than a tick.
  virtual double preciseSecondsSinceMidnight() { return secondsSinceMidnight(); }
  virtual std::string dateText() = 0;  // mm-dd-yyyy
  virtual std::string timeText() = 0;  // hh:mm:ss, 24-hour
  // Local date and time in ISO 8601 with the UTC offset, for records.
  virtual std::string isoTimestamp() = 0;
};

class Idle {
 public:
  // A loop with no time limit of its own: only input or a signal ends its wait.
  static constexpr double nothingDue = -1;

  virtual ~Idle() = default;
  // Called by every polling loop in a pass that found nothing to do: brings
  // the terminal up to date, then sleeps until a key, a received byte, a
  // signal, or the clock (as secondsSinceMidnight reads it) reaching `due`,
  // the loop's own next deadline; nothingDue when it has none.
  virtual void waitUntil(double due) = 0;
  void wait() { waitUntil(nothingDue); }
  // The same, but returning after at most the given time (a short pause).
  virtual void waitAtMost(double seconds) = 0;
};

// Failure numbers of the serial driver, as the failure texts show them.
namespace serialerror {
constexpr int none = 0;
constexpr int badSetting = 5;       // a format, speed or handshake the driver cannot set
constexpr int transmitTimeout = 24; // no room to send, or no XON, within the send bound
constexpr int badPortNumber = 52;   // port outside 1 to 4
constexpr int noSuchDevice = 53;    // the path does not exist
constexpr int portInUse = 55;       // another program holds the device
constexpr int ioError = 57;         // I/O error, or the device vanished
constexpr int portAbsent = 68;      // BUROLINK_COMn is "none"
constexpr int permissionDenied = 70;
constexpr int systemConsole = 75;   // refused: the device is the system console
constexpr int notATerminal = 76;    // the path is not a serial device
// A port on another machine.
constexpr int badAddress = 79;         // not rfc2217://HOST:PORT or tcp://HOST:PORT
constexpr int hostUnknown = 80;        // the name cannot be resolved
constexpr int connectionRefused = 81;  // nothing listens at the port
constexpr int hostSilent = 82;         // unreachable, or no answer within the bound
constexpr int connectionClosed = 83;   // the server ended the connection before a call
}  // namespace serialerror

class SerialDriver {
 public:
  virtual ~SerialDriver() = default;
  // Port 1 to 4. 0 when the port is open, else a failure number of
  // serialerror; the carrier watch starts as the format says.
  virtual int openPort(int port, const LineFormat& format) = 0;
  virtual void closePort() = 0;
  virtual void flushInput() = 0;
  virtual int dataWaiting() = 0;
  virtual int readChar() = 0;
  // Up to `most` received bytes at once, oldest first: the bytes dataWaiting
  // and readChar would hand out one by one, and 0 where dataWaiting says 0.
  // Here one a call; a driver that hands out more takes back with putBack.
  virtual int readBlock(unsigned char* into, int most) {
    if (most < 1 || !dataWaiting()) return 0;
    into[0] = static_cast<unsigned char>(readChar());
    return 1;
  }
  // The last `count` bytes of the block just read, unused: they are waiting
  // again, first, as if never read. Nothing may be read in between.
  virtual void putBack(const unsigned char* bytes, int count) {
    (void)bytes;
    (void)count;
  }
  // The program is busy elsewhere for a while (a printer slow to take its
  // bytes): what the line holds is received now, and the far end stopped
  // once the receive buffer fills, instead of the line overrunning.
  virtual void keepReceiving() {}
  // 0 when sent (or dropped by carrier watch), else a failure number.
  virtual int sendText(const std::string& text) = 0;
  virtual void setCarrierWatch(CarrierWatch watch) = 0;
  virtual int carrierLost() = 0;
  virtual void setDtr(bool raised) = 0;
  virtual bool isOpen() const = 0;
  // The failure number of the last failing operation, 0 when none.
  virtual int lastError() const = 0;
  // The last failure in the operator's words: the port, its device or
  // address, the system's reason and the fix where there is one. Empty when
  // the driver has none to give.
  virtual std::string failureDetail() const { return {}; }
  // Why nothing the program waited for came, as far as the driver knows (a
  // connection gone, bytes held back by a low carrier, a server whose modem
  // never spoke), in the same words; empty when it knows nothing.
  virtual std::string quietLineDetail() const { return {}; }
  // Received bytes the driver had to drop since it was made (a line that
  // outran the receive buffer).
  virtual long bytesLost() const { return 0; }
  // File descriptor the idle wait can watch for received bytes, or -1.
  virtual int waitHandle() const { return -1; }
  // What the port is set to (a device path or a URL), for the records; for
  // a pool, its lines separated by commas.
  virtual std::string deviceOf(int port) const {
    (void)port;
    return {};
  }
  // A port may be a pool of lines, devices and addresses that a call tries
  // in order: how many the port has, 1 for a plain port.
  virtual int lineCount(int port) const {
    (void)port;
    return 1;
  }
  // The line of the port that openPort opens from now on, 1 to lineCount.
  virtual void chooseLine(int port, int line) {
    (void)port;
    (void)line;
  }
  // What one line of the port is set to, for the records.
  virtual std::string deviceOfLine(int port, int line) const {
    (void)line;
    return deviceOf(port);
  }
  // How long the idle wait may sleep before the driver must look at its
  // line again (a modem line whose change wakes no poll), -1 for no bound.
  virtual int recheckWithinMs() const { return -1; }
};

// Printer error numbers: 24 not responding, 25 device fault, 27 out of paper;
// the others are shown by their number.
namespace printererror {
constexpr int none = 0;
constexpr int timeout = 24;
constexpr int deviceFault = 25;
constexpr int outOfPaper = 27;
constexpr int ioError = 57;
constexpr int diskFull = 61;          // a printer file on a full disk
constexpr int permissionDenied = 70;
constexpr int pathAccess = 75;        // refused: a directory or a block device
constexpr int pathNotFound = 76;      // the folder of a printer file is missing
constexpr int commandNotFound = 77;   // a |command whose program is not on the PATH
}  // namespace printererror

// Which printer failed, the system's reason and the fix, in the words the
// operator is told.
struct PrinterFailure {
  std::string printer;  // "LPT1 = |lp (BUROLINK_LPT1)"
  std::string reason;   // "the command ended with exit status 1"
  std::string fix;      // empty when the printer itself needs a hand
  bool command = false;  // the printer is a |command
};

class Printer {
 public:
  virtual ~Printer() = default;
  // The printer test: the bytes 32 and 8 to a device, FIFO or file; for a
  // command, only whether it can be found. 0 or a printer error number.
  virtual int check() = 0;
  // One job: open, any number of writes, close. 0 or an error number.
  virtual int openJob() = 0;
  virtual int write(const char* data, std::size_t length) = 0;
  virtual int closeJob() = 0;
  virtual bool jobOpen() const = 0;
  // The operator gave up on the report: what is left of this job gets a
  // moment, not the whole stall limit, from a printer that takes nothing.
  virtual void hurry() {}
  // The last failure of check, openJob, write or closeJob; empty fields
  // when the printer has nothing to tell.
  virtual PrinterFailure lastFailure() const { return {}; }
};

struct Platform {
  Screen screen;
  Terminal& terminal;
  Keyboard& keyboard;
  Clock& clock;
  Idle& idle;
  SerialDriver& serial;
  Printer& printer;
  std::string directory = ".";  // where BUROLINK.cfg and the report files live
  SystemLog* systemLog = nullptr;  // none: the calls go to the journal file only
};

}  // namespace burolink
