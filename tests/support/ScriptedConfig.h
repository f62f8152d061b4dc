#pragma once
// The configuration the scripted bureau conversations answer: every bureau
// with the code "CODE", the init string "ATX4" at 2400 bit/s, short numbers,
// and TRW's preamble, host name and UIC.
#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "ui/TextField.h"

namespace burolink {

inline void fillScriptedConfig(ConfigRecord& config) {
  setDefaultConfig(config);
  for (BureauBlock* block : {&config.equifax, &config.trw, &config.transUnion}) {
    assignText(block->password, "CODE");
    assignText(block->modemInitString, "ATX4");
    block->modemSpeed = 2400;
  }
  assignText(config.equifax.phoneNumber, "5550101");
  assignText(config.trw.phoneNumber, "5550103");
  assignText(config.transUnion.phoneNumber, "5550102");
  assignText(config.preamble, "TCA1");
  assignText(config.hostName, "HOST01");
  assignText(config.uicCode, "123456789");
}

}  // namespace burolink
