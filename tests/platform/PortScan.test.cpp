// The serial ports found on a folder of fake links laid out as udev and the
// kernel lay out /dev and /sys, and the listing --list-ports prints of them.
#include "serial/PortScan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/ListPorts.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

// Makes each leading part of the path in turn, so missing parents come into being too. For
// "/tmp/x" the search starts past the leading slash, giving "/tmp", then finds no more slashes and
// takes the whole path. The result of mkdir is ignored because most parts already exist; a real
// failure shows up only in a later step.
void makeFolder(const std::string& path) {
  std::string sofar;
  for (std::size_t at = 0; at != std::string::npos;) {
    at = path.find('/', at + 1);
    sofar = path.substr(0, at);
    ::mkdir(sofar.c_str(), 0755);
  }
}

// The target is stored as plain text and need not exist. A failed assertion leaves only this
// function, so the caller carries on with the rest of the setup.
void link(const std::string& target, const std::string& path) { ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path; }

// The number is right-aligned in ten columns with a newline after it: 999999 becomes four spaces,
// six digits and the line end. That is 11 characters and the terminator, which fit the 16 bytes.
std::string lockText(long pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", pid);
  return text;
}

// /dev, /sys/class/tty, the lock folder and /proc of a machine with two USB
// adapters, three UARTs (the first the console), a placeholder port without
// a UART, a virtual console and a USB tty that has no device node.
struct FakeMachine {
  TempDir root;
  PortScanFolders folders;

  FakeMachine() {
    folders.devices = root.file("dev");
    folders.byId = root.file("dev/serial/by-id");
    folders.ttyClass = root.file("sys/class/tty");
    folders.processes = root.file("proc");
    folders.lockDirs = {root.file("run/lock"), root.file("var/lock")};
    folders.consoleList = root.file("console-active");
    // Parents come along with these, so dev itself exists once by-id is made. This has to run
    // before the links below, since symlink does not create folders.
    for (const std::string& folder : {folders.byId, folders.ttyClass, folders.processes, folders.lockDirs[0],
                                      folders.lockDirs[1], root.file("sys/drivers/ftdi_sio"),
                                      root.file("sys/drivers/cdc_acm"), root.file("sys/drivers/serial")})
      makeFolder(folder);
    for (const char* node : {"ttyUSB0", "ttyACM0", "ttyS0", "ttyS1", "ttyS2", "ttyS10", "tty0"})
      root.write(std::string("dev/") + node, "");
    // A relative target is resolved from the folder of the link: two steps up from
    // dev/serial/by-id is dev, which leads to dev/ttyUSB0.
    link("../../ttyUSB0", folders.byId + "/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    link("../../ttyACM0", folders.byId + "/usb-USRobotics_USR5637_56K_Faxmodem-if00");
    tty("ttyUSB0", "ftdi_sio", "");
    tty("ttyACM0", "cdc_acm", "");
    tty("ttyUSB1", "ftdi_sio", "");  // in /sys but without a node in /dev
    tty("ttyS0", "serial", "4");
    tty("ttyS1", "serial", "0");  // no UART behind it
    tty("ttyS2", "serial", "4");
    tty("ttyS10", "serial", "4");
    makeFolder(folders.ttyClass + "/tty0");  // a virtual console: no device
    root.write("console-active", "tty0 ttyS0\n");
  }

  // Builds the chain the scan can follow: the class entry's device link leads to the device
  // folder, whose driver link leads to a folder named after the driver. That last path component
  // is the only place the driver's name appears. An empty type writes no type file, as for the USB
  // ports here.
  void tty(const std::string& name, const std::string& driver, const std::string& type) {
    std::string entry = folders.ttyClass + "/" + name;
    std::string device = root.file("sys/devices/" + name);
    makeFolder(entry);
    makeFolder(device);
    link(device, entry + "/device");
    link(root.file("sys/drivers/" + driver), device + "/driver");
    if (!type.empty()) root.write("sys/class/tty/" + name + "/type", type + "\n");
  }

  // The name is written with a line end, while the test expects the holder's name without it.
  void process(long pid, const std::string& name) {
    makeFolder(folders.processes + "/" + std::to_string(pid));
    root.write("proc/" + std::to_string(pid) + "/comm", name + "\n");
  }
};

}  // namespace

TEST(PortScan, ByIdLinksComeFirstThenTheOtherRealPortsWithWhoHoldsThem) {
  FakeMachine machine;
  // The test's own process is sure to be running during the scan, so its number can stand for a
  // live lock holder.
  long me = static_cast<long>(::getpid());
  machine.process(me, "minicom");
  machine.root.write("run/lock/LCK..ttyUSB0", lockText(me));
  machine.root.write("var/lock/LCK..ttyS2", lockText(999999));  // a process that has ended
  machine.root.write("run/lock/LCK..ttyACM0", "garbage");

  std::vector<FoundPort> ports = findSerialPorts(machine.folders);
  // The target is filled only for ports found through a by-id link. A holder of 0 means no lock
  // file, and -1 a lock file without a readable process number. ttyS2 stands before ttyS10, which
  // plain text order would reverse.
  struct Expected {
    std::string path, target, driver;
    bool console;
    long holder;
    bool alive;
    std::string holderName;
  } expected[] = {
      {machine.folders.byId + "/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", machine.folders.devices + "/ttyUSB0",
       "ftdi_sio", false, me, true, "minicom"},
      {machine.folders.byId + "/usb-USRobotics_USR5637_56K_Faxmodem-if00", machine.folders.devices + "/ttyACM0",
       "cdc_acm", false, -1, false, ""},
      {machine.folders.devices + "/ttyS0", "", "serial", true, 0, false, ""},
      {machine.folders.devices + "/ttyS2", "", "serial", false, 999999, false, ""},
      {machine.folders.devices + "/ttyS10", "", "serial", false, 0, false, ""},
  };
  // Has to stop the test on a mismatch, because the loop indexes the expected array by the number
  // of ports found.
  ASSERT_EQ(ports.size(), std::size(expected)) << portListing(ports);
  for (std::size_t i = 0; i < ports.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(ports[i].path, expected[i].path);
    EXPECT_EQ(ports[i].target, expected[i].target);
    EXPECT_EQ(ports[i].driver, expected[i].driver);
    EXPECT_EQ(ports[i].console, expected[i].console);
    EXPECT_EQ(ports[i].lockHolder, expected[i].holder);
    EXPECT_EQ(ports[i].holderAlive, expected[i].alive);
    EXPECT_EQ(ports[i].holderName, expected[i].holderName);
  }

  std::string listing = portListing(ports);
  const std::string lines[] = {
      machine.folders.byId + "/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0 -> " + machine.folders.devices +
          "/ttyUSB0 (ftdi_sio): in use by process " + std::to_string(me) + " (minicom)\n",
      machine.folders.byId + "/usb-USRobotics_USR5637_56K_Faxmodem-if00 -> " + machine.folders.devices +
          "/ttyACM0 (cdc_acm): a lock file that names no process\n",
      machine.folders.devices + "/ttyS0 (serial): the system console, which the program never opens\n",
      machine.folders.devices + "/ttyS2 (serial): a stale lock of process 999999, which has ended\n",
      machine.folders.devices + "/ttyS10 (serial)\n",
  };
  // Comparing the joined text also catches extra lines and a wrong order.
  std::string all;
  for (const std::string& line : lines) all += line;
  EXPECT_EQ(listing, all);
  // The scan read the lock files and changed none of them.
  EXPECT_EQ(machine.root.read("var/lock/LCK..ttyS2"), lockText(999999));
}

// None of the paths named here is created by the test, so the scan has to take missing folders and
// a missing console list as nothing found.
TEST(PortScan, AMachineWithoutSerialPortsSaysSo) {
  TempDir empty;
  PortScanFolders folders;
  folders.devices = empty.file("dev");
  folders.byId = empty.file("dev/serial/by-id");
  folders.ttyClass = empty.file("sys/class/tty");
  folders.processes = empty.file("proc");
  folders.lockDirs = {empty.file("lock")};
  folders.consoleList = empty.file("console");
  std::vector<FoundPort> ports = findSerialPorts(folders);
  EXPECT_TRUE(ports.empty());
  EXPECT_EQ(portListing(ports), "No serial ports found.\n");
}

}  // namespace burolink
