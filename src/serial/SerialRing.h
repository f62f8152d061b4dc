#pragma once
#include <cstddef>
#include <cstring>

#include "system/Ascii.h"

namespace burolink {

// The driver's receive buffer: circular, emptied in arrival order.

constexpr int serialRingSize = 2048;

// The in-band handshake every driver does itself: the far end is stopped
// above one count of waiting bytes and let go below the other.
constexpr unsigned char xonByte = ascii::dc1;
constexpr unsigned char xoffByte = ascii::dc3;
constexpr int xoffAbove = 1536;
constexpr int xonBelow = 512;

struct SerialRing {
  unsigned char bytes[serialRingSize] = {};
  int head = 0;   // index of the oldest byte
  int count = 0;  // bytes waiting
};

inline int ringRoom(const SerialRing& ring) { return serialRingSize - ring.count; }

// The oldest byte; 0 when the ring is empty.
inline int ringPop(SerialRing& ring) {
  if (ring.count == 0) return 0;
  int byte = ring.bytes[ring.head];
  if (++ring.head == serialRingSize) ring.head = 0;
  --ring.count;
  return byte;
}

// Moves up to `most` of the oldest bytes out, in order; how many it moved.
inline int ringTake(SerialRing& ring, unsigned char* into, int most) {
  int taken = ring.count < most ? ring.count : most;
  int first = serialRingSize - ring.head;
  if (first > taken) first = taken;
  std::memcpy(into, ring.bytes + ring.head, static_cast<std::size_t>(first));
  std::memcpy(into + first, ring.bytes, static_cast<std::size_t>(taken - first));
  ring.head = (ring.head + taken) % serialRingSize;
  ring.count -= taken;
  return taken;
}

// Appends bytes that fit (at most ringRoom of them).
inline void ringAppend(SerialRing& ring, const unsigned char* bytes, int count) {
  int tail = (ring.head + ring.count) % serialRingSize;
  int first = serialRingSize - tail;
  if (first > count) first = count;
  std::memcpy(ring.bytes + tail, bytes, static_cast<std::size_t>(first));
  std::memcpy(ring.bytes, bytes + first, static_cast<std::size_t>(count - first));
  ring.count += count;
}

// Puts bytes that fit back in front of the oldest.
inline void ringPutBack(SerialRing& ring, const unsigned char* bytes, int count) {
  ring.head = (ring.head + serialRingSize - count) % serialRingSize;
  int first = serialRingSize - ring.head;
  if (first > count) first = count;
  std::memcpy(ring.bytes + ring.head, bytes, static_cast<std::size_t>(first));
  std::memcpy(ring.bytes, bytes + first, static_cast<std::size_t>(count - first));
  ring.count += count;
}

inline void ringClear(SerialRing& ring) {
  ring.head = 0;
  ring.count = 0;
}

}  // namespace burolink
