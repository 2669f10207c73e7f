// The terminal's input bytes as the PC keyboard's keys and the mouse driver's reports.
//
// Bytes go in with Push, as they come from the terminal, in reads of any size: a
// sequence may be split across reads and one read may hold many. Events come out of
// Take: a key as the character code the PC keyboard gives, or NUL and the scan code
// of an extended key; a mouse report as a text cell and the buttons held. A lone Esc
// is only known to be the Esc key when nothing follows it for a short time, so the
// parser holds it until its deadline (EscDeadline tells when, so the caller can sleep
// until then) and takes the time from its caller, which makes it testable without
// sleeping. The delay is a gap between bytes, counted from the last byte received:
// over a slow link a sequence's bytes may come 20 ms apart, and each next byte in
// time keeps the sequence going. Sequences the parser does not know are swallowed
// whole.
//
// Understood: the xterm family (xterm, tmux, screen, VTE, ...) with and without
// application cursor keys (CSI A or SS3 A), modifiers as CSI 1;5H and CSI 5;5~, rxvt
// (CSI 7~/8~ for Home/End, CSI 5^ etc. for Ctrl, CSI 2$ for Shift), st (CSI J for
// Ctrl+End, CSI 2J and CSI K for Shift+Home and Shift+End), the Linux console
// (CSI [A .. CSI [E for F1..F5), Alt+key as Esc and the key, SGR mouse reports
// (CSI < b;x;y M/m) and the older X10 reports (CSI M b x y). In both, the wheel
// is button 64 (a notch up) and 65 (a notch down); the horizontal wheel (66, 67)
// and the extra buttons (128 and up) are swallowed.
//
// The terminal's answers to the program's requests come as replies, never as keys:
// its primary device attributes (CSI ? ... c, the answer to CSI c), the state of a
// DEC private mode (DECRPM, CSI ? mode ; state $ y, the answer to DECRQM) and where
// its cursor is (DECXCPR, CSI ? row ; col R).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tui::platform {

struct InputEvent {
  enum class Kind : std::uint8_t { Key, Mouse, Reply };
  enum class Answer : std::uint8_t { None, DeviceAttributes, ModeState, CursorPosition };
  Kind Type = Kind::Key;
  std::uint8_t Ch = 0;       // a key's character code; 0 for an extended key
  std::uint8_t Scan = 0;     // an extended key's scan code
  int Row = 1, Col = 1;      // a mouse report's text cell, within 25 x 80; a cursor report's place
  std::uint16_t Buttons = 0; // bit 0 left, bit 1 right, bit 2 middle; 0 when released
  std::int8_t Wheel = 0;     // a wheel report: -1 a notch up (away from the user), +1 down
  Answer Reply = Answer::None;  // what a reply answers
  int Mode = 0;              // a mode's state: the DEC private mode asked about
  int State = 0;             // and its state: 0 not known, 1 set, 2 reset, 3 always set, 4 always reset

  static InputEvent Char(std::uint8_t ch) { return {Kind::Key, ch, 0, 1, 1, 0, 0}; }
  static InputEvent Extended(std::uint8_t scan) { return {Kind::Key, 0, scan, 1, 1, 0, 0}; }
  static InputEvent MouseAt(int row, int col, std::uint16_t buttons) {
    return {Kind::Mouse, 0, 0, row, col, buttons, 0};
  }
  // A notch of the wheel at a cell, with the buttons still held as they were.
  static InputEvent WheelAt(int row, int col, std::uint16_t buttons, std::int8_t notch) {
    return {Kind::Mouse, 0, 0, row, col, buttons, notch};
  }
  static InputEvent DeviceAttributes() { return {Kind::Reply, 0, 0, 1, 1, 0, 0, Answer::DeviceAttributes, 0, 0}; }
  static InputEvent ModeState(int mode, int state) {
    return {Kind::Reply, 0, 0, 1, 1, 0, 0, Answer::ModeState, mode, state};
  }
  // Where the terminal says its cursor is, 1-based, unclamped.
  static InputEvent CursorAt(int row, int col) {
    return {Kind::Reply, 0, 0, row, col, 0, 0, Answer::CursorPosition, 0, 0};
  }
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// How Esc and the printable key that follows it in the same burst read. GNU screen,
// with the mouse on, holds a lone Esc until the next key and sends the two together:
// there they are two keys (Esc, then "q"), never Alt and the key. Elsewhere they are
// the Alt form of the key, as terminals send Alt+key.
enum class EscThenKey : std::uint8_t { IsAlt, IsTwoKeys };

class InputParser {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  static constexpr std::chrono::milliseconds DefaultEscDelay{25};
  explicit InputParser(std::chrono::milliseconds escDelay = DefaultEscDelay, EscThenKey escThenKey = EscThenKey::IsAlt)
      : escDelay_(escDelay), escThenKey_(escThenKey) {}

  // Bytes read from the terminal at time Now.
  void Push(std::string_view bytes, TimePoint now);
  // The next complete event, if any. At or after the deadline an incomplete
  // sequence is settled: a lone Esc becomes the Esc key, anything else is dropped.
  std::optional<InputEvent> Take(TimePoint now);
  // When the bytes held now settle, if the parser is waiting for the rest of a
  // sequence: the Esc delay after the last byte received.
  std::optional<TimePoint> EscDeadline() const;
  // Whether bytes are held that have not yet become events.
  bool Pending() const { return start_ < buffer_.size(); }
  // Whether what is held is a lone Esc, which becomes the Esc key at its deadline
  // unless more bytes follow in time.
  bool HoldsLoneEsc() const { return buffer_.size() - start_ == 1 && buffer_[start_] == '\x1b'; }
  // The lone Esc held, as the Esc key now, without waiting for its deadline: it
  // arrived while the program was busy, and is known to stand alone.
  std::optional<InputEvent> TakeLoneEsc();

  std::chrono::milliseconds EscDelay() const { return escDelay_; }
  // The bytes of the terminal's replies taken so far.
  std::uint64_t ReplyBytes() const { return replyBytes_; }

  // The Esc delay the environment asks for: ESCDELAY in milliseconds when set, else 25.
  static std::chrono::milliseconds EscDelayFromEnvironment();

 private:
  enum class Outcome { Event, Swallowed, NeedMore };
  struct Step {
    Outcome Result = Outcome::NeedMore;
    std::size_t Used = 0;
    InputEvent Event{};
  };
  Step ParseOne(std::string_view s, bool expired);
  Step ParseEscape(std::string_view s, bool expired);
  Step ParseCsi(std::string_view s, bool expired);
  Step ParseSs3(std::string_view s, bool expired);
  // Whether Esc and Next, read together, are the two keys.
  bool HeldEsc(std::uint8_t next) const;
  Step MouseReport(int code, int x, int y, bool release, std::size_t used);

  std::chrono::milliseconds escDelay_;
  EscThenKey escThenKey_;
  std::string buffer_;
  std::size_t start_ = 0;     // bytes before this are taken
  TimePoint lastPush_{};      // when the last byte arrived
  std::uint16_t buttons_ = 0; // the mouse buttons held, as the reports tell
  std::uint64_t replyBytes_ = 0;
};

}  // namespace tui::platform
