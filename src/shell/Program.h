#pragma once
// The program's entry and exit, start-up and the main menu.
#include <string>
#include <vector>

#include "shell/RunRecords.h"

namespace burolink {

struct App;

// Runs the whole program on the given platform; the command-line tail is the
// program's arguments joined by blanks. Returns the exit status.
int runProgram(App& app, const std::string& commandTail);

// False when first-run set-up ended the program.
bool startUp(App& app, RunRecords& records, const std::string& commandTail);
int splitCommandLine(const std::string& tail, std::vector<std::string>& words);
bool detectMonochrome(App& app);
void runMainMenu(App& app, RunRecords& records);

}  // namespace burolink
