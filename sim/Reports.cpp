// Report texts the simulated bureaus send: a readable sample per bureau and
// reports of any size for load tests.
#include <cstdio>
#include <cstring>
#include <string>

#include "Sim.h"

namespace burolink {

namespace {

// The three samples describe one applicant in three layouts. sampleReport copies them out whole,
// with CR LF after every line. None of them holds its bureau's end marker, which comes from
// endMarker alone, so keep that text out when editing a sample.
const char* equifaxSample =
    "EQUIFAX CREDIT INFORMATION SERVICES          CONSUMER CREDIT REPORT\r\n"
    "\r\n"
    "SAMPLE,JOHN,Q,JR                        SINCE 04/78  FAD 05/02/96\r\n"
    "123,MAIN,ST,ANYTOWN,CA,99999            RPTD 03/96\r\n"
    "FORMER ADDRESS 55,OAK,AVE,OLDTOWN,CA,99998   RPTD 11/91\r\n"
    "SSS 123-45-6789   BDS 01/23/45\r\n"
    "ES-ACME TOOL AND DIE, ANYTOWN CA        EMP 06/85  VERF 02/96\r\n"
    "\r\n"
    "*SUM-04/78-12/96  PR/OI-NO  COLL-NO  FB-NO  ACCTS-4  HC-$1500-$92000\r\n"
    "\r\n"
    "FIRM/ID CODE         RPTD  OPND  H/C     TRM  BAL     P/DUE  R/S  30/60/90\r\n"
    "FIRST ANYTOWN BANK   03/96 06/89 $92000  360  $71250  $0     I1   00/00/00\r\n"
    "  REAL ESTATE MORTGAGE\r\n"
    "CENTRAL CARD SVCS    02/96 09/84 $4500   REV  $1220   $0     R1   01/00/00\r\n"
    "  REVOLVING CHARGE ACCOUNT\r\n"
    "VALLEY AUTO CREDIT   01/96 05/93 $14800  48   $6310   $0     I1   00/00/00\r\n"
    "  AUTOMOBILE\r\n"
    "MAIN STREET STORES   12/95 04/78 $1500   REV  $0      $0     R1   00/00/00\r\n"
    "  CHARGE ACCOUNT, PAID AS AGREED\r\n"
    "\r\n"
    "INQS-CENTRAL CARD SVCS 11/95  VALLEY AUTO CREDIT 05/93\r\n"
    "\r\n";

// The spaced-out closing line is ordinary body text. The marker for this bureau is the single BEL
// byte from endMarker, which must not occur in here.
const char* transUnionSample =
    "TRANS UNION CREDIT REPORT\r\n"
    "<FOR>        <SUB NAME>          <MKT SUB>  <INFILE>  <DATE>    <TIME>\r\n"
    "(I) T 0612   ANYTOWN LOAN OFFICE  06 CA     4/78      05/03/96  10:14CT\r\n"
    "\r\n"
    "<SUBJECT>                          <SSN>        <BIRTH DATE>\r\n"
    "SAMPLE, JOHN Q JR                  123-45-6789  1/45\r\n"
    "<CURRENT ADDRESS>                                    <DATE RPTD>\r\n"
    "123 MAIN ST, #4B. ANYTOWN CA. 99999                  3/96\r\n"
    "<FORMER ADDRESS>\r\n"
    "55 OAK AVE. OLDTOWN CA. 99998                        11/91\r\n"
    "<CURRENT EMPLOYER AND ADDRESS>            <VERF> <RPTD> <HIRE>\r\n"
    "ACME TOOL AND DIE                         2/96   2/96   6/85\r\n"
    "\r\n"
    "S P E C I A L   M E S S A G E S\r\n"
    "***NO PUBLIC RECORDS OR COLLECTIONS ON FILE***\r\n"
    "\r\n"
    "T R A D E S\r\n"
    "SUBNAME      SUBCODE   OPENED  HIGHCRED TERMS     MAXDELQ  PAYPAT  1-12 MOP\r\n"
    "ACCOUNT#               VERFIED CREDLIM  PASTDUE   AMT-MOP  PAYPAT 13-24\r\n"
    "ECOA COLLATRL/LOANTYPE CLSD/PD BALANCE  REMARKS                 MO 30/60/90\r\n"
    "FIRST ANYTOWN B B 6130001  6/89   $92000   360M638            111111111111 I01\r\n"
    "4401229                3/96A            $0                111111111111\r\n"
    "I    REAL ESTATE MORT          $71250                     81   0/ 0/ 0\r\n"
    "CENTRAL CARD   B 9060112  9/84    $4500   MIN25              111111111111 R01\r\n"
    "5412880019             2/96A   $4500    $0                111111111111\r\n"
    "I    CREDIT CARD               $1220                      48   1/ 0/ 0\r\n"
    "\r\n"
    "I N Q U I R I E S\r\n"
    "DATE     SUBCODE         SUBNAME        TYPE    AMOUNT\r\n"
    "11/14/95 BCC5412(CHI)    CENTRAL CARD\r\n"
    "\r\n"
    "E N D   O F   T R A N S U N I O N   R E P O R T\r\n";

const char* trwSample =
    "TRW INFORMATION SYSTEMS AND SERVICES            PROFILE REPORT\r\n"
    "\r\n"
    "JOHN Q SAMPLE JR                         SS# 123-45-6789   YOB 1945\r\n"
    "123 MAIN ST                                                 RPTD 3-96\r\n"
    "ANYTOWN CA 99999\r\n"
    "55 OAK AVE, OLDTOWN CA 99998                                RPTD 11-91\r\n"
    "EMPLOYER: ACME TOOL AND DIE\r\n"
    "\r\n"
    "PROFILE SUMMARY\r\n"
    "PUBLIC RECORDS 0  INSTALL BAL $77,560  REAL ESTATE PMT $638  INQUIRIES 2\r\n"
    "PAST DUE AMT $0   SCH/EST PMT $1,025   REVOLVING AVAIL 73%\r\n"
    "\r\n"
    "ACCOUNT              OPENED  BALANCE DATE  AMOUNT    BALANCE   PAYMENT PATTERN\r\n"
    "FIRST ANYTOWN BANK   6-89    3-96          $92,000   $71,250   CCCCCCCCCCCC\r\n"
    "  MORTGAGE  INDIVIDUAL  30 YRS  CURR ACCT\r\n"
    "CENTRAL CARD SVCS    9-84    2-96          $4,500    $1,220    CCCCC1CCCCCC\r\n"
    "  REVOLVING  INDIVIDUAL  CURR ACCT, WAS 30 DAYS PAST DUE 8-95\r\n"
    "VALLEY AUTO CREDIT   5-93    1-96          $14,800   $6,310    CCCCCCCCCCCC\r\n"
    "  AUTO LOAN  INDIVIDUAL  48 MOS  CURR ACCT\r\n"
    "\r\n"
    "INQUIRIES: CENTRAL CARD SVCS 11-14-95, VALLEY AUTO CREDIT 5-10-93\r\n"
    "\r\n";

// 48 characters; the space at the end keeps repeats apart when numberedLine wraps around.
const char* fillerPattern = "ACCOUNT DETAIL ABCDEFHIJKLMPQSUVWXYZ 0123456789 ";

// Builds one line of exactly `width` characters plus CR LF, so the result is width + 2 bytes long.
// The number comes first, so a lost or repeated line shows up in what was received.
std::string numberedLine(long number, std::size_t width) {
  char head[32];
  std::snprintf(head, sizeof head, "LINE %07ld ", number);
  std::string line = head;
  // With a number of up to seven digits the head takes 13 characters. At width 78 that leaves 65
  // for the filler: one full pattern of 48 and the first 17 characters of the next.
  for (std::size_t i = 0; line.size() < width; ++i) line += fillerPattern[i % std::strlen(fillerPattern)];
  // Cuts the head itself when width is below 13; width 0 leaves nothing but the CR LF.
  line.resize(width);
  return line + "\r\n";
}

}  // namespace

std::string sampleReport(Bureau kind) {
  switch (kind) {
    case Bureau::equifax: return equifaxSample;
    case Bureau::transUnion: return transUnionSample;
    case Bureau::trw: return trwSample;
  }
  // Reached only with a value outside the three enumerators.
  return "";
}

// Numbers run from 1, and each line is 78 characters plus CR LF, so the size is lines * 80 bytes.
// Zero or a negative count gives an empty report.
std::string generatedReportLines(long lines) {
  std::string report;
  // The test matters: a negative count cast to size_t would ask for an enormous reserve.
  if (lines > 0) report.reserve(static_cast<std::size_t>(lines) * 80);
  for (long i = 1; i <= lines; ++i) report += numberedLine(i, 78);
  return report;
}

// Returns exactly `bytes` bytes: full 80-byte lines while they fit, then a shorter last line. For
// 100 that is one full line and a 20-byte line of 18 characters plus CR LF.
std::string generatedReportBytes(long bytes) {
  std::string report;
  if (bytes <= 0) return report;
  report.reserve(static_cast<std::size_t>(bytes));
  long number = 1;
  while (static_cast<long>(report.size()) + 80 <= bytes) report += numberedLine(number++, 78);
  // Between 0 and 79 here; at 0, as for 160 bytes, nothing is added.
  long rest = bytes - static_cast<long>(report.size());
  if (rest >= 2) {
    // The 2 taken off is the CR LF that numberedLine adds itself. A rest of 2 gives a bare CR LF.
    report += numberedLine(number, static_cast<std::size_t>(rest - 2));
  } else if (rest == 1) {
    // One byte cannot hold a CR LF, so a size such as 81 ends in a space, without a line end.
    report += " ";
  }
  return report;
}

// The bytes must match what the receiving program looks for; the space after the dashes in the TRW
// marker belongs to it.
std::string endMarker(Bureau kind) {
  switch (kind) {
    case Bureau::equifax: return "END OF REPORT";
    case Bureau::trw: return "END -- ";
    case Bureau::transUnion: return "\x07";
  }
  return "";
}

}  // namespace burolink
