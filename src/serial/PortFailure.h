#pragma once
// The words in which a serial port's failure is told to the operator: the
// port and its device, the system's reason, and the fix where there is one.
#include <sys/types.h>

#include <string>

namespace burolink {

// "COM2 = /dev/ttyACM0: " and the reason.
std::string portFailureText(int port, const std::string& device, const std::string& reason);
// Why a watched line showed nothing although bytes came: the carrier read
// low. The reason for portFailureText.
extern const char* const carrierLowReason;
// "COM2 is set to none (BUROLINK_COM2)".
std::string portAbsentText(int port);
// " (add the user to group dialout)" when the device's group may read and
// write it and this process is not in that group; empty otherwise.
std::string groupFix(const std::string& devicePath);
// "in use by process 1234 (picocom)", or "in use: held by another program" when
// no process is named (0).
std::string inUseText(long pid);
// The process holding a flock on the file with this device and inode, as
// /proc/locks lists it; 0 when none is found.
long flockHolder(dev_t device, ino_t inode);

}  // namespace burolink
