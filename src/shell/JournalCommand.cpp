/*
 * Prints the end of the call journal as a table, by feeding the file backwards from its end into a
 * JournalTail and laying out what that has gathered.
 */
#include "shell/JournalCommand.h"

#include <cerrno>
#include <cstdio>

#include "journal/CallJournal.h"
#include "system/Files.h"

namespace burolink {

int showJournal(const std::string& folder, int count, bool wide) {
  std::string path = files::pathIn(folder, journalFileName);
  files::InputFile input;
  int error = input.open(folder, journalFileName);
  if (error == ENOENT) {
    std::printf("No calls recorded in %s\n", path.c_str());
    return 0;
  }
  if (error != 0) {
    std::fprintf(stderr, "burolink: %s: %s\n", path.c_str(), files::errorText(error).c_str());
    return 1;
  }
  // The cast would turn a negative count into a huge one, so callers must pass zero or more.
  JournalTail tail(static_cast<std::size_t>(count));
  if (!input.readEachFromEnd([&](const char* data, std::size_t length) { return tail.feedBefore(data, length); })) {
    std::fprintf(stderr, "burolink: %s: cannot be read to its end\n", path.c_str());
    return 1;
  }
  std::fputs(journalTable(tail.finish(), wide ? JournalLayout::wide : JournalLayout::fitted).c_str(), stdout);
  return 0;
}

}  // namespace burolink
