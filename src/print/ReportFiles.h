#pragma once
// The files a bureau call leaves in the data folder, read again by reprint
// and the PostScript job.

namespace burolink {

constexpr const char* reportFileName = "Credit.rpt";   // the last report
constexpr const char* inquiryFileName = "Credit.inf";  // debug mode: the inquiry sent

}  // namespace burolink
