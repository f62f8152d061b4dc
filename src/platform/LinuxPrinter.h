#pragma once
// "Lpt1": the device, FIFO, file or |command named by BUROLINK_LPT1.
#include <string>

#include "platform/Platform.h"

class LinuxPrinter : public Printer {
 public:
  explicit LinuxPrinter(std::string target);
  ~LinuxPrinter() override;

  int check() override;
  int openJob() override;
  int write(const char* data, std::size_t length) override;
  int closeJob() override;
  bool jobOpen() const override { return open_; }

 private:
  std::string target_;
  bool open_ = false;
};
