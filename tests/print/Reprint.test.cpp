// Which report a reprint reads: the caller's own, or the folder's when the
// caller wrote it, never a colleague's.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "system/Files.h"
#include "print/ReportFiles.h"
#include "print/Reprint.h"
#include "support/TestPlatform.h"

namespace burolink {

TEST(Reprint, ReadsTheCallersOwnReportOrTheFoldersWhenItIsTheCallers) {
  // The name is derived from the login running the test, so the expected value follows whoever
  // runs it.
  const std::string own = loginReportFileName(files::fileLogin());
  struct Case {
    const char* name;
    bool ownFile;
    bool folderFile;
    bool folderIsAColleagues;  // needs root, to give it away
    std::string chosen;
    const char* problem;
  } cases[] = {
      {"the login's own", true, true, false, own, ""},
      {"a folder from before: its report is the caller's", false, true, false, reportFileName, ""},
      {"nothing yet", false, false, false, "", "no report to print"},
      {"only a colleague's", false, true, true, "", "Credit.rpt is nobody's"},
  };
  // Each case gets a fresh folder, so files from one case cannot decide the next. With both files
  // present the login's own must win.
  for (const Case& c : cases) {
    // Only root can give a file away, so for other users this case is passed over without a skip
    // message.
    if (c.folderIsAColleagues && geteuid() != 0) continue;
    TempDir dir;
    if (c.ownFile) dir.write(own, "MINE");
    if (c.folderFile) dir.write(reportFileName, "THE FOLDER'S");
    if (c.folderIsAColleagues) {
      ASSERT_EQ(chown(dir.file(reportFileName).c_str(), 65534, 65534), 0);
    }
    std::string problem;
    EXPECT_EQ(reportToReprint(dir.path(), problem), c.chosen) << c.name;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    // A substring match cannot show that nothing was reported, so a chosen report also requires
    // that problem was left empty.
    if (!c.chosen.empty()) {
      EXPECT_EQ(problem, "") << c.name;
    }
  }
}

}  // namespace burolink
