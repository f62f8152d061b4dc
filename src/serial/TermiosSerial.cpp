#include "serial/TermiosSerial.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "system/MonotonicClock.h"
#include "serial/PortFailure.h"
#include "serial/SerialConsole.h"
#include "serial/SerialSpeed.h"

namespace burolink {

namespace {

// Bytes handed to the kernel ahead of the line, as many as a UART's FIFO
// holds: an XOFF then stops the text within a few bytes.
constexpr int transmitQueueLimit = 16;
constexpr int waitSliceMs = 5;
// A dropped carrier-detect line wakes no poll: a held send on a watched line
// with modem lines looks at it this often.
constexpr int heldCarrierCheckMs = 250;
constexpr int drainLimitMs = 2000;
constexpr int carrierSleepRecheckMs = 500;

struct StandardSpeed {
  long bitsPerSecond;
  speed_t code;
};

constexpr StandardSpeed standardSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool standardSpeedCode(long speed, speed_t& code) {
  for (const StandardSpeed& s : standardSpeeds) {
    if (s.bitsPerSecond == speed) {
      code = s.code;
      return true;
    }
  }
  return false;
}

tcflag_t sizeBits(DataBits bits) {
  switch (bits) {
    case DataBits::five: return CS5;
    case DataBits::six: return CS6;
    case DataBits::seven: return CS7;
    case DataBits::eight: break;
  }
  return CS8;
}

int openErrorNumber(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case ELOOP:
    case ENAMETOOLONG: return serialerror::noSuchDevice;
    case EACCES:
    case EPERM:
    case EROFS: return serialerror::permissionDenied;
    case EBUSY: return serialerror::portInUse;
    default: return serialerror::ioError;
  }
}

}  // namespace

TermiosSerial::TermiosSerial() : TermiosSerial(serialSettingsFromEnvironment()) {}

TermiosSerial::TermiosSerial(const SerialSettings& settings)
    : OwnedLine<TermiosLine>(settings), SerialPort(line, settings) {}

TermiosLine::TermiosLine(const SerialSettings& settings)
    : settings_(settings), saved_(std::make_unique<termios>()) {}

TermiosLine::~TermiosLine() = default;

std::string TermiosLine::deviceOf(int port) const { return portSetting(settings_, port); }

bool TermiosLine::open(int port, const LineFormat& format) {
  lastError_ = serialerror::none;
  detail_.clear();
  port_ = port;
  if (port < 1 || port > 4) {
    detail_ = "port " + std::to_string(port) + " is not one of COM1 to COM4";
    lastError_ = serialerror::badPortNumber;
    return false;
  }
  const std::string& path = portSetting(settings_, port);
  if (::strcasecmp(path.c_str(), "none") == 0) {
    detail_ = portAbsentText(port);
    lastError_ = serialerror::portAbsent;
    return false;
  }
  if (!validLineFormat(format)) {
    refuse(serialerror::badSetting, "a line format it cannot set");
    return false;
  }
  if (int error = openDevice(path, format)) {
    lastError_ = error;
    return false;
  }
  return true;
}

int TermiosLine::refuse(int number, const std::string& reason) {
  detail_ = portFailureText(port_, deviceOf(port_), reason);
  return lastError_ = number;
}

namespace {

// The system's reason for a failed stat or open, and the fix where there is one.
std::string openFailureReason(int error, const std::string& path) {
  switch (openErrorNumber(error)) {
    case serialerror::noSuchDevice: return "no such device (unplugged?)";
    case serialerror::permissionDenied: return std::strerror(error) + groupFix(path);
    case serialerror::portInUse: return inUseText(0);
    default: return std::strerror(error);
  }
}

}  // namespace

int TermiosLine::openDevice(const std::string& path, const LineFormat& format) {
  // Everything that can refuse the device is decided before it is opened:
  // even opening the console's UART would disturb it.
  const std::string notSerial = "not a serial device";
  const std::string console = "the system console, never opened";
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) {
    int error = errno;
    return refuse(openErrorNumber(error), openFailureReason(error, path));
  }
  if (!S_ISCHR(before.st_mode)) return refuse(serialerror::notATerminal, notSerial);
  char real[PATH_MAX];
  if (!::realpath(path.c_str(), real)) {
    int error = errno;
    return refuse(openErrorNumber(error), openFailureReason(error, path));
  }
  if (isSystemConsole(real, before.st_rdev, settings_.consoleList)) return refuse(serialerror::systemConsole, console);
  // Until the device is ours, every refusal below closes it and then gives
  // the lock back, in that order, by leaving this function.
  SerialLock lock;
  if (int error = lock.acquire(real, settings_.lockDirs)) {
    return refuse(error, error == serialerror::portInUse ? inUseText(lock.holder()) : std::strerror(EIO));
  }

  FileDescriptor device(::open(real, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  const int fd = device.get();
  if (fd < 0) {
    int error = errno;
    return refuse(openErrorNumber(error), openFailureReason(error, real));
  }
  struct stat after {};
  if (::fstat(fd, &after) != 0 || !S_ISCHR(after.st_mode)) return refuse(serialerror::notATerminal, notSerial);
  // The path may have been pointed elsewhere between the check and the open.
  if (after.st_rdev != before.st_rdev && isSystemConsole(real, after.st_rdev, settings_.consoleList))
    return refuse(serialerror::systemConsole, console);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    return refuse(serialerror::portInUse, inUseText(flockHolder(after.st_dev, after.st_ino)));
  if (::tcgetattr(fd, saved_.get()) != 0) {
    int error = errno;
    if (error == ENOTTY || error == EINVAL) return refuse(serialerror::notATerminal, notSerial);
    return refuse(serialerror::ioError, std::strerror(error));
  }
  savedSpeed_ = deviceSpeed(fd);
  ::ioctl(fd, TIOCEXCL);
  if (int setError = applyLineSettings(fd, format)) {
    ::tcsetattr(fd, TCSANOW, saved_.get());
    ::ioctl(fd, TIOCNXCL);
    return refuse(setError, setError == serialerror::badSetting ? "a line format it cannot set" : std::strerror(EIO));
  }
  lock_ = std::move(lock);
  fd_ = std::move(device);

  int lines = 0;
  hasModemLines_ = ::ioctl(fd, TIOCMGET, &lines) == 0;
  savedLines_ = lines;
  if (hasModemLines_) {
    int raise = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &raise);
  }
  // Whatever came before the port was ours (a modem's old answer, the tail
  // of the last call) would be taken as the answer to what is sent next.
  ::tcflush(fd, TCIFLUSH);
  dtrLevel_ = 1;
  overrunsSeen_ = kernelOverruns();
  countsOverruns_ = overrunsSeen_ >= 0;
  deviceCalls_ = 0;
  checkCarrierLost();
  return serialerror::none;
}

int TermiosLine::applyLineSettings(int fd, const LineFormat& format) {
  termios line = *saved_;
  ::cfmakeraw(&line);
  // Flow control is the driver's own, so the kernel must pass 17 and 19 through.
  line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS);
  // CLOCAL: no waiting for a carrier, no hang-up when it drops; the driver
  // watches DCD itself.
  line.c_cflag |= CLOCAL | CREAD | sizeBits(format.dataBits);
  if (format.parity != Parity::none) line.c_cflag |= PARENB;
  if (format.parity == Parity::odd) line.c_cflag |= PARODD;
  if (format.stopBits == StopBits::two) line.c_cflag |= CSTOPB;
  if (usesRtsCts(format.flowControl)) line.c_cflag |= CRTSCTS;
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  speed_t code = B0;
  bool standard = standardSpeedCode(format.speed, code);
  if (standard) {
    ::cfsetispeed(&line, code);
    ::cfsetospeed(&line, code);
  }
  if (::tcsetattr(fd, TCSANOW, &line) != 0) {
    if (errno != EINVAL) return serialerror::ioError;
    // The device refuses the format (a pseudo-terminal may): keep its own.
    const tcflag_t formatBits = CSIZE | PARENB | PARODD | CSTOPB;
    line.c_cflag = (line.c_cflag & ~formatBits) | (saved_->c_cflag & formatBits);
    if (::tcsetattr(fd, TCSANOW, &line) != 0 && errno != EINVAL) return serialerror::ioError;
  }
  // A device that cannot take the rate keeps its own, like the format.
  if (!standard) setArbitrarySpeed(fd, format.speed);
  return serialerror::none;
}

void TermiosLine::close() {
  checkCarrierLost();
  restoreAndClose();
  // Without modem lines the open device is the line: once it is closed the
  // far end has been hung up on, whatever it read as before.
  if (!hasModemLines_) lostCarrier_ = 1;
  lock_.release();
}

void TermiosLine::restoreAndClose() {
  if (!fd_.isOpen()) return;
  const int fd = fd_.get();
  // Let what was sent reach the line, but never wait on a stopped line for
  // long: the kernel would otherwise hold the close itself.
  long deadline = monotonicMs() + drainLimitMs;
  int queued = 0;
  while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && monotonicMs() < deadline) ::poll(nullptr, 0, 10);
  // Only what the bound left behind: a pseudo-terminal's queue reads empty
  // while the far end has not read it yet, and a flush would take it back.
  if (queued > 0) ::tcflush(fd, TCOFLUSH);
  termios restore = *saved_;
  // HUPCL would drop DTR at the last close; it keeps the level setDtr gave it.
  if (dtrLevel_ == 1) restore.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  ::tcsetattr(fd, TCSANOW, &restore);
  if (savedSpeed_ > 0 && deviceSpeed(fd) != savedSpeed_) setArbitrarySpeed(fd, savedSpeed_);
  if (hasModemLines_) {
    int rts = TIOCM_RTS;
    ::ioctl(fd, (savedLines_ & TIOCM_RTS) ? TIOCMBIS : TIOCMBIC, &rts);
  }
  ::ioctl(fd, TIOCNXCL);
  fd_.reset();
}

void TermiosLine::deviceGone() {
  // Closed at once, so that a USB modem plugged in again gets its old name.
  fd_.reset();
  // Nobody holds the device any more: another program may take its name.
  lock_.release();
  lostCarrier_ = 1;
  receive().lineGone();
  // A pseudo-terminal whose far end hangs up has only lost its carrier.
  if (hasModemLines_) refuse(serialerror::ioError, "the device went away (unplugged?)");
}

bool TermiosLine::pull() {
  if (!fd_.isOpen()) return false;
  unsigned char buffer[serialRingSize];
  while (receive().room() > 0) {
    const int wanted = receive().room();
    ++deviceCalls_;
    ssize_t n = ::read(fd_.get(), buffer, static_cast<size_t>(wanted));
    if (n > 0) {
      receive().take(buffer, n);
      countOverruns();
      if (n < wanted) break;  // the kernel had no more
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    deviceGone();  // end of file or an error: hung up or unplugged
    return false;
  }
  return fd_.isOpen();
}

// The UART's and the kernel's overrun counts together, -1 when the device
// keeps none (a pseudo-terminal).
long TermiosLine::kernelOverruns() {
  serial_icounter_struct counts{};
  ++deviceCalls_;
  if (::ioctl(fd_.get(), TIOCGICOUNT, &counts) != 0) return -1;
  return static_cast<long>(counts.overrun) + static_cast<long>(counts.buf_overrun);
}

void TermiosLine::countOverruns() {
  if (!countsOverruns_) return;
  long now = kernelOverruns();
  if (now < 0) return;
  if (now > overrunsSeen_) bytesLost_ += now - overrunsSeen_;
  overrunsSeen_ = now;
}

bool TermiosLine::transmitterHasRoom() {
  int queued = 0;
  if (::ioctl(fd_.get(), TIOCOUTQ, &queued) != 0) return true;  // unknown: the write will tell
  return queued < transmitQueueLimit;
}

bool TermiosLine::writeNow(unsigned char byte) {
  for (;;) {
    ssize_t n = ::write(fd_.get(), &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return false;
    deviceGone();
    return false;
  }
}

bool TermiosLine::writeFlowByte(unsigned char byte) {
  // Goes out even while the far end holds us, as a UART's flow bytes do.
  long deadline = monotonicMs() + settings_.sendLimitMs;
  while (fd_.isOpen()) {
    if (writeNow(byte)) return true;
    if (!fd_.isOpen() || monotonicMs() >= deadline) return false;
    pollfd device{fd_.get(), POLLOUT, 0};
    ::poll(&device, 1, waitSliceMs);
  }
  return false;
}

int TermiosLine::heldSendRecheckMs() const {
  return receive().carrierWatched() && hasModemLines_ ? heldCarrierCheckMs : -1;
}

bool TermiosLine::checkCarrierLost() {
  if (!fd_.isOpen()) return lostCarrier_ == 1;
  ++deviceCalls_;
  if (hasModemLines_) {
    int lines = 0;
    if (::ioctl(fd_.get(), TIOCMGET, &lines) == 0) {
      lostCarrier_ = (lines & TIOCM_CAR) ? 0 : 1;
      return lostCarrier_ == 1;
    }
    deviceGone();
    return true;
  }
  // Without modem lines the carrier is the far end holding the line open.
  pollfd device{fd_.get(), 0, 0};
  if (::poll(&device, 1, 0) > 0 && (device.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    deviceGone();
    return true;
  }
  lostCarrier_ = 0;
  return false;
}

std::string TermiosLine::quietLineDetail() const {
  if (receive().heldByLowCarrier()) return portFailureText(port_, deviceOf(port_), carrierLowReason);
  return lastError_ != serialerror::none ? detail_ : std::string();
}

int TermiosLine::recheckWithinMs() const {
  // A hang-up wakes poll(), a dropped DCD line does not: it is looked at
  // twice a second while a call watches it.
  return fd_.isOpen() && hasModemLines_ && receive().carrierWatched() ? carrierSleepRecheckMs : -1;
}

void TermiosLine::setDtr(bool raised) {
  dtrLevel_ = raised ? 1 : 0;
  // Without modem lines (a pseudo-terminal) the far end sees the close instead.
  if (!fd_.isOpen() || !hasModemLines_) return;
  int dtr = TIOCM_DTR;
  if (::ioctl(fd_.get(), dtrLevel_ ? TIOCMBIS : TIOCMBIC, &dtr) != 0) deviceGone();
}

}  // namespace burolink
