/*
 * Prints the command-line summary, which is a single printf format made of adjacent string
 * literals that the compiler joins. The options, defaults and setting names are plain text here,
 * tied to no code that reads them, so a change to one of those must be made in this text too.
 */
#include "shell/HelpText.h"

#include <cstdio>

#include "Version.h"

namespace burolink {

namespace {

// The program and its version go in place of the %s.
const char* const helpText =
    "Usage: burolink [--dir DIR] [/FILE]\n"
    "       burolink [--dir DIR] --journal [N] [--wide] | --list-ports\n"
    "       burolink [--dir DIR] --reprint | --postscript [FILE] | --settings\n"
    "       burolink [--dir DIR] pull --bureau B --type T --applicant FILE (see PULL)\n"
    "\n"
    "%s dials a credit bureau through a Hayes modem and prints the report.\n"
    "It needs a terminal of at least 80 x 25; its files are in the data folder.\n"
    "\n"
    "  /FILE                capture every report to Credit.rpt, print nothing\n"
    "  --dir DIR            the data folder: BUROLINK.cfg, Credit.rpt, BUROLINK.log\n"
    "  --journal [N]        the last N calls of BUROLINK.log (20); --wide: uncut\n"
    "  --reprint            print your last report again as the configuration says\n"
    "  --postscript [FILE]  write the PostScript job for FILE (default your report)\n"
    "  --settings           show the settings in force and where each came from\n"
    "  --list-ports         list the serial ports present and who holds them\n"
    "  -h, --help           show this text; -V, --version: the version\n"
    "\n"
    "Settings, from the environment, ~/.config/burolink/burolink.conf or\n"
    "/etc/burolink.conf: BUROLINK_COM1 ... BUROLINK_COM4 (a serial device,\n"
    "rfc2217://HOST:PORT, tcp://HOST:PORT or none), BUROLINK_LPT1 (a printer, or\n"
    "|command), BUROLINK_DIR (the data folder unless --dir; default: here),\n"
    "BUROLINK_ORGANISATION (the report header's office), ESCDELAY, NO_COLOR.\n"
    "\n"
    "The keys of every screen, the files and the error numbers: man burolink\n";

}  // namespace

// The text is the format itself, so its one %s must stay matched by the one argument. A percent
// sign meant for the reader has to be doubled: 50% would be written 50%% in the text above.
void printHelp() { std::printf(helpText, programAndVersion); }

}  // namespace burolink
