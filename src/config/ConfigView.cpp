#include "config/ConfigView.h"

#include "text/TextField.h"
#include "text/TextHelpers.h"

namespace burolink {

namespace {

BureauSettings settingsOf(const BureauBlock& block) {
  BureauSettings settings;
  settings.phoneNumber = cutAtNul(storedText(block.phoneNumber));
  settings.password = trimField(storedText(block.password));
  settings.modemSpeed = block.modemSpeed;
  settings.initString = trimField(storedText(block.modemInitString));
  return settings;
}

}  // namespace

ConfigView viewOf(const ConfigRecord& record) {
  ConfigView view;
  view.equifax = settingsOf(record.equifax);
  view.transUnion = settingsOf(record.transUnion);
  view.trw = settingsOf(record.trw);
  view.comPort = record.comPort;
  view.irq = record.irq;
  view.dialPrefix = cutAtNul(storedText(record.dialString));
  view.preamble = trimField(storedText(record.preamble));
  view.hostName = trimField(storedText(record.hostName));
  view.uicCode = trimField(storedText(record.uicCode));
  view.resetString = trimField(storedText(record.modemResetString));
  view.postScriptPrinter = flagSet(record.postScriptPrinter);
  view.fieldEndBeep = flagSet(record.fieldEndBeep);
  return view;
}

}  // namespace burolink
