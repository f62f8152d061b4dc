/*
 * Leads the operator from the initials through the applicant form, the report type and the bureau
 * to the calls, and then back to the form. requestReport runs that loop on one applicant record,
 * so the values typed stay for the next round. The choosers return an empty optional for ESC,
 * which ends the request at the report type but only goes back to the form at the bureau. Checks
 * that can refuse a request come before any call is made.
 */
#include "shell/ReportRequest.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "config/ConfigFile.h"
#include "config/ConfigView.h"
#include "customer/CustomerFields.h"
#include "customer/CustomerForm.h"
#include "customer/CustomerTexts.h"
#include "system/Files.h"
#include "shell/PrinterCheck.h"
#include "request/BureauRun.h"
#include "ui/App.h"
#include "ui/Desktop.h"
#include "ui/FieldEditor.h"
#include "ui/Menus.h"
#include "ui/Primitives.h"
#include "text/TextField.h"
#include "text/TextHelpers.h"

namespace burolink {

namespace {

void runChosenCalls(App& app, const ConfigView& config, const CustomerRecord& customer,
                    BureauChoice choice, ReportType reportType) {
  // A call's failure box reaches beyond the form; the screen is the
  // driver's to give back whole before the next call or the form.
  auto giveBackTheForm = [&](Bureau, const CallTrace&) {
    // Without a failure box the form is still whole, so it is redrawn only when one was shown.
    if (app.vars.failureBoxShown) {
      drawStatusScreen(app, 1);
      drawCustomerForm(app);
      showCustomerValues(app, customer);
    }
    return true;
  };
  CallContext call = screenCallContext(app);
  runBureauCalls(call, app.calls, config, customer, choice, reportType, giveBackTheForm);
}

// White on red, unlike the grey dialogs: nothing was sent, the form needs
// mending first.
void showSsnMissing(App& app) {
  setColour(app, 15, 4);
  drawBox(app, 9, 16, 14, 64);
  setColour(app, 14, 4);
  printAt(app, 10, 28, "NO SOCIAL SECURITY NUMBER");
  setColour(app, 15, 4);
  printAt(app, 11, 18, "A Social Security # Search Needs All 9 Digits");
  printAt(app, 13, 28, "Press Any Key To Continue");
  setColour(app, 0, 7);
  waitKey(app);
}

// `reason` is null when the error has no wording of its own; showFolderCannotKeep then builds one
// from the system's error text.
struct FolderTrouble {
  const char* reason;
  const char* fix;
};

FolderTrouble folderTrouble(int error) {
  switch (error) {
    case EROFS:
      return {"The Folder Is On A Read-Only Disk", "Have It Mounted For Writing, Or Use Another Folder"};
    // A full disk and a used-up quota get the same advice.
    case ENOSPC:
    case EDQUOT:
      return {"There Is No Space Left For A Report", "Free Some Space On Its Disk, Then Try Again"};
    case EACCES:
    case EPERM:
      return {"You Have No Permission To Write In It", "Ask For Write Access To It (Its Group)"};
    default:
      return {nullptr, "Mend The Folder, Or Use Another One"};
  }
}

void printCentredAt(App& app, int row, const std::string& text) {
  // Halves the length, rounded up, to the left of column 41: the 20 characters of "No Bureau Was
  // Called" start at 41 - 10 = 31 and end at 50.
  printAt(app, row, 41 - static_cast<int>(text.size() + 1) / 2, text);
}

// White on red, as for a form that needs mending: nothing was dialled, so
// nothing is paid for a report that could not be kept.
void showFolderCannotKeep(App& app, int error) {
  FolderTrouble trouble = folderTrouble(error);
  std::string reason = trouble.reason ? trouble.reason : "The Folder Refuses A New File: " + files::errorText(error);
  setColour(app, 15, 4);
  drawBox(app, 8, 10, 16, 70);
  setColour(app, 14, 4);
  printCentredAt(app, 9, "CANNOT KEEP A REPORT IN THE DATA FOLDER");
  setColour(app, 15, 4);
  // 56 characters start at column 13 and end at 68, which stays between the box's sides at 10 and
  // 70.
  printCentredAt(app, 10, tailFitted(app.io.directory.empty() ? "." : app.io.directory, 56));
  printCentredAt(app, 11, tailFitted(reason, 56));
  printCentredAt(app, 12, trouble.fix);
  printCentredAt(app, 13, "No Bureau Was Called");
  printCentredAt(app, 15, "Press Any Key To Continue");
  setColour(app, 0, 7);
  waitKey(app);
}

// Before a paid call that keeps its report in a file: can the folder take
// one? False, with the reason shown, when it cannot.
bool folderCanKeepTheReport(App& app, const ConfigView& config, BureauChoice choice) {
  // The folder is tried only when a report would be written to it and the choice calls a bureau;
  // otherwise its state does not matter.
  if (!capturesToFile(callOptionsOf(app.vars), config) || !callsABureau(config, choice)) return true;
  int error = folderRefusesReport(app.io.directory);
  if (error == 0) return true;
  showFolderCannotKeep(app, error);
  return false;
}

}  // namespace

void requestReport(App& app, CustomerRecord& customer) {
  drawStatusScreen(app, 1);
  // Loaded again for each request, so changed settings count from the next one.
  ConfigRecord record{};
  loadConfig(app, record);
  const ConfigView config = viewOf(record);
  app.vars.beepAtFieldEnd = config.fieldEndBeep;
  // Set afresh for each request, so that a printer changed from PostScript
  // to a direct one prints again.
  app.vars.captureToFile = app.vars.captureByFileWord || config.postScriptPrinter;
  checkPrinter(app);

  if (askInitials(app, customer)) {
    while (!app.vars.programEnded) {
      int exitKey = 0;
      if (runCustomerForm(app, customer, exitKey) == FormEnd::aborted) {
        showUserAborted(app);
        break;
      }
      // F5 empties the whole record and starts the round again with the form.
      if (exitKey == scancode::f5) {
        clearCustomer(customer);
        continue;
      }
      std::optional<ReportType> reportType = chooseReportType(app);
      if (!reportType) {
        showUserAborted(app);
        break;
      }
      // Tested before the bureau is asked for, so the operator goes straight back to the form with
      // the other values kept.
      if (*reportType == ReportType::ssnSearch && !canSearchSsn(customer)) {
        showSsnMissing(app);
        continue;
      }
      // ESC in the bureau box goes back to the form.
      std::optional<BureauChoice> choice = chooseBureau(app, config);
      // `choice` must be tested first, as the folder check reads its value.
      if (!choice || !folderCanKeepTheReport(app, config, *choice)) continue;
      runChosenCalls(app, config, customer, *choice, *reportType);
    }
  }
  // Every way out of the loop, and a refusal to give initials, comes through here, so the port
  // does not stay open after the request.
  app.io.serial.closePort();
}

bool askInitials(App& app, CustomerRecord& customer) {
  drawStatusScreen(app, 1);
  setColour(app, 0, 7);
  drawBox(app, 10, 25, 12, 50);
  printAt(app, 11, 28, "Your Initials?");
  while (!app.vars.programEnded) {
    // Read from the record on each round, so a key other than Enter or ESC drops what was typed
    // and starts the field over. Only Enter stores it.
    std::string initials = storedText(customer.initials);
    moveCursor(app, 11, 43);
    int key = editFieldFiltered(app, initials, initialsField().picture);
    if (key == keycode::escape) return false;
    if (key == keycode::enter) {
      assignText(customer.initials, initials);
      return true;
    }
  }
  return false;
}

std::optional<ReportType> chooseReportType(App& app) {
  setColour(app, 0, 7);
  drawBox(app, 9, 30, 17, 73);
  // One corner piece, 42 dashes and another piece make 44 characters, the box's width from column
  // 30 to 73.
  printAt(app, 11, 30, "\xC3" + repeatChar(42, 196) + "\xB4");
  setColour(app, 4, 7);
  printAt(app, 10, 45, "TYPE OF REPORT");
  setColour(app, 0, 7);
  printAt(app, 12, 32, "F1  = STANDARD CREDIT REPORT   (ALL)    ");
  printAt(app, 13, 32, "F2  = EXTENDED CREDIT REPORT   (TRW,EQF)");
  printAt(app, 14, 32, "F3  = EMPLOYMENT CREDIT REPORT (TRW,EQF)");
  printAt(app, 15, 32, "F4  = SOCIAL SECURITY # SEARCH (ALL)    ");
  setColour(app, app.vars.brightColour, 7);
  printAt(app, 16, 32, "ESC = EXIT");
  setColour(app, 0, 7);

  const int accepted[] = {scancode::f1, scancode::f2, scancode::f3, scancode::f4};
  int key = waitForChoice(app, accepted, 4);
  if (key == 0) return std::nullopt;
  // Relies on the codes of F1 to F4 being consecutive and on the ReportType values following the
  // menu: F1 gives 1 and F4 gives 4. A new order in either needs a change here.
  return static_cast<ReportType>(key - scancode::f1 + 1);
}

std::optional<BureauChoice> chooseBureau(App& app, const ConfigView& config) {
  // This array and the two below share one index, so their order must stay the same.
  const BureauSettings* order[] = {&config.equifax, &config.transUnion, &config.trw};
  const char* lines[] = {"F1  = EQUIFAX", "F2  = TRANS UNION", "F3  = TRW"};
  const BureauChoice choices[] = {BureauChoice::equifax, BureauChoice::transUnion, BureauChoice::trw};
  int listed = 0;
  BureauChoice only = BureauChoice::allListed;
  for (int i = 0; i < 3; ++i) {
    if (order[i]->listed()) {
      ++listed;
      // Holds the last listed bureau, which is the only one just when `listed` ends at 1.
      only = choices[i];
    }
  }

  setColour(app, 0, 7);
  // The box grows with the list. With two bureaus they take rows 13 and 14, F10 row 15, ESC row 16
  // and the bottom border row 17.
  drawBox(app, 10, 32, listed + 15, 51);
  printAt(app, 12, 32, "\xC3" + repeatChar(18, 196) + "\xB4");
  setColour(app, 4, 7);
  printAt(app, 11, 39, "BUREAU");
  setColour(app, 0, 7);
  int row = 13;
  for (int i = 0; i < 3; ++i) {
    // The row moves on only for a listed bureau, so no gap is left, yet each keeps its own key:
    // TRW is F3 even on the first line.
    if (order[i]->listed()) printAt(app, row++, 34, lines[i]);
  }
  setColour(app, 4, 7);
  printAt(app, listed + 13, 34, "F10 = ALL LISTED");
  setColour(app, app.vars.brightColour, 7);
  printAt(app, listed + 14, 34, "ESC = EXIT");
  setColour(app, 0, 7);

  // With a single bureau there is nothing to choose, so no key is waited for.
  if (listed == 1) return only;
  const int accepted[] = {scancode::f1, scancode::f2, scancode::f3, scancode::f10};
  switch (waitForChoice(app, accepted, 4)) {
    case scancode::f1: return BureauChoice::equifax;
    case scancode::f2: return BureauChoice::transUnion;
    case scancode::f3: return BureauChoice::trw;
    case scancode::f10: return BureauChoice::allListed;
    default: return std::nullopt;
  }
}

// Writes zeros over the raw bytes, so the record must stay plain data; a member such as
// std::string would be broken by it.
void clearCustomer(CustomerRecord& customer) { std::memset(&customer, 0, sizeof customer); }

}  // namespace burolink
