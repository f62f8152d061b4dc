#pragma once
// burolink --help: the command line in short, the settings and where the
// rest is written down.
namespace burolink {

// The text on standard output, with the program's name and version.
void printHelp();

}  // namespace burolink
