/*
 * Feeds a decoder the bytes a terminal sends, with the time at which they arrive, and compares the
 * keys it hands out. Bytes go in through feed, keys come out through take, and advance moves the
 * time on when nothing arrives, which is what turns a lone ESC into a key. Time is just a number
 * passed in, so delays are tested to the millisecond without sleeping. Most tests are tables run
 * through the helpers below; those that need settings or look between the steps drive a decoder
 * directly.
 */
#include "terminal/KeyDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace burolink {

namespace {

// The times in one list must not go backwards, as they are passed to the decoder in this order.
struct Arrival {
  long long atMs;
  std::string bytes;
};

struct DecodeCase {
  const char* name;
  std::vector<Arrival> arrivals;
  std::vector<Key> expected;
  // Passed to advance unchanged, so it is a point on the same scale as atMs and has to lie after
  // the last arrival and any delay still running.
  long long settleAtMs = 1000;  // time allowed to pass after the last arrival
};

// A key has either a code or a scan code, with the other one 0: ch is for characters and control
// keys, ext for arrows, function keys and the like.
Key ch(int code) { return Key{code, 0}; }
Key ext(int scan) { return Key{0, scan}; }

std::vector<Key> decodeAll(KeyDecoder& decoder, const std::vector<Arrival>& arrivals, long long settleAtMs) {
  std::vector<Key> keys;
  Key key;
  for (const auto& arrival : arrivals) {
    // There is no advance between arrivals, so feed itself has to notice from the new time that a
    // delay ran out in the gap. ESC at 0 and "x" at 100 must give both keys.
    decoder.feed(arrival.bytes, arrival.atMs);
    while (decoder.take(key)) keys.push_back(key);
  }
  // Brings out what is still waiting, such as an ESC at the very end, or lets an unfinished
  // sequence run out.
  decoder.advance(settleAtMs);
  while (decoder.take(key)) keys.push_back(key);
  return keys;
}

// Keys are compared as text so that a failure prints both lists. The text holds code and scan but
// not the character, which therefore needs a test of its own.
std::string show(const std::vector<Key>& keys) {
  std::string text;
  for (const auto& key : keys) text += "(" + std::to_string(key.code) + "," + std::to_string(key.scan) + ")";
  return text;
}

void expectCases(const std::vector<DecodeCase>& cases) {
  for (const auto& c : cases) {
    // A new decoder for each case, so that bytes held back by one can't spill into the next.
    KeyDecoder decoder;
    auto keys = decodeAll(decoder, c.arrivals, c.settleAtMs);
    EXPECT_EQ(show(keys), show(c.expected)) << c.name;
  }
}

// One arrival of the whole sequence at time 0.
DecodeCase whole(const char* name, const std::string& bytes, Key key) { return {name, {{0, bytes}}, {key}}; }

// The cursor keys have two forms, ESC [ and ESC O, depending on the mode the terminal is in, and
// both must give the same key. F1 to F10 are scan codes 59 to 68 without a gap, while the numbers
// in the sequences skip: F5 is 15 and F6 is 17.
TEST(KeyDecoder, XtermSequences) {
  expectCases({
      whole("up, normal cursor mode", "\x1b[A", ext(scancode::up)),
      whole("down", "\x1b[B", ext(scancode::down)),
      whole("right", "\x1b[C", ext(scancode::right)),
      whole("left", "\x1b[D", ext(scancode::left)),
      whole("up, application mode", "\x1bOA", ext(scancode::up)),
      whole("down, application mode", "\x1bOB", ext(scancode::down)),
      whole("home", "\x1b[H", ext(scancode::home)),
      whole("end", "\x1b[F", ext(scancode::end)),
      whole("home, application mode", "\x1bOH", ext(scancode::home)),
      whole("end, application mode", "\x1bOF", ext(scancode::end)),
      whole("insert", "\x1b[2~", ext(scancode::insert)),
      whole("delete", "\x1b[3~", ext(scancode::del)),
      whole("page up", "\x1b[5~", ext(scancode::pageUp)),
      whole("page down", "\x1b[6~", ext(scancode::pageDown)),
      whole("shift+tab", "\x1b[Z", ext(scancode::shiftTab)),
      whole("F1", "\x1bOP", ext(59)),
      whole("F2", "\x1bOQ", ext(60)),
      whole("F3", "\x1bOR", ext(61)),
      whole("F4", "\x1bOS", ext(62)),
      whole("F5", "\x1b[15~", ext(63)),
      whole("F6", "\x1b[17~", ext(64)),
      whole("F7", "\x1b[18~", ext(65)),
      whole("F8", "\x1b[19~", ext(66)),
      whole("F9", "\x1b[20~", ext(67)),
      whole("F10", "\x1b[21~", ext(68)),
      whole("keypad enter", "\x1bOM", ch(13)),
  });
}

TEST(KeyDecoder, TmuxAndScreenSequences) {
  expectCases({
      whole("home", "\x1b[1~", ext(scancode::home)),
      whole("end", "\x1b[4~", ext(scancode::end)),
      whole("up", "\x1bOA", ext(scancode::up)),
      whole("F1", "\x1bOP", ext(59)),
      whole("F10", "\x1b[21~", ext(68)),
      whole("backspace", "\x7f", ch(8)),
      whole("shift+tab", "\x1b[Z", ext(scancode::shiftTab)),
  });
}

// The console's F1 to F5 carry a second '['. A decoder that took that bracket as the end of the
// sequence would leave the 'A' of F1 behind as a typed letter, and one that skipped it would
// report Up.
TEST(KeyDecoder, LinuxConsoleAndRxvtSequences) {
  expectCases({
      whole("console F1", "\x1b[[A", ext(59)),
      whole("console F2", "\x1b[[B", ext(60)),
      whole("console F3", "\x1b[[C", ext(61)),
      whole("console F4", "\x1b[[D", ext(62)),
      whole("console F5", "\x1b[[E", ext(63)),
      whole("console F6", "\x1b[17~", ext(64)),
      whole("console home", "\x1b[1~", ext(scancode::home)),
      whole("console end", "\x1b[4~", ext(scancode::end)),
      whole("console insert", "\x1b[2~", ext(scancode::insert)),
      whole("console delete", "\x1b[3~", ext(scancode::del)),
      whole("console page up", "\x1b[5~", ext(scancode::pageUp)),
      whole("console page down", "\x1b[6~", ext(scancode::pageDown)),
      whole("console F10", "\x1b[21~", ext(68)),
      whole("console shift+tab (kcbt ESC TAB)", "\x1b\t", ext(scancode::shiftTab)),
      whole("console backspace", "\x7f", ch(8)),
      whole("rxvt F1", "\x1b[11~", ext(59)),
      whole("rxvt F4", "\x1b[14~", ext(62)),
      whole("rxvt home", "\x1b[7~", ext(scancode::home)),
      whole("rxvt end", "\x1b[8~", ext(scancode::end)),
      whole("rxvt shift+up", "\x1b[a", ext(scancode::up)),
  });
}

TEST(KeyDecoder, PlainBytes) {
  // Unless told otherwise the decoder takes 0x7F as Backspace, code 8, and gives the other byte,
  // 0x08, the code 127. The NUL is built with a length because a plain "\0" would become an empty
  // string.
  expectCases({
      whole("letter", "a", ch('a')),
      whole("capital", "Z", ch('Z')),
      whole("digit", "7", ch('7')),
      whole("blank", " ", ch(' ')),
      whole("tilde", "~", ch('~')),
      whole("carriage return is Enter", "\r", ch(13)),
      whole("line feed is Enter", "\n", ch(13)),
      whole("tab", "\t", ch(9)),
      whole("ctrl+d", "\x04", ch(4)),
      whole("ctrl+e", "\x05", ch(5)),
      whole("backspace key (kbs ^?)", "\x7f", ch(8)),
      whole("the other one, ^H", "\x08", ch(127)),
      {"NUL is nothing", {{0, std::string(1, '\0')}}, {}},
      {"several keys in one read", {{0, "\x1b[B\x1b[Bx\r"}}, {ext(80), ext(80), ch('x'), ch(13)}},
  });
}

TEST(KeyDecoder, BackspaceFollowsTheTerminal) {
  KeyDecoder decoder;
  // The two bytes change places: 0x08 is now Backspace and 0x7F gives 127.
  decoder.setBackspaceByte(8);
  auto keys = decodeAll(decoder, {{0, "\x08\x7f"}}, 10);
  EXPECT_EQ(show(keys), show({ch(8), ch(127)}));
}

TEST(KeyDecoder, TheTerminalsEraseCharacterIsBackspaceToo) {
  struct Case {
    const char* name;
    unsigned char kbs, erase;
    std::string typed;
    std::vector<Key> expected;
  };
  // The erase character is a second Backspace beside the first, so two different bytes can both
  // give code 8. It is refused where the byte is already needed: Enter, Tab, printable characters,
  // and ESC, without which no arrow key could be read. "\x17" stands apart from "a" because a is a
  // hex digit.
  const std::vector<Case> cases = {
      {"kbs ^?, stty erase ^H: both", 127, 8, "\x08\x7f", {ch(8), ch(8)}},
      {"kbs ^H, stty erase ^?: both", 8, 127, "\x08\x7f", {ch(8), ch(8)}},
      {"the same byte twice: the other stays 127", 127, 127, "\x7f\x08", {ch(8), ch(127)}},
      {"an erase character of another control key", 127, 0x17, "\x17" "a", {ch(8), ch('a')}},
      {"Enter as erase is not taken", 127, '\r', "\r", {ch(13)}},
      {"Tab as erase is not taken", 127, '\t', "\t", {ch(9)}},
      {"ESC as erase is not taken", 127, 27, "\x1b[A", {ext(scancode::up)}},
      {"a printable erase (old '#') is not taken", 127, '#', "#", {ch('#')}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    decoder.setBackspaceByte(c.kbs);
    decoder.setEraseByte(c.erase);
    EXPECT_EQ(show(decodeAll(decoder, {{0, c.typed}}, 1000)), show(c.expected)) << c.name;
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForItsDelayOnly) {
  KeyDecoder decoder;
  Key key;
  decoder.feed("\x1b", 100);
  EXPECT_FALSE(decoder.take(key));
  EXPECT_EQ(decoder.escapeDelay(), 25);
  EXPECT_EQ(decoder.msUntilDeadline(100), decoder.escapeDelay());
  // Fed at 100 with a delay of 25, the ESC is still held at 124 and comes out at 125: the delay
  // counts as over when it is reached, not when it is passed.
  decoder.advance(100 + decoder.escapeDelay() - 1);
  EXPECT_FALSE(decoder.take(key));
  decoder.advance(100 + decoder.escapeDelay());
  ASSERT_TRUE(decoder.take(key));
  EXPECT_EQ(key.code, 27);
  // -1 means that nothing is waiting for a time-out.
  EXPECT_EQ(decoder.msUntilDeadline(200), -1);
}

TEST(KeyDecoder, EscapeDelaySetting) {
  struct Case {
    const char* setting;
    long long ms;
  };
  // The whole setting must be a number from 0 to 10000; otherwise the result is 25. "12ms" is not
  // read as 12, a number too long for the type is not cut down, and "0" is a valid delay, unlike
  // an empty setting.
  const Case cases[] = {
      {nullptr, 25}, {"", 25},       {"0", 0},     {"8", 8},       {"100", 100},  {"10000", 10000},
      {"10001", 25}, {"99999999999999999999", 25}, {"-5", 25},     {"12ms", 25},  {" 40", 25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeDelayFromSetting(c.setting), c.ms) << (c.setting ? c.setting : "(unset)");
  }
}

// Each key's bytes parted once, at every place, by a gap just under and just
// over the escape delay, as over a slow link; an 'x' typed half a second
// later shows that nothing is left held back.
TEST(KeyDecoder, KeysPartedAtEveryByteAroundTheEscapeDelay) {
  struct Named {
    const char* name;
    std::string bytes;
    Key key;
  };
  const Named keys[] = {
      {"Up", "\x1b[A", ext(scancode::up)},
      {"F5", "\x1b[15~", ext(63)},
      {"Del", "\x1b[3~", ext(scancode::del)},
      {"Shift+Tab", "\x1b[Z", ext(scancode::shiftTab)},
  };
  for (long long delay : {25LL, 100LL}) {
    for (const auto& named : keys) {
      // Both parts have at least one byte: the five bytes of F5 are parted after 1, 2, 3 and 4.
      // Split 1 is the special one, since the decoder then holds a bare ESC that may be the key
      // itself.
      for (std::size_t split = 1; split < named.bytes.size(); ++split) {
        for (bool late : {false, true}) {
          // A delay of 25 is tried with gaps of 20 and 35, a delay of 100 with 95 and 110.
          long long gap = late ? delay + 10 : delay - 5;
          std::vector<Key> expected;
          if (!late) {
            expected = {named.key};  // within the delay: the key, wherever it parted
          } else if (split == 1) {
            expected = {ch(27)};  // ESC alone, its late rest dropped
          } else if (gap < std::max(KeyDecoder::sequenceDelayMs, delay)) {
            expected = {named.key};  // past ESC the sequence waits its own time-out
          }  // else the sequence is dropped whole, its late rest too
          expected.push_back(ch('x'));
          KeyDecoder decoder;
          decoder.setEscapeDelay(delay);
          // The longest gap is 110, so the last byte comes at 1610 at the latest, well before the
          // settling at 3000.
          auto got = decodeAll(decoder,
                               {{1000, named.bytes.substr(0, split)},
                                {1000 + gap, named.bytes.substr(split)},
                                {1500 + gap, "x"}},
                               3000);
          EXPECT_EQ(show(got), show(expected))
              << named.name << " parted after byte " << split << " by " << gap << " ms, ESCDELAY " << delay;
        }
      }
    }
  }
}

TEST(KeyDecoder, ALongerEscapeDelayWaitsLongerForTheRest) {
  KeyDecoder decoder;
  decoder.setEscapeDelay(300);
  Key key;
  decoder.feed("\x1b", 0);
  decoder.advance(299);
  EXPECT_FALSE(decoder.take(key));
  EXPECT_EQ(decoder.msUntilDeadline(299), 1);
  // The rest arrives in the last millisecond of the delay and still makes an arrow key.
  decoder.feed("[A", 299);
  ASSERT_TRUE(decoder.take(key));
  EXPECT_EQ(key.scan, scancode::up);
}

// A send held by the far end asks whether ESC was typed, also behind other
// keys, without taking any; keys that merely begin with ESC do not count.
TEST(KeyDecoder, HoldsEscapeFindsTheKeyAndTakesNone) {
  struct Case {
    const char* name;
    const char* bytes;
    bool escape;
  };
  const Case cases[] = {
      {"ESC alone", "\x1b", true},
      {"ESC behind a letter", "x\x1b", true},
      {"an arrow", "\x1b[A", false},
      {"F1 from the Linux console", "\x1b[[A", false},
      {"letters only", "ab", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    decoder.feed(c.bytes, 0);
    // Lets the delay of a trailing ESC pass; until then it may be the start of a sequence and does
    // not count.
    decoder.advance(1000);
    EXPECT_EQ(decoder.holdsEscape(), c.escape);
    // Asked twice on purpose: the first question must not change the answer to the second.
    EXPECT_EQ(decoder.holdsEscape(), c.escape);
    Key key;
    // Keys without a character code are noted as '#', so an ESC in this string can come from the
    // ESC key alone.
    std::string taken;
    while (decoder.take(key)) taken += key.extended() ? '#' : static_cast<char>(key.code);
    EXPECT_EQ(taken.find('\x1b') != std::string::npos, c.escape) << "every key is still there";
    EXPECT_FALSE(decoder.holdsEscape());
  }
  KeyDecoder decoder;
  decoder.feed("\x1b", 0);
  EXPECT_FALSE(decoder.holdsEscape()) << "a lone ESC counts once its delay has passed";
  decoder.advance(decoder.escapeDelay());
  EXPECT_TRUE(decoder.holdsEscape());
}

TEST(KeyDecoder, SplitArrivalsAndTimeOuts) {
  // With the delay of 25, "[A" or "OB" coming 30 ms after an ESC is taken for the late rest of a
  // key and dropped, so that it isn't typed into a field. That suspicion has to end soon: "OK" at
  // 200 ms is typing and gives both letters. An ESC inside an unfinished sequence discards what
  // came before and starts anew.
  expectCases({
      {"sequence split after ESC", {{0, "\x1b"}, {5, "[A"}}, {ext(scancode::up)}},
      {"sequence split three ways", {{0, "\x1b["}, {3, "1"}, {7, "5~"}}, {ext(63)}},
      {"SS3 split", {{0, "\x1bO"}, {2, "P"}}, {ext(59)}},
      {"ESC, then a letter much later", {{0, "\x1b"}, {100, "x"}}, {ch(27), ch('x')}},
      {"ESC, then the rest of a sequence too late: ESC only", {{0, "\x1b"}, {30, "[A"}}, {ch(27)}},
      {"ESC, late tail of SS3 key", {{0, "\x1b"}, {30, "OB"}}, {ch(27)}},
      {"ESC, then O typed a while later", {{0, "\x1b"}, {200, "OK"}}, {ch(27), ch('O'), ch('K')}},
      {"ESC twice", {{0, "\x1b\x1b"}}, {ch(27), ch(27)}},
      {"ESC then an arrow at once", {{0, "\x1b\x1b[A"}}, {ch(27), ext(scancode::up)}},
      {"incomplete sequence is dropped after its time-out", {{0, "\x1b[1"}, {200, "a"}}, {ch('a')}},
      {"sequence broken off by another", {{0, "\x1b[1\x1b[B"}}, {ext(scancode::down)}},
      {"utf-8 split", {{0, "\xc3"}, {4, "\xa9"}}, {ch(0x82)}},
      {"utf-8 incomplete is dropped", {{0, "\xe2\x82"}, {300, "a"}}, {ch('a')}},
  });
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  // The letter after a sequence shows where the dropping stops: all of the sequence goes, and the
  // next key stays. Alt with a letter gives neither ESC nor the letter. In the overlong case the
  // closing 'A' has to go as well, although the limit was passed long before it. Strings such as
  // colour reports end with BEL or with ESC and a backslash, and otherwise by time-out.
  expectCases({
      {"unknown CSI", {{0, "\x1b[99~x"}}, {ch('x')}},
      {"bracketed paste marker", {{0, "\x1b[200~"}}, {}},
      {"F11", {{0, "\x1b[23~"}}, {}},
      {"F12", {{0, "\x1b[24~"}}, {}},
      {"alt+letter", {{0, "\x1bx"}}, {}},
      {"SGR mouse report", {{0, "\x1b[<0;12;5M"}}, {}},
      {"unknown SS3", {{0, "\x1bOj"}}, {}},
      {"CSI with intermediate", {{0, "\x1b[0 q"}}, {}},
      {"overlong sequence", {{0, "\x1b[" + std::string(40, '1') + "A"}}, {}},
      {"colour report (OSC ended by BEL)", {{0, "\x1b]11;rgb:0000/0000/0000\x07x"}}, {ch('x')}},
      {"OSC ended by ST", {{0, "\x1b]0;title\x1b\\y"}}, {ch('y')}},
      {"DCS reply", {{0, "\x1bP1$r0m\x1b\\z"}}, {ch('z')}},
      {"OSC split over reads", {{0, "\x1b]10;rgb:ff"}, {5, "ff/ffff/ffff\x07"}, {9, "q"}}, {ch('q')}},
      {"OSC broken off by a key sequence", {{0, "\x1b]0;ti\x1b[A"}}, {ext(scancode::up)}},
      {"OSC that never ends is dropped after its time-out", {{0, "\x1b]0;forever"}, {300, "k"}}, {ch('k')}},
  });
}

TEST(KeyDecoder, ModifiedKeys) {
  // The number after the semicolon is the modifier, 2 for Shift and 5 for Ctrl. Cursor and editing
  // keys ignore it, but a function key with a modifier is a different key and gives nothing.
  expectCases({
      whole("ctrl+up", "\x1b[1;5A", ext(scancode::up)),
      whole("shift+down", "\x1b[1;2B", ext(scancode::down)),
      whole("ctrl+home", "\x1b[1;5H", ext(scancode::home)),
      whole("shift+delete", "\x1b[3;2~", ext(scancode::del)),
      whole("ctrl+page down", "\x1b[6;5~", ext(scancode::pageDown)),
      whole("old xterm ctrl+left", "\x1bO5D", ext(scancode::left)),
      {"shift+F1 is not F1", {{0, "\x1b[1;2P"}}, {}},
      {"ctrl+F5 is not F5", {{0, "\x1b[15;5~"}}, {}},
      {"old xterm shift+F2", {{0, "\x1bO2Q"}}, {}},
  });
}

TEST(KeyDecoder, Utf8CharacterIsOneHighKey) {
  // However many bytes it has, a character is one key: its code page byte if that is a high one,
  // or else 255. The smiley does have a glyph, byte 0x01, but that code would read as Ctrl+A.
  expectCases({
      {"e acute has a code page glyph", {{0, "\xc3\xa9"}}, {ch(0x82)}},
      {"euro sign has none", {{0, "\xe2\x82\xac"}}, {ch(255)}},
      {"four-byte character", {{0, "\xf0\x9f\x98\x80"}}, {ch(255)}},
      {"smiley glyph is not a control key", {{0, "\xe2\x98\xba"}}, {ch(255)}},
      {"stray continuation byte", {{0, "\xa9z"}}, {ch('z')}},
  });
}

// The character itself goes with the key, for the fields that take a
// letter with a diacritic as its base letter.
TEST(KeyDecoder, AUtf8KeyCarriesItsCharacter) {
  // A plain ASCII key leaves the character at 0; its code says it already. The euro sign and the
  // four-byte character keep theirs here, though their key code is just 255.
  struct Case {
    const char* bytes;
    char32_t character;
  } cases[] = {{"\xc3\x89", U'\u00c9'}, {"\xc5\x81", U'\u0141'}, {"\xe2\x82\xac", U'\u20ac'},
               {"\xf0\x9f\x98\x80", U'\U0001f600'}, {"e", 0}};
  for (const Case& c : cases) {
    KeyDecoder decoder;
    auto keys = decodeAll(decoder, {{0, c.bytes}}, 10);
    ASSERT_EQ(keys.size(), 1u) << c.bytes;
    EXPECT_EQ(keys[0].character, c.character) << c.bytes;
  }
}

TEST(KeyDecoder, WithoutUtf8EveryHighByteIsAKey) {
  KeyDecoder decoder;
  // In UTF-8 0xE9 would open a three-byte character and be held back for the rest; here each byte
  // is a key at once, with its own value as the code.
  decoder.setUtf8(false);
  auto keys = decodeAll(decoder, {{0, "\xe9\xc3"}}, 10);
  EXPECT_EQ(show(keys), show({ch(0xE9), ch(0xC3)}));
  // Of another character set the decoder knows no character.
  for (const Key& key : keys) EXPECT_EQ(key.character, 0u);
}

TEST(KeyDecoder, TerminfoSequencesWinOverBuiltIns) {
  KeyDecoder decoder;
  // Added sequences go before the built-in ones: ESC [ 11 ~ is otherwise F1, as rxvt sends it. One
  // that does not begin with ESC is refused, or else typing q would move the cursor up.
  decoder.addSequence("\x1b[G", ext(63));              // a terminal whose F5 is CSI G
  decoder.addSequence("\x1b[11~", ext(scancode::f10));  // and whose F10 is CSI 11~
  decoder.addSequence("q", ext(scancode::up));          // not a sequence: ignored
  auto keys = decodeAll(decoder, {{0, "\x1b[G\x1b[11~q"}}, 10);
  EXPECT_EQ(show(keys), show({ext(63), ext(68), ch('q')}));
}

}  // namespace

}  // namespace burolink
