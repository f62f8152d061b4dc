#include "platform/LinuxPrinter.h"

#include <utility>

// Placeholder until the printer layer is written: the printer never answers.
LinuxPrinter::LinuxPrinter(std::string target) : target_(std::move(target)) {}
LinuxPrinter::~LinuxPrinter() = default;
int LinuxPrinter::check() { return printererror::timeout; }
int LinuxPrinter::openJob() { return printererror::timeout; }
int LinuxPrinter::write(const char*, std::size_t) { return printererror::timeout; }
int LinuxPrinter::closeJob() { return 0; }
