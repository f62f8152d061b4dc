#pragma once

namespace burolink {

// The driver's receive buffer: circular, emptied in arrival order.

constexpr int serialRingSize = 2048;

// The in-band handshake every driver does itself: the far end is stopped
// above one count of waiting bytes and let go below the other.
constexpr unsigned char xonByte = 17;
constexpr unsigned char xoffByte = 19;
constexpr int xoffAbove = 1536;
constexpr int xonBelow = 512;

struct SerialRing {
  unsigned char bytes[serialRingSize] = {};
  int head = 0;   // index of the oldest byte
  int count = 0;  // bytes waiting
};

inline int ringRoom(const SerialRing& ring) { return serialRingSize - ring.count; }

// False when the ring is full; the byte is then not taken.
inline bool ringPush(SerialRing& ring, unsigned char byte) {
  if (ring.count == serialRingSize) return false;
  ring.bytes[(ring.head + ring.count) % serialRingSize] = byte;
  ++ring.count;
  return true;
}

// The oldest byte; 0 when the ring is empty.
inline int ringPop(SerialRing& ring) {
  if (ring.count == 0) return 0;
  int byte = ring.bytes[ring.head];
  ring.head = (ring.head + 1) % serialRingSize;
  --ring.count;
  return byte;
}

inline void ringClear(SerialRing& ring) {
  ring.head = 0;
  ring.count = 0;
}

}  // namespace burolink
