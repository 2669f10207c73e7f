// Terminal input bytes to PC keys and mouse reports, as a table; time is given by
// the test, so the lone Esc's delay needs no sleeping.
#include "tui/platform/terminal/input_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/keyboard.h"

namespace tui::platform {
// How a failed expectation shows an event.
void PrintTo(const InputEvent& e, std::ostream* os) {
  // The order of the tests matters: cursor positions are taken out first, so the next branch has
  // only the other replies to tell apart, and whatever is neither a Reply nor Mouse prints as a
  // key. Ch and Scan go through int so that Esc shows as 27, not as a raw control byte.
  if (e.Type == InputEvent::Kind::Reply && e.Reply == InputEvent::Answer::CursorPosition)
    *os << "cursor(" << e.Row << "," << e.Col << ")";
  else if (e.Type == InputEvent::Kind::Reply)
    *os << (e.Reply == InputEvent::Answer::DeviceAttributes ? "attributes" : "mode(" + std::to_string(e.Mode) + "," + std::to_string(e.State) + ")");
  else if (e.Type == InputEvent::Kind::Mouse)
    *os << "mouse(" << e.Row << "," << e.Col << "," << e.Buttons << (e.Wheel ? ", wheel " + std::to_string(e.Wheel) : "")
        << ")";
  else *os << "key(" << int(e.Ch) << "," << int(e.Scan) << ")";
}
}  // namespace tui::platform

namespace {

using tui::platform::InputEvent;
using tui::platform::InputParser;
using namespace std::chrono_literals;
namespace scan = tui::scan;

// The tests count their times from this fixed point. The parser is told the time in Push and Take,
// so T0 + 25ms is exact however slowly the test runs.
const InputParser::TimePoint T0{};

InputEvent Ch(std::uint8_t c) { return InputEvent::Char(c); }
InputEvent Ext(std::uint8_t s) { return InputEvent::Extended(s); }
// Row comes before column here, while an SGR report sends the column first: "\x1b[<0;10;5M" is
// Mouse(5, 10, 1). The mask tells what is held after the report: 1 left, 2 right, 4 middle, so
// left and right together are 3.
InputEvent Mouse(int row, int col, std::uint16_t buttons) { return InputEvent::MouseAt(row, col, buttons); }
// A notch of -1 is up and 1 is down. The mask comes from earlier presses, so a notch down with the
// left button held is Wheel(4, 3, 1, 1).
InputEvent Wheel(int row, int col, std::uint16_t buttons, std::int8_t notch) {
  return InputEvent::WheelAt(row, col, buttons, notch);
}
const InputEvent Attributes = InputEvent::DeviceAttributes();
InputEvent Mode(int mode, int state) { return InputEvent::ModeState(mode, state); }

// Everything the bytes give, with the Esc delay long past.
std::vector<InputEvent> Parse(std::string_view bytes) {
  // Each call needs a new parser, since held buttons outlive the report that set them: a row that
  // ends with a button down, as SgrClampedTo80x25 does, would otherwise change the mask in the
  // next mouse row.
  InputParser parser;
  parser.Push(bytes, T0);
  std::vector<InputEvent> events;
  while (auto e = parser.Take(T0 + 1s)) events.push_back(*e);
  return events;
}

struct Case {
  // Becomes the last part of the test's name, so gtest needs it unique within the table and made
  // of letters, digits or underscores.
  const char* Name;
  std::string Bytes;
  std::vector<InputEvent> Events;
};

// gtest finds this overload through the argument's type; without it a failing row would be shown
// as a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class InputTable : public testing::TestWithParam<Case> {};

TEST_P(InputTable, GivesTheKeysAndReports) {
  // The whole list is compared, so an extra event fails a row just as a missing one does; that is
  // how the swallowed sequences are checked.
  EXPECT_EQ(Parse(GetParam().Bytes), GetParam().Events);
}

// Some literals are split because a hex escape takes every hex digit after it: Alt+a must be
// "\x1b" "a", as "\x1ba" would be a single escape. X10 reports add 32 to the button, column and
// row bytes, so char(32 + 10), char(32 + 5) is column 10, row 5. An X10 release is code 3 and
// names no button, hence mask 0; an SGR release names its own, so from mask 3, releasing 0 leaves
// 2 and releasing 2 leaves 0.
const Case Cases[] = {
    {"Letters", "aZ1 ", {Ch('a'), Ch('Z'), Ch('1'), Ch(' ')}},
    {"EnterIsCrAndCtrlJIsNot", "\r\n", {Ch(13), Ch(10)}},
    {"BackspaceDelAndBs", "\x7f\x08", {Ch(8), Ch(8)}},
    {"TabAndCtrlLetters", "\t\x01\x1a", {Ch(9), Ch(1), Ch(26)}},
    {"ArrowsNormalMode", "\x1b[A\x1b[B\x1b[C\x1b[D", {Ext(scan::Up), Ext(scan::Down), Ext(scan::Right), Ext(scan::Left)}},
    {"ArrowsApplicationMode", "\x1bOA\x1bOB\x1bOC\x1bOD", {Ext(scan::Up), Ext(scan::Down), Ext(scan::Right), Ext(scan::Left)}},
    {"HomeEndEveryWay", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     {Ext(scan::Home), Ext(scan::End), Ext(scan::Home), Ext(scan::End), Ext(scan::Home), Ext(scan::End),
      Ext(scan::Home), Ext(scan::End)}},
    {"InsDelPages", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {Ext(scan::Ins), Ext(scan::Del), Ext(scan::PgUp), Ext(scan::PgDn)}},
    {"CtrlHomeEndPagesXterm", "\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
     {Ext(scan::CtrlHome), Ext(scan::CtrlEnd), Ext(scan::CtrlPgUp), Ext(scan::CtrlPgDn)}},
    {"StCtrlEndHomeShiftHomeShiftEnd", "\x1b[J\x1b[H\x1b[2J\x1b[K",
     {Ext(scan::CtrlEnd), Ext(scan::Home), Ext(scan::Home), Ext(scan::End)}},
    {"CtrlHomeEndPagesRxvt", "\x1b[7^\x1b[8^\x1b[5^\x1b[6^",
     {Ext(scan::CtrlHome), Ext(scan::CtrlEnd), Ext(scan::CtrlPgUp), Ext(scan::CtrlPgDn)}},
    {"ShiftedKeysAreTheKeys", "\x1b[1;2A\x1b[5$\x1b[a", {Ext(scan::Up), Ext(scan::PgUp), Ext(scan::Up)}},
    {"ShiftTab", "\x1b[Z", {Ext(scan::ShiftTab)}},
    {"F1toF4Ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(scan::F1), Ext(scan::F2), Ext(scan::F3), Ext(scan::F4)}},
    {"F1toF10Tilde", "\x1b[11~\x1b[15~\x1b[17~\x1b[21~", {Ext(scan::F1), Ext(scan::F5), Ext(scan::F6), Ext(scan::F10)}},
    {"F1toF5LinuxConsole", "\x1b[[A\x1b[[E", {Ext(scan::F1), Ext(scan::F5)}},
    {"AltLetters", "\x1b" "a\x1bz\x1bX", {Ext(30), Ext(44), Ext(45)}},
    {"EscEsc", "\x1b\x1b", {Ch(27), Ch(27)}},
    {"MergedRead", "x\x1b[Ay\x1bOPz", {Ch('x'), Ext(scan::Up), Ch('y'), Ext(scan::F1), Ch('z')}},
    {"UnknownSequencesSwallowedWhole", "\x1b[99~a\x1b[>1;95;0cb\x1b]0;title\x07" "c\x1b[200~d\x1b[?1$ye",
     {Ch('a'), Ch('b'), Ch('c'), Ch('d'), Ch('e')}},
    // DECXCPR's answer, with and without xterm's page; DSR's stays F3 with Shift.
    {"CursorReports", "\x1b[?3;3R\x1b[?12;40;1R\x1b[3;2R",
     {InputEvent::CursorAt(3, 3), InputEvent::CursorAt(12, 40), Ext(86)}},
    // The terminal's answers to the program's requests, among keys: never a key.
    {"AttributesAnswers", "\x1b[?1;2c\x1b[?62;22;52c\x1b[?6c", {Attributes, Attributes, Attributes}},
    {"ModeStateAnswersAreTakenWhole", "\x1b[?2026;2$y\x1b[?2026;0$y\x1b[?2026;4$y",
     {Mode(2026, 2), Mode(2026, 0), Mode(2026, 4)}},
    {"AnswersAmongKeys", "a\x1b[?2026;1$yb\x1b[?1;2c\x1b[6$c", {Ch('a'), Mode(2026, 1), Ch('b'), Attributes, Ext(scan::PgDn), Ch('c')}},
    {"Utf8ToCp437", "\xc3\xa9\xe2\x96\x91\xc2\xbd", {Ch(0x82), Ch(0xB0), Ch(0xAB)}},
    {"Utf8WithoutCp437GlyphDropped", "\xe2\x82\xac" "a\xff" "b", {Ch('a'), Ch('b')}},
    {"SgrPressDragReleaseLeft", "\x1b[<0;10;5M\x1b[<32;12;6M\x1b[<0;12;6m",
     {Mouse(5, 10, 1), Mouse(6, 12, 1), Mouse(6, 12, 0)}},
    {"SgrRightAndMiddle", "\x1b[<2;1;1M\x1b[<2;1;1m\x1b[<1;80;25M\x1b[<1;80;25m",
     {Mouse(1, 1, 2), Mouse(1, 1, 0), Mouse(25, 80, 4), Mouse(25, 80, 0)}},
    {"SgrTwoButtonsHeld", "\x1b[<0;3;3M\x1b[<2;3;3M\x1b[<0;3;3m\x1b[<2;3;3m",
     {Mouse(3, 3, 1), Mouse(3, 3, 3), Mouse(3, 3, 2), Mouse(3, 3, 0)}},
    {"SgrClampedTo80x25", "\x1b[<0;200;90M", {Mouse(25, 80, 1)}},
    // The wheel: 64 a notch up, 65 down, with Shift, Alt or Ctrl too; the buttons held
    // stay held; the horizontal wheel, the extra buttons and a wheel "release" are
    // swallowed.
    {"SgrWheel", "\x1b[<64;5;6M\x1b[<65;5;6M\x1b[<69;7;8M\x1b[<80;7;8M",
     {Wheel(6, 5, 0, -1), Wheel(6, 5, 0, 1), Wheel(8, 7, 0, 1), Wheel(8, 7, 0, -1)}},
    {"SgrWheelWhileAButtonIsHeld", "\x1b[<0;3;3M\x1b[<65;3;4M\x1b[<0;3;4m",
     {Mouse(3, 3, 1), Wheel(4, 3, 1, 1), Mouse(4, 3, 0)}},
    {"SgrNoWheelSwallowed", "\x1b[<66;5;5M\x1b[<67;5;5M\x1b[<128;5;5M\x1b[<64;5;5m\x1b[<96;5;5Mq", {Ch('q')}},
    {"X10Wheel", std::string("\x1b[M") + char(32 + 64) + char(32 + 9) + char(32 + 4) + "\x1b[M" + char(32 + 65) +
                     char(32 + 9) + char(32 + 4),
     {Wheel(4, 9, 0, -1), Wheel(4, 9, 0, 1)}},
    {"X10PressDragRelease", std::string("\x1b[M") + char(32 + 0) + char(32 + 10) + char(32 + 5) + "\x1b[M" +
                                char(32 + 32) + char(32 + 11) + char(32 + 5) + "\x1b[M" + char(32 + 3) +
                                char(32 + 11) + char(32 + 5),
     {Mouse(5, 10, 1), Mouse(5, 11, 1), Mouse(5, 11, 0)}},
    {"X10RightMiddle", std::string("\x1b[M") + char(34) + char(33) + char(33) + "\x1b[M" + char(35) + char(33) +
                           char(33) + "\x1b[M" + char(33) + char(112) + char(57),
     {Mouse(1, 1, 2), Mouse(1, 1, 0), Mouse(25, 80, 4)}},
};

// Named rows let one be run alone by filter, as
// Sequences/InputTable.GivesTheKeysAndReports/ShiftTab, where an index would shift when rows are
// inserted.
INSTANTIATE_TEST_SUITE_P(Sequences, InputTable, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.Name; });

// Under GNU screen Esc comes with the next key in one burst: Esc and a printable key
// or DEL are two keys there, and Alt and the key elsewhere; the keys' own sequences
// read alike in both.
TEST(InputParser, EscThenAKeyUnderScreenIsTwoKeys) {
  using tui::platform::EscThenKey;
  struct Burst {
    std::string Bytes;
    // An empty list means that nothing comes out, as for Alt with ? or space. Esc and O could
    // begin an SS3 key, but with no third byte by the deadline it is Alt+O, Ext(24). Byte 8 is
    // neither printable nor DEL, so Esc before it is Alt+Backspace, Ext(14), under both rules.
    std::vector<InputEvent> Screen, Elsewhere;
  } cases[] = {
      {"\x1bq", {Ch(27), Ch('q')}, {Ext(16)}},
      {"\x1b?", {Ch(27), Ch('?')}, {}},
      {"\x1b" "2", {Ch(27), Ch('2')}, {Ext(121)}},
      {"\x1b\x7f", {Ch(27), Ch(8)}, {Ext(14)}},
      {"\x1b ", {Ch(27), Ch(' ')}, {}},
      {"\x1bO", {Ch(27), Ch('O')}, {Ext(24)}},
      {"\x1b[", {Ch(27), Ch('[')}, {}},
      {"\x1b\x08", {Ext(14)}, {Ext(14)}},
      {"\x1b[A\x1bOB\x1b[<0;3;4M", {Ext(scan::Up), Ext(scan::Down), Mouse(4, 3, 1)},
       {Ext(scan::Up), Ext(scan::Down), Mouse(4, 3, 1)}},
  };
  for (const Burst& c : cases) {
    for (const auto rule : {EscThenKey::IsTwoKeys, EscThenKey::IsAlt}) {
      // The rule is fixed at construction, and the last row leaves the left button down, so each
      // run gets its own parser.
      InputParser parser(25ms, rule);
      parser.Push(c.Bytes, T0);
      std::vector<InputEvent> events;
      while (auto e = parser.Take(T0 + 1s)) events.push_back(*e);
      EXPECT_EQ(events, rule == EscThenKey::IsTwoKeys ? c.Screen : c.Elsewhere)
          << testing::PrintToString(c.Bytes) << (rule == EscThenKey::IsTwoKeys ? " under screen" : " elsewhere");
    }
  }
}

TEST(InputParser, SequenceSplitAcrossReadsParses) {
  // Every way of cutting the bytes in two gives the same events.
  const std::string bytes = "\x1b[1;5H\x1b[<0;10;5M\xc3\xa9\x1b[?2026;2$y\x1bOP\x1b[?1;2cq";
  const std::vector<InputEvent> whole = Parse(bytes);
  // The uncut result is pinned first: comparing the cuts with a wrong whole would only prove that
  // they are wrong alike.
  ASSERT_EQ(whole, (std::vector<InputEvent>{Ext(scan::CtrlHome), Mouse(5, 10, 1), Ch(0x82), Mode(2026, 2),
                                            Ext(scan::F1), Attributes, Ch('q')}));
  // From 1 to size - 1, so neither part is empty. The cuts fall after a bare Esc, inside
  // parameters and between the two UTF-8 bytes of one character.
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    InputParser parser;
    std::vector<InputEvent> events;
    // The temporary string ends with this statement while its bytes may still be waiting, so the
    // test relies on Push keeping a copy.
    parser.Push(bytes.substr(0, cut), T0);
    while (auto e = parser.Take(T0 + 1ms)) events.push_back(*e);
    // Only 2 ms later, so an Esc or a half sequence from the first part is still waiting for its
    // rest.
    parser.Push(bytes.substr(cut), T0 + 2ms);
    while (auto e = parser.Take(T0 + 3ms)) events.push_back(*e);
    EXPECT_EQ(events, whole) << "cut at " << cut;
  }
}

// The bytes one at a time, Gap apart, taken as the terminal takes them: at each
// byte's arrival, and when the parser's deadline falls before the next byte.
std::vector<InputEvent> Trickle(std::string_view bytes, std::chrono::milliseconds gap) {
  InputParser parser(25ms);
  std::vector<InputEvent> events;
  auto takeAll = [&](InputParser::TimePoint now) {
    while (auto e = parser.Take(now)) events.push_back(*e);
  };
  InputParser::TimePoint now = T0;
  for (char byte : bytes) {
    // An expired Esc has to be taken before the Push below, or the new byte could join it. With a
    // 30 ms gap, Esc at 0 has its deadline at 25, so it comes out alone before x arrives at 30. A
    // deadline equal to now counts as passed.
    if (auto deadline = parser.EscDeadline(); deadline && *deadline <= now) takeAll(*deadline);
    takeAll(now);
    parser.Push(std::string_view(&byte, 1), now);
    takeAll(now);
    now += gap;
  }
  // No byte follows the last one to trigger a take, so a trailing lone Esc comes out only here.
  takeAll(now + 1s);
  return events;
}

// The delay bounds the gap between bytes, not the length of the sequence: the six bytes of
// CtrlEnd, 24 ms apart, take 120 ms and still make one key.
TEST(InputParser, SequencesByteByByteWaitTheEscDelayForEachNextByte) {
  struct Slow {
    const char* Name;
    std::string Bytes;
    std::chrono::milliseconds Gap;
    std::vector<InputEvent> Events;
  } cases[] = {
      // Below the delay (25 ms), as over a slow link: every key arrives whole.
      {"F5", "\x1b[15~", 20ms, {Ext(scan::F5)}},
      {"PgDn", "\x1b[6~", 20ms, {Ext(scan::PgDn)}},
      {"CtrlEnd", "\x1b[1;5F", 24ms, {Ext(scan::CtrlEnd)}},
      {"F1Ss3", "\x1bOP", 15ms, {Ext(scan::F1)}},
      {"MouseReport", "\x1b[<0;10;5M", 20ms, {Mouse(5, 10, 1)}},
      {"ModeStateAnswer", "\x1b[?2026;2$y", 20ms, {Mode(2026, 2)}},
      {"Utf8", "\xc3\xa9", 20ms, {Ch(0x82)}},
      {"EscEsc", "\x1b\x1b", 20ms, {Ch(27), Ch(27)}},
      // Above it: the Esc stands alone and what follows is typed text.
      {"EscThenLetter", "\x1bx", 30ms, {Ch(27), Ch('x')}},
      {"ArrowTooSlow", "\x1b[A", 30ms, {Ch(27), Ch('['), Ch('A')}},
      {"F5TooSlow", "\x1b[15~", 30ms, {Ch(27), Ch('['), Ch('1'), Ch('5'), Ch('~')}},
      {"LoneEsc", "\x1b", 30ms, {Ch(27)}},
  };
  for (const Slow& c : cases) EXPECT_EQ(Trickle(c.Bytes, c.Gap), c.Events) << c.Name;
}

TEST(InputParser, EscDelayCountsFromTheLastByte) {
  InputParser parser(25ms);
  parser.Push("\x1b[1", T0);
  parser.Push("5", T0 + 20ms);
  // Counted from the Esc, the wait would have ended at 25 ms; counted from the 5, pushed at 20, it
  // runs to 45.
  EXPECT_EQ(parser.Take(T0 + 30ms), std::nullopt) << "20 ms after the 5, the sequence still goes on";
  ASSERT_TRUE(parser.EscDeadline());
  EXPECT_EQ(*parser.EscDeadline(), T0 + 45ms);
  parser.Push("~", T0 + 40ms);
  EXPECT_EQ(parser.Take(T0 + 40ms), Ext(scan::F5));
}

TEST(InputParser, LoneEscIsEscOnlyAfterItsDelay) {
  InputParser parser(25ms);
  parser.Push("\x1b", T0);
  EXPECT_EQ(parser.Take(T0 + 24ms), std::nullopt);
  // A fatal check, because reading an empty optional on the next line would be undefined.
  ASSERT_TRUE(parser.EscDeadline());
  EXPECT_EQ(*parser.EscDeadline(), T0 + 25ms);
  // The deadline itself is enough: 24 ms gives nothing, 25 ms gives the Esc.
  EXPECT_EQ(parser.Take(T0 + 25ms), Ch(27));
  EXPECT_FALSE(parser.EscDeadline()) << "nothing left to wait for";
}

TEST(InputParser, EscFollowedInTimeStartsASequence) {
  InputParser parser(25ms);
  parser.Push("\x1b", T0);
  // An early Take must leave the Esc in the parser, or the "[B" after it would be read as typed
  // text.
  EXPECT_EQ(parser.Take(T0 + 10ms), std::nullopt);
  parser.Push("[B", T0 + 12ms);
  EXPECT_EQ(parser.Take(T0 + 12ms), Ext(scan::Down));
}

TEST(InputParser, ALoneEscHeldCanBeTakenAtOnce) {
  InputParser parser(25ms);
  parser.Push("\x1b", T0);
  EXPECT_TRUE(parser.HoldsLoneEsc());
  // Takes no time argument, unlike Take: the caller decides that nothing follows the Esc.
  EXPECT_EQ(parser.TakeLoneEsc(), Ch(27)) << "known to stand alone: no delay";
  EXPECT_FALSE(parser.Pending());
  // The last of these is a plain key with no Esc at all, which must be refused too.
  for (const char* held : {"\x1b[", "\x1b[1;5", "a"}) {
    InputParser other(25ms);
    other.Push(held, T0);
    EXPECT_FALSE(other.HoldsLoneEsc()) << held;
    EXPECT_EQ(other.TakeLoneEsc(), std::nullopt) << "the start of a sequence waits for the rest";
  }
}

TEST(InputParser, EscDelayComesFromTheEnvironment) {
  setenv("ESCDELAY", "100", 1);
  EXPECT_EQ(InputParser::EscDelayFromEnvironment(), 100ms);
  // A value that is not a number gives the same 25 ms as no variable at all.
  setenv("ESCDELAY", "junk", 1);
  EXPECT_EQ(InputParser::EscDelayFromEnvironment(), 25ms);
  // The environment belongs to the whole process, so the junk value must not stay for tests run
  // later.
  unsetenv("ESCDELAY");
  EXPECT_EQ(InputParser::EscDelayFromEnvironment(), 25ms);
}

TEST(InputParser, IncompleteSequenceAtTheDeadlineIsDroppedNotTyped) {
  InputParser parser(25ms);
  parser.Push("\x1b[1;5", T0);
  // Unlike a lone Esc, a sequence cut off in its parameters gives no event when its time is up,
  // and the x at 40 ms is then a key of its own, not the end of the sequence.
  EXPECT_EQ(parser.Take(T0 + 30ms), std::nullopt);
  parser.Push("x", T0 + 40ms);
  EXPECT_EQ(parser.Take(T0 + 40ms), Ch('x'));
}

}  // namespace
