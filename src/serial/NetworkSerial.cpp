/*
 * Drives a serial line over a TCP socket. open() checks the settings and sets the first stage;
 * each advance() then takes a step through guarding, resolving and connecting to connected, and a
 * failure at any of them ends in gone. Bytes written before the line is ready collect in pending_,
 * and later pass through queueData() into outbox_, which writeOut() empties as far as the socket
 * allows. pull() carries bytes the other way, from the socket to the receive side. Hanging up may
 * wait, for a bounded time, so that outbox_ can drain.
 */
#include "serial/NetworkSerial.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "terminal/KeyWatch.h"
#include "system/MonotonicClock.h"
#include "serial/PortFailure.h"
#include "system/SystemLog.h"

namespace burolink {

namespace {

constexpr int waitSliceMs = 5;
// While a name is looked up or a connection made, nothing the idle wait
// watches tells the end: it looks again this often.
constexpr int settlingStepMs = 10;
constexpr const char* protocolBroken = "the server broke the telnet protocol";
constexpr const char* modemSilent = "the server accepted the connection, but its modem never answered";
// Bounds how long hangUpConnection() may hold its caller when the server is slow to take the last
// bytes.
constexpr int drainLimitMs = 2000;

unsigned char parityCode(Parity parity) {
  switch (parity) {
    case Parity::odd: return comport::parityOdd;
    case Parity::even: return comport::parityEven;
    case Parity::none: break;
  }
  return comport::parityNone;
}

// The server keeps the flow control of the device off: XON/XOFF travel in
// band to the driver, as on a local port.
ComPortLine comPortLine(const LineFormat& format) {
  ComPortLine line;
  line.baudRate = static_cast<unsigned long>(format.speed);
  line.dataSize = static_cast<unsigned char>(format.dataBits);
  line.parity = parityCode(format.parity);
  line.stopSize = format.stopBits == StopBits::two ? comport::stopTwo : comport::stopOne;
  line.flowControl = usesRtsCts(format.flowControl) ? comport::hardwareFlowControl : comport::noFlowControl;
  return line;
}

// Groups the system's connect errors into the driver's own numbers. An error outside the list,
// such as ECONNRESET, becomes ioError; connectNext() passes the system's text along with the
// number, so the exact cause is still told.
int connectErrorNumber(int error) {
  switch (error) {
    case ECONNREFUSED: return serialerror::connectionRefused;
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN: return serialerror::hostSilent;
    case EACCES:
    case EPERM: return serialerror::permissionDenied;
    default: return serialerror::ioError;
  }
}

// Rounds up to whole seconds, so a limit of 1500 ms reads as 2 and one of 200 ms as 1, not 0.
std::string secondsText(int milliseconds) { return std::to_string((milliseconds + 999) / 1000); }

// The path to the server is gone: the user timeout or keepalive ended the
// connection, with the last soft error the kernel saw.
bool pathTimedOut(int error) {
  return error == ETIMEDOUT || error == EHOSTUNREACH || error == ENETUNREACH || error == EHOSTDOWN ||
         error == ENETDOWN;
}

// Why an established connection ended, in the operator's words.
std::string connectionEndText(int error) {
  if (pathTimedOut(error)) return "the connection timed out";
  switch (error) {
    // Callers pass 0 when recv() or send() returned 0 rather than failing, so errno has nothing to
    // tell.
    case 0: return "the server ended the connection";
    case ECONNRESET:
    case EPIPE: return "the server reset the connection";
    default: return std::strerror(error);
  }
}

// A dead path shows as a lost connection within about 30 s, not only at
// the capture's own limit.
void setTimeouts(int socket) {
  // The results of the calls below are not checked: an option the system refuses keeps its
  // default, and the connection goes on with that timing.
  int on = 1;
  int idle = networkline::keepIdleSeconds;
  int interval = networkline::keepIntervalSeconds;
  int count = networkline::keepCount;
  unsigned int userTimeout = networkline::userTimeoutMs;
  ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  ::setsockopt(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
}

// Each address found, as the bytes of its sockaddr, to be tried in order.
void addCandidates(const addrinfo* found, std::vector<std::string>& candidates) {
  for (const addrinfo* a = found; a; a = a->ai_next)
    candidates.emplace_back(reinterpret_cast<const char*>(a->ai_addr), a->ai_addrlen);
}

}  // namespace

// The request points into host, port and hints of this same object, so they must live, and stay at
// one address, until the resolver has finished. That is why a Lookup is held by unique_ptr and
// handed on by moving the pointer, never the object.
struct NetworkLine::Lookup {
  std::string host;
  std::string port;
  addrinfo hints{};
  gaicb request{};
  bool started = false;

  Lookup(std::string h, std::string p) : host(std::move(h)), port(std::move(p)) {
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    request.ar_name = host.c_str();
    request.ar_service = port.c_str();
    request.ar_request = &hints;
  }
  ~Lookup() {
    // The result list belongs to this object once the resolver has filled it in; it stays null
    // after a failed or cancelled lookup.
    if (request.ar_result) ::freeaddrinfo(request.ar_result);
  }
  // The started flag keeps gai_error() from being asked about a request that was never handed to
  // the resolver.
  bool inProgress() { return started && ::gai_error(&request) == EAI_INPROGRESS; }
};

NetworkLine::NetworkLine(const SerialSettings& settings) : settings_(settings) {}

NetworkLine::~NetworkLine() {
  // The resolver may still write into a request it has not finished: such
  // a request is left to it rather than freed under it.
  for (auto& lookup : abandoned_) {
    if (lookup->inProgress()) (void)lookup.release();
  }
}

std::string NetworkLine::deviceOf(int port) const {
  const std::string& setting = portSetting(settings_, port);
  NetworkAddress address;
  return parseNetworkAddress(setting, address) ? addressText(address) : setting;
}

// True means only that the attempt has begun. Failures of the name or the connection come later,
// through fail(), and are found in lastError_ and detail_. A refused port, format or address
// returns before address_ and port_ are changed, so they still describe the previous open.
bool NetworkLine::open(int port, const LineFormat& format) {
  reapLookups();
  lastError_ = serialerror::none;
  detail_.clear();
  if (port < 1 || port > 4) {
    lastError_ = serialerror::badPortNumber;
    return false;
  }
  if (!validLineFormat(format)) {
    lastError_ = serialerror::badSetting;
    return false;
  }
  const std::string& setting = portSetting(settings_, port);
  if (!parseNetworkAddress(setting, address_)) {
    detail_ = portFailureText(port, setting, "not rfc2217://HOST:PORT or tcp://HOST:PORT");
    lastError_ = serialerror::badAddress;
    return false;
  }
  port_ = port;
  format_ = format;
  hungUp_ = false;
  // The carrier counts as lost until connected() clears this, so a line still on its way up is not
  // taken for one with a carrier.
  lostCarrier_ = 1;
  telnet_ = TelnetSession{};
  pending_.clear();
  outbox_.clear();
  candidates_.clear();
  lastConnectError_ = 0;
  dataSeen_ = false;
  // hangUps_ outlives a close, so a quick reopen of the same address is held back here. With a
  // hang-up at 10000 ms the guard runs to 11500: an open at 10400 waits 1100 ms in the guarding
  // stage, one at 12000 starts the lookup at once.
  guardUntilMs_ = guardUntil();
  if (guardUntilMs_ > monotonicMs()) {
    stage_ = Stage::guarding;
  } else {
    startLookup();
  }
  return true;
}

// Compares the normalised text, so two settings that differ only in the case of the scheme or a
// trailing slash share one guard. No entry gives 0, which is already past.
long NetworkLine::guardUntil() const {
  const std::string address = addressText(address_);
  for (const auto& [where, closedAt] : hangUps_) {
    if (where == address) return closedAt + networkline::guardTimeMs;
  }
  return 0;
}

void NetworkLine::noteHangUp() {
  const long now = monotonicMs();
  // Removes the older entry for this address as well as expired ones, so guardUntil() finds one
  // entry per address and the list does not grow with old hang-ups.
  hangUps_.erase(std::remove_if(hangUps_.begin(), hangUps_.end(),
                                [now, this](const auto& entry) {
                                  return entry.first == addressText(address_) ||
                                         now - entry.second >= networkline::guardTimeMs;
                                }),
                 hangUps_.end());
  hangUps_.emplace_back(addressText(address_), now);
}

void NetworkLine::startLookup() {
  deadlineMs_ = monotonicMs() + settings_.connectLimitMs;
  // A numeric address needs no resolver and is connected to at once.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICHOST makes getaddrinfo() fail for a name instead of asking the network, so this call
  // does not block; a name goes on to the asynchronous lookup below.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address_.host.c_str(), address_.port.c_str(), &hints, &found) == 0) {
    addCandidates(found, candidates_);
    ::freeaddrinfo(found);
    connectNext();
    return;
  }
  stage_ = Stage::resolving;
  lookup_ = std::make_unique<Lookup>(address_.host, address_.port);
  gaicb* list[1] = {&lookup_->request};
  if (int error = ::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr)) {
    lookup_.reset();
    fail(serialerror::hostUnknown, ::gai_strerror(error));
    return;
  }
  lookup_->started = true;
}

// Does nothing while the resolver is at work. Once it has finished, the addresses are copied into
// candidates_ before lookup_ is reset, because the reset frees the list they come from.
void NetworkLine::checkLookup() {
  if (!lookup_ || lookup_->inProgress()) return;
  int error = ::gai_error(&lookup_->request);
  if (error != 0) {
    lookup_.reset();
    fail(serialerror::hostUnknown, ::gai_strerror(error));
    return;
  }
  addCandidates(lookup_->request.ar_result, candidates_);
  lookup_.reset();
  // The connection has a bound of its own, whatever the name took.
  deadlineMs_ = monotonicMs() + settings_.connectLimitMs;
  connectNext();
}

// Takes addresses from the front until one connects or is under way. An address that fails at once
// is skipped here; one that fails later comes back through checkConnect(). The deadline is not
// renewed between addresses: with a limit of 10 s, a first address that takes 9 s to fail leaves 1
// s for the next.
void NetworkLine::connectNext() {
  while (!candidates_.empty()) {
    std::string address = std::move(candidates_.front());
    candidates_.erase(candidates_.begin());
    const auto* target = reinterpret_cast<const sockaddr*>(address.data());
    FileDescriptor socket(::socket(target->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.isOpen()) {
      lastConnectError_ = errno;
      continue;
    }
    int result = ::connect(socket.get(), target, static_cast<socklen_t>(address.size()));
    // EINPROGRESS is the normal answer of a non-blocking connect; checkConnect() finds out later
    // how it ended.
    if (result != 0 && errno != EINPROGRESS) {
      lastConnectError_ = errno;
      continue;
    }
    socket_ = std::move(socket);
    stage_ = Stage::connecting;
    if (result == 0) connected();
    return;
  }
  // Only the error of the last address tried is reported. EHOSTUNREACH stands in when no address
  // left an error behind.
  int error = lastConnectError_ ? lastConnectError_ : EHOSTUNREACH;
  fail(connectErrorNumber(error), std::strerror(error));
}

// A socket becomes writable both when its connection is made and when it has failed, so SO_ERROR
// has to be read to tell the two apart. The failed socket is dropped before the next address is
// tried.
void NetworkLine::checkConnect() {
  pollfd socket{socket_.get(), POLLOUT, 0};
  if (::poll(&socket, 1, 0) <= 0) return;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error == 0) {
    connected();
    return;
  }
  lastConnectError_ = error;
  socket_.reset();
  connectNext();
}

void NetworkLine::connected() {
  stage_ = Stage::connected;
  // Modem commands are a few bytes each: they go out at once.
  int on = 1;
  ::setsockopt(socket_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setTimeouts(socket_.get());
  lostCarrier_ = 0;
  if (address_.protocol == NetworkProtocol::rfc2217) {
    // The line settings are queued here, before any data: sendPending() holds the data back until
    // the telnet session is ready. Raw TCP has nothing to negotiate and is ready as soon as it is
    // connected.
    telnetOpen(telnet_, comPortLine(format_), monotonicMs(), settings_.answerLimitMs);
    queueControl();
  }
  writeOut();
}

void NetworkLine::lineDown() {
  socket_.reset();
  stage_ = Stage::gone;
  lostCarrier_ = 1;
  receive().lineGone();
}

int NetworkLine::refuse(int number, const std::string& reason) {
  detail_ = portFailureText(port_, addressText(address_), reason);
  return lastError_ = number;
}

// The line is taken down first, then the error and its text are stored for the caller. The system
// log is optional and may be null.
void NetworkLine::fail(int error, const std::string& reason) {
  lineDown();
  refuse(error, reason);
  if (systemLog_) {
    systemLog_->record("COM" + std::to_string(port_) + " " + addressText(address_) + ": " + reason +
                       " (error " + std::to_string(error) + ")");
  }
}

void NetworkLine::connectionGone(int error) {
  // A server that closes before a call holds its port for another client;
  // one that stopped answering is out of reach.
  endConnection(pathTimedOut(error) ? serialerror::hostSilent : serialerror::connectionClosed, connectionEndText(error));
}

void NetworkLine::endConnection(int errorBeforeCall, const std::string& reason) {
  // Before a call the modem itself is out of reach: a failure. In a call it
  // is the carrier that went, and the reason is kept for the screen.
  if (!receive().carrierWatched()) {
    fail(errorBeforeCall, reason);
    return;
  }
  // lastError_ is not set on this path, so goneSendResult() falls back to connectionClosed for
  // later writes unless an error was already stored.
  lineDown();
  detail_ = portFailureText(port_, addressText(address_), reason);
  if (systemLog_) systemLog_->record("COM" + std::to_string(port_) + " " + addressText(address_) + ": " + reason);
}

void NetworkLine::hangUpConnection() {
  // What was sent reaches the server before the line goes.
  long deadline = monotonicMs() + drainLimitMs;
  // Only outbox_ is drained; data still in pending_ is not sent. The loop ends when all is
  // written, when the connection breaks, or after drainLimitMs, so a server that stops reading
  // cannot hold the hang-up for longer.
  while (stage_ == Stage::connected && !outbox_.empty() && monotonicMs() < deadline) {
    if (!writeOut()) break;
    if (!outbox_.empty()) waitForSocket(POLLOUT, waitSliceMs);
  }
  if (lookup_ && lookup_->inProgress()) {
    // EAI_NOTCANCELED means that the resolver is already working on the request and may still
    // write to it, so it moves to abandoned_ instead of being freed. In the other cases the reset
    // below can free it.
    if (::gai_cancel(&lookup_->request) == EAI_NOTCANCELED) abandoned_.push_back(std::move(lookup_));
  }
  lookup_.reset();
  // The stage has to be tested before lineDown() sets it to gone. An attempt that never connected
  // leaves no guard time behind.
  if (stage_ == Stage::connected) noteHangUp();
  lineDown();
  hungUp_ = true;
}

// Runs at each open() and frees the abandoned lookups that the resolver has finished with since.
void NetworkLine::reapLookups() {
  abandoned_.erase(std::remove_if(abandoned_.begin(), abandoned_.end(),
                                  [](std::unique_ptr<Lookup>& lookup) { return !lookup->inProgress(); }),
                   abandoned_.end());
}

void NetworkLine::advance() {
  // What the name or the connection came to counts before its bound.
  switch (stage_) {
    case Stage::guarding:
      if (monotonicMs() >= guardUntilMs_) startLookup();
      break;
    case Stage::resolving: checkLookup(); break;
    case Stage::connecting: checkConnect(); break;
    case Stage::connected:
      sendPending();
      writeOut();
      break;
    case Stage::gone: break;
  }
  if ((stage_ == Stage::resolving || stage_ == Stage::connecting) && monotonicMs() >= deadlineMs_) {
    // Read before hangUpConnection(), which changes the stage to gone and would lose whether the
    // name or the connection was late.
    const bool naming = stage_ == Stage::resolving;
    hangUpConnection();
    // hangUpConnection() marks the end as our own, but a missed deadline is a failure: left set,
    // the flag would make goneSendResult() report no error.
    hungUp_ = false;
    const std::string within = " within " + secondsText(settings_.connectLimitMs) + " seconds";
    if (naming) {
      fail(serialerror::hostUnknown, "the name was not resolved" + within);
    } else {
      fail(serialerror::hostSilent, "no answer" + within);
    }
  }
}

// Gives the milliseconds until time alone calls for another look, or -1 when nothing is due by the
// clock. While resolving with 4 ms left it returns 4, with 500 ms left 10.
int NetworkLine::recheckWithinMs() const {
  const long now = monotonicMs();
  auto until = [now](long at) { return static_cast<int>(std::max(0L, at - now)); };
  switch (stage_) {
    case Stage::guarding: return until(guardUntilMs_);
    case Stage::resolving:
    case Stage::connecting: return std::min(settlingStepMs, until(deadlineMs_));
    case Stage::connected:
      if (!outbox_.empty()) return settlingStepMs;
      // Held data may become sendable when the telnet answer limit passes, with no byte arriving
      // to signal it, so that moment is returned.
      if (!pending_.empty() && address_.protocol == NetworkProtocol::rfc2217 && !telnetReady(telnet_, now))
        return until(telnet_.openedAtMs + telnet_.answerLimitMs);
      return -1;
    case Stage::gone: break;
  }
  return -1;
}

// A stored reason goes first, then a carrier held low, then a connected server that has sent no
// data. Telnet negotiation alone does not count as data, as pull() sets dataSeen_ only for decoded
// bytes.
std::string NetworkLine::quietLineDetail() const {
  if (!detail_.empty()) return detail_;
  const std::string address = addressText(address_);
  if (receive().heldByLowCarrier()) return portFailureText(port_, address, carrierLowReason);
  if (stage_ == Stage::connected && !dataSeen_) return portFailureText(port_, address, modemSilent);
  return "";
}

bool NetworkLine::ready() {
  advance();
  if (stage_ != Stage::connected) return false;
  return address_.protocol == NetworkProtocol::rawTcp || telnetReady(telnet_, monotonicMs());
}

void NetworkLine::sendPending() {
  if (pending_.empty() || stage_ != Stage::connected) return;
  if (address_.protocol == NetworkProtocol::rfc2217 && !telnetReady(telnet_, monotonicMs())) return;
  std::string data = std::move(pending_);
  // A moved-from string has no guaranteed content, so it is cleared explicitly; leftovers would be
  // sent a second time.
  pending_.clear();
  queueData(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

// Data and control bytes share outbox_, so they reach the server in the order in which they were
// queued.
void NetworkLine::queueData(const unsigned char* bytes, std::size_t count) {
  if (address_.protocol == NetworkProtocol::rfc2217) {
    telnetEncode(telnet_, bytes, count, outbox_);
  } else {
    outbox_.append(reinterpret_cast<const char*>(bytes), count);
  }
}

void NetworkLine::queueControl() {
  outbox_ += telnet_.output;
  telnet_.output.clear();
  // Answers pile up only for a server that does not read: past the bound
  // it has broken the protocol.
  if (outbox_.size() > telnetOutputBound) telnet_.broken = true;
}

// True means that the line is still up, even if the socket is full and bytes remain: when 4 of 10
// queued bytes are taken, the other 6 stay at the front for the next call. False means that there
// is no connection, or that it has just ended.
bool NetworkLine::writeOut() {
  while (stage_ == Stage::connected && !outbox_.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; without it SIGPIPE would by
    // default end the program.
    ssize_t n = ::send(socket_.get(), outbox_.data(), outbox_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      outbox_.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    connectionGone(n < 0 ? errno : 0);
    return false;
  }
  return stage_ == Stage::connected;
}

bool NetworkLine::pull() {
  if (stage_ != Stage::connected) return false;
  unsigned char buffer[serialRingSize];
  unsigned char data[serialRingSize];
  while (receive().room() > 0) {
    // Reads no more than the receive side can take, so no byte has to be dropped. The two buffers
    // rely on room() not exceeding serialRingSize.
    const int wanted = receive().room();
    ssize_t n = ::recv(socket_.get(), buffer, static_cast<size_t>(wanted), MSG_DONTWAIT);
    if (n > 0) {
      if (address_.protocol == NetworkProtocol::rfc2217) {
        std::size_t taken = telnetReceive(telnet_, buffer, static_cast<std::size_t>(n), data);
        receive().take(data, static_cast<long>(taken));
        if (taken > 0) dataSeen_ = true;
        queueControl();
        if (telnet_.broken) {
          endConnection(serialerror::ioError, protocolBroken);
          return false;
        }
      } else {
        receive().take(buffer, n);
        dataSeen_ = true;
      }
      // A short read means that the socket is empty for now. After a full read the loop goes on
      // while there is room: if 100 bytes were read and 12 of them were telnet commands, 88 were
      // taken and 12 places are still free.
      if (n < wanted) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    connectionGone(n < 0 ? errno : 0);  // the server closed, or the connection broke
    return false;
  }
  sendPending();
  return writeOut();
}

void NetworkLine::close() {
  // The carrier is sampled and saved before the hang-up, because lineDown() sets lostCarrier_ to
  // 1. Restoring it afterwards lets a caller still learn whether the far end had dropped the call
  // before we closed.
  if (stage_ == Stage::connected) checkCarrierLost();
  int carrier = lostCarrier_;
  hangUpConnection();
  lostCarrier_ = carrier;
  pending_.clear();
  outbox_.clear();
  candidates_.clear();
}

void NetworkLine::purgeReceived() {
  advance();
  if (address_.protocol == NetworkProtocol::rfc2217 && stage_ == Stage::connected) {
    telnetPurgeReceived(telnet_);
    queueControl();
    writeOut();
  }
}

bool NetworkLine::writeFlowByte(unsigned char byte) {
  // Goes out even while the far end holds us, as a UART's flow bytes do.
  if (stage_ != Stage::connected) return false;
  // The byte skips the wait for readiness but still queues behind whatever is already in outbox_.
  queueData(&byte, 1);
  return writeOut();
}

// True means that the byte was kept and needs no further sending by the caller. When connected,
// ready() first moves the line on a step, so the byte is kept only if that step did not make it
// ready.
bool NetworkLine::keepUntilReady(unsigned char byte) {
  if (stage_ == Stage::guarding || stage_ == Stage::resolving || stage_ == Stage::connecting ||
      (stage_ == Stage::connected && !ready())) {
    pending_ += static_cast<char>(byte);
    return true;
  }
  return false;
}

bool NetworkLine::tryWrite(unsigned char byte) {
  // The socket takes the bytes as fast as they come; only what it could
  // not take yet holds the next one back.
  if (!outbox_.empty()) {
    writeOut();
    // The byte was not taken, even if the write just emptied outbox_; the caller has to offer it
    // again.
    return false;
  }
  queueData(&byte, 1);
  writeOut();
  return true;
}

// After our own hang-up, sending into the closed line is no error; otherwise the stored failure is
// returned, or connectionClosed when there is none.
int NetworkLine::goneSendResult() const {
  if (hungUp_) return serialerror::none;
  return lastError_ != serialerror::none ? lastError_ : serialerror::connectionClosed;
}

void NetworkLine::waitForSocket(short events, int milliseconds) {
  if (socket_.isOpen()) waitForLineOrKeys(socket_.get(), events, nullptr, milliseconds);
}

bool NetworkLine::checkCarrierLost() {
  if (stage_ != Stage::connected) {
    lostCarrier_ = 1;
    return true;
  }
  // A server that closed is seen only by reading to the end.
  pollfd socket{socket_.get(), POLLIN | POLLRDHUP, 0};
  if (::poll(&socket, 1, 0) > 0) {
    if (socket.revents & (POLLHUP | POLLERR)) {
      int error = 0;
      socklen_t length = sizeof error;
      if (::getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      connectionGone(error);
      return true;
    }
    // The server may have sent data before it closed, so the rest is read before the line is given
    // up. With no room the end is left for a later call, once the received bytes have been taken
    // out.
    if ((socket.revents & POLLRDHUP) && receive().room() > 0 && !pullThroughPort()) return true;
  }
  int carrier = address_.protocol == NetworkProtocol::rfc2217 ? telnetCarrier(telnet_) : -1;
  // Only a carrier reported as 0 counts as lost. Raw TCP uses -1 here, so its carrier lasts as
  // long as the connection.
  lostCarrier_ = carrier == 0 ? 1 : 0;
  return lostCarrier_ == 1;
}

void NetworkLine::setDtr(bool raised) {
  if (address_.protocol == NetworkProtocol::rfc2217) {
    telnetSetDtr(telnet_, raised);
    if (stage_ == Stage::connected) {
      queueControl();
      writeOut();
    }
    return;
  }
  // Raw TCP has no lines: the far side sees the line go as the connection closing.
  if (!raised && stage_ != Stage::gone) hangUpConnection();
}

}  // namespace burolink
