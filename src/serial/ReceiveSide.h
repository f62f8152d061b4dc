#pragma once
// What every serial driver does alike on the way in: the ring, the in-band
// XON/XOFF both ways, and how often a polling loop reaches down to the line
// and to its carrier. The driver keeps only what is its own (a device, a
// socket) and lends it through ReceiveHooks.
#include "platform/LineFormat.h"
#include "serial/SerialRing.h"

namespace burolink {

// The line below a receive side, as its driver reaches it.
class ReceiveHooks {
 public:
  // Moves what the line holds into the receive side (through take, then
  // holdFarEndIfFull); false once the line has gone.
  virtual bool pullInput() = 0;
  // One XON or XOFF out at once, even while the far end holds us; false
  // when it could not go.
  virtual bool sendFlowByte(unsigned char byte) = 0;
  // Asks the line now; true when the carrier is lost.
  virtual bool checkCarrierLost() = 0;
  // The carrier as last seen, without asking the line.
  virtual bool carrierKnownLost() const = 0;

 protected:
  ~ReceiveHooks() = default;
};

class ReceiveSide {
 public:
  explicit ReceiveSide(int carrierRecheckMs) : carrierRecheckMs_(carrierRecheckMs) {}

  // A port just opened: nothing waits, nobody holds anybody.
  void open(bool xonXoff, CarrierWatch watch);
  // The port closed: what waited goes, and nobody holds anybody.
  void close();
  // The line went under the port: no XON or XOFF is owed any more.
  void lineGone();

  int room() const { return ringRoom(ring_); }
  bool heldByFarEnd() const { return heldByFarEnd_; }  // an XOFF came and no XON yet
  bool holdingFarEnd() const { return xoffSent_; }  // our XOFF went and no XON yet
  // Received bytes: XON and XOFF act here, the rest waits in the ring while
  // there is room. How many had no room and are lost.
  long take(const unsigned char* bytes, long count);
  // The far end is stopped above one count of waiting bytes (when the
  // reader takes blocks, above what stays after its take)...
  void holdFarEndIfFull(ReceiveHooks& line);
  // ...and let go below the other.
  void releaseFarEndIfDrained(ReceiveHooks& line);

  int dataWaiting(ReceiveHooks& line);
  int readChar(ReceiveHooks& line);
  int readBlock(ReceiveHooks& line, unsigned char* into, int most);
  // The block left the ring room for itself, and nothing was read since.
  void putBack(const unsigned char* bytes, int count);
  // Also what the line holds counts as received; its XON and XOFF still act.
  void flush(ReceiveHooks& line);
  // The program is busy elsewhere for a while (a slow printer): what the
  // line holds moves into the ring, and the far end is stopped once it fills.
  void keepReceiving(ReceiveHooks& line);

  void setCarrierWatch(CarrierWatch watch) { carrierWatch_ = watch; }
  bool carrierWatched() const { return carrierWatch_ == CarrierWatch::watched; }
  // Received bytes were held back since the port opened because the
  // watched carrier read low.
  bool heldByLowCarrier() const { return heldByLowCarrier_; }
  // A polling loop asks for the carrier on every pass; the line is asked
  // only when this says so.
  bool carrierCheckDue();

 private:
  bool watchedCarrierLost(ReceiveHooks& line);
  long append(const unsigned char* bytes, long count);
  void holdFarEndNow(ReceiveHooks& line);

  const int carrierRecheckMs_;
  SerialRing ring_;
  bool xonXoff_ = false;
  bool heldByFarEnd_ = false;
  bool xoffSent_ = false;
  // The last pass took a block, and the next will take what waits then.
  bool drainsOnNextPass_ = false;
  CarrierWatch carrierWatch_ = CarrierWatch::ignored;
  long nextCarrierCheckMs_ = 0;
  int passesSinceRefill_ = 0;
  bool heldByLowCarrier_ = false;
};

}  // namespace burolink
