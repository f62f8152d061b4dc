#pragma once
// The files a bureau call leaves in the data folder, read again by reprint
// and the PostScript job.
#include <string>

namespace burolink {

constexpr const char* reportFileName = "Credit.rpt";   // the folder's last report
constexpr const char* inquiryFileName = "Credit.inf";  // debug mode: the inquiry sent

// Each login's own last report beside the folder's, so that in an office
// one operator's reprint is never a colleague's report: "Credit-LOGIN.rpt",
// the login as files::fileLogin gives it.
inline std::string loginReportFileName(const std::string& login) {
  return "Credit-" + login + ".rpt";
}

}  // namespace burolink
