#include "tui/platform/terminal/input_parser.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "tui/platform/cp437.h"
#include "tui/platform/screen_cell.h"

namespace tui::platform {

namespace {

constexpr std::uint8_t Esc = 27;
// Longest sequence the parser waits for; anything longer is noise and is dropped.
constexpr std::size_t LongestSequence = 256;

// An extended key's scan codes alone and with Shift, Ctrl and Alt, as the PC keyboard
// gives them.
struct KeyScans {
  std::uint8_t Plain, Shift, Ctrl, Alt;
};
constexpr KeyScans UpKey{72, 72, 141, 152}, DownKey{80, 80, 145, 160}, LeftKey{75, 75, 115, 155},
    RightKey{77, 77, 116, 157}, HomeKey{71, 71, 119, 151}, EndKey{79, 79, 117, 159},
    PgUpKey{73, 73, 132, 153}, PgDnKey{81, 81, 118, 161}, InsKey{82, 82, 146, 162},
    DelKey{83, 83, 147, 163}, ShiftTabKey{15, 15, 15, 15}, F11Key{133, 135, 137, 139},
    F12Key{134, 136, 138, 140};
constexpr KeyScans FunctionKey(int n) {  // F1..F10
  return {static_cast<std::uint8_t>(58 + n), static_cast<std::uint8_t>(83 + n),
          static_cast<std::uint8_t>(93 + n), static_cast<std::uint8_t>(103 + n)};
}

// Modifier parameter as xterm sends it: 1 + (1 Shift, 2 Alt, 4 Ctrl).
enum Modifier : int { ModShift = 1, ModAlt = 2, ModCtrl = 4 };

InputEvent WithModifiers(const KeyScans& key, int modifiers) {
  if (modifiers & ModCtrl) return InputEvent::Extended(key.Ctrl);
  if (modifiers & ModAlt) return InputEvent::Extended(key.Alt);
  if (modifiers & ModShift) return InputEvent::Extended(key.Shift);
  return InputEvent::Extended(key.Plain);
}

// The Alt scan code of a letter, digit, '-' or '=', or 0.
std::uint8_t AltScan(std::uint8_t ch) {
  static constexpr std::array<std::uint8_t, 26> Letters = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
  };
  if (ch >= 'a' && ch <= 'z') return Letters[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return Letters[ch - 'A'];
  if (ch >= '1' && ch <= '9') return static_cast<std::uint8_t>(120 + (ch - '1'));
  if (ch == '0') return 129;
  if (ch == '-') return 130;
  if (ch == '=') return 131;
  if (ch == 0x7F || ch == 0x08) return 14;  // Alt+Backspace
  if (ch == 0x0D) return 28;                // Alt+Enter
  if (ch == 0x09) return 165;               // Alt+Tab
  return 0;
}

// Numeric parameters of a control sequence; an empty one reads as -1.
struct Params {
  std::array<int, 8> Values{};
  int Count = 0;
  int At(int i, int missing) const { return i < Count && Values[i] >= 0 ? Values[i] : missing; }
};

Params ParseParams(std::string_view text) {
  Params p;
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 100000);
    } else if (c == ';' || c == ':') {
      if (p.Count < static_cast<int>(p.Values.size())) p.Values[p.Count++] = value;
      value = -1;
    }
  }
  if (p.Count < static_cast<int>(p.Values.size())) p.Values[p.Count++] = value;
  return p;
}

int ModifiersOf(const Params& p, int index) {
  const int m = p.At(index, 1);
  return m >= 1 ? m - 1 : 0;
}

std::optional<InputEvent> TildeKey(int number, int modifiers) {
  switch (number) {
    case 1: case 7: return WithModifiers(HomeKey, modifiers);
    case 2: return WithModifiers(InsKey, modifiers);
    case 3: return WithModifiers(DelKey, modifiers);
    case 4: case 8: return WithModifiers(EndKey, modifiers);
    case 5: return WithModifiers(PgUpKey, modifiers);
    case 6: return WithModifiers(PgDnKey, modifiers);
    case 11: case 12: case 13: case 14: case 15: return WithModifiers(FunctionKey(number - 10), modifiers);
    case 17: case 18: case 19: case 20: case 21: return WithModifiers(FunctionKey(number - 11), modifiers);
    case 23: return WithModifiers(F11Key, modifiers);
    case 24: return WithModifiers(F12Key, modifiers);
    default: return std::nullopt;
  }
}

// Keys ending in a letter, after CSI or SS3.
std::optional<InputEvent> LetterKey(char final, int modifiers) {
  switch (final) {
    case 'A': return WithModifiers(UpKey, modifiers);
    case 'B': return WithModifiers(DownKey, modifiers);
    case 'C': return WithModifiers(RightKey, modifiers);
    case 'D': return WithModifiers(LeftKey, modifiers);
    case 'H': return WithModifiers(HomeKey, modifiers);
    case 'F': return WithModifiers(EndKey, modifiers);
    case 'Z': return WithModifiers(ShiftTabKey, modifiers);
    case 'P': case 'Q': case 'R': case 'S': return WithModifiers(FunctionKey(final - 'P' + 1), modifiers);
    default: return std::nullopt;
  }
}

// The terminal's answers to the program's requests, by their marker, intermediate
// bytes and final byte.
std::optional<InputEvent> Reply(char marker, std::string_view intermediates, char final, const Params& p) {
  if (marker != '?') return std::nullopt;
  if (final == 'c' && intermediates.empty()) return InputEvent::DeviceAttributes();
  if (final == 'y' && intermediates == "$" && p.Count == 2) return InputEvent::ModeState(p.At(0, 0), p.At(1, 0));
  // DECXCPR's answer, CSI ? row ; col R (xterm adds the page: CSI ? row ; col ; 1 R).
  if (final == 'R' && intermediates.empty() && p.Count >= 2 && p.At(0, -1) > 0 && p.At(1, -1) > 0)
    return InputEvent::CursorAt(p.At(0, 1), p.At(1, 1));
  return std::nullopt;
}

}  // namespace

std::chrono::milliseconds InputParser::EscDelayFromEnvironment() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return DefaultEscDelay;
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 0) return DefaultEscDelay;
  return std::chrono::milliseconds(std::min(ms, 10000L));
}

void InputParser::Push(std::string_view bytes, TimePoint now) {
  if (bytes.empty()) return;
  if (!Pending()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.append(bytes);
  lastPush_ = now;
}

std::optional<InputParser::TimePoint> InputParser::EscDeadline() const {
  if (!Pending()) return std::nullopt;
  return lastPush_ + escDelay_;
}

std::optional<InputEvent> InputParser::TakeLoneEsc() {
  if (!HoldsLoneEsc()) return std::nullopt;
  ++start_;
  return InputEvent::Char(Esc);
}

std::optional<InputEvent> InputParser::Take(TimePoint now) {
  while (Pending()) {
    const bool expired = now >= lastPush_ + escDelay_;
    const Step step = ParseOne(std::string_view(buffer_).substr(start_), expired);
    if (step.Result == Outcome::NeedMore) return std::nullopt;
    start_ += step.Used;
    if (start_ > 4096) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    if (step.Result == Outcome::Event) {
      if (step.Event.Type == InputEvent::Kind::Reply) replyBytes_ += step.Used;
      return step.Event;
    }
  }
  return std::nullopt;
}

InputParser::Step InputParser::ParseOne(std::string_view s, bool expired) {
  const auto b = static_cast<std::uint8_t>(s[0]);
  if (b == Esc) return ParseEscape(s, expired);
  if (b >= 0x80) {
    char32_t cp = 0;
    const std::size_t used = DecodeUtf8(s, cp);
    if (used == 0) return expired ? Step{Outcome::Swallowed, s.size(), {}} : Step{};
    const auto code = UnicodeToCp437(cp);
    if (!code) return {Outcome::Swallowed, used, {}};
    return {Outcome::Event, used, InputEvent::Char(*code)};
  }
  InputEvent event = InputEvent::Char(b);
  if (b == 0x7F || b == 0x08) event = InputEvent::Char(8);   // Backspace, either way terminals send it
  else if (b == 0x0D) event = InputEvent::Char(13);  // Enter; 10 stays Ctrl+J, which no terminal sends for it
  else if (b == 0x00) event = InputEvent::Extended(3);        // Ctrl+2 / Ctrl+Space
  return {Outcome::Event, 1, event};
}

InputParser::Step InputParser::ParseEscape(std::string_view s, bool expired) {
  if (s.size() == 1) return expired ? Step{Outcome::Event, 1, InputEvent::Char(Esc)} : Step{};
  const auto next = static_cast<std::uint8_t>(s[1]);
  if (next == '[') return ParseCsi(s, expired);
  if (next == 'O') return ParseSs3(s, expired);
  if (HeldEsc(next)) return {Outcome::Event, 1, InputEvent::Char(Esc)};
  if (next == ']' || next == '_' || next == '^') {
    // A string sequence (a terminal's report): up to BEL or ESC backslash.
    for (std::size_t i = 2; i < s.size() && i < LongestSequence; ++i) {
      if (s[i] == '\a') return {Outcome::Swallowed, i + 1, {}};
      if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\') return {Outcome::Swallowed, i + 2, {}};
    }
    if (s.size() >= LongestSequence || expired) return {Outcome::Swallowed, s.size(), {}};
    return {};
  }
  if (next == Esc) return {Outcome::Event, 1, InputEvent::Char(Esc)};  // Esc, Esc
  if (next >= 0x80) return {Outcome::Swallowed, 1, {}};  // the character after it stands alone
  if (const std::uint8_t alt = AltScan(next)) return {Outcome::Event, 2, InputEvent::Extended(alt)};
  return {Outcome::Swallowed, 2, {}};
}

bool InputParser::HeldEsc(std::uint8_t next) const {
  // Esc [ and Esc O start the keys' own sequences, under screen too.
  return escThenKey_ == EscThenKey::IsTwoKeys && next >= 0x20 && next <= 0x7F;  // printable, or DEL
}

InputParser::Step InputParser::ParseSs3(std::string_view s, bool expired) {
  // ESC O alone is Alt+O once the delay has passed.
  std::size_t i = 2;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;  // old xterm: ESC O 5 A
  if (i >= s.size()) {
    if (!expired) return {};
    if (s.size() == 2 && escThenKey_ == EscThenKey::IsTwoKeys) return {Outcome::Event, 1, InputEvent::Char(Esc)};
    if (s.size() == 2) return {Outcome::Event, 2, InputEvent::Extended(AltScan('O'))};
    return {Outcome::Swallowed, s.size(), {}};
  }
  const char final = s[i];
  const int modifiers = i > 2 ? std::max(0, s[i - 1] - '1') : 0;
  const std::size_t used = i + 1;
  if (auto key = LetterKey(final, modifiers)) return {Outcome::Event, used, *key};
  switch (final) {
    case 'M': return {Outcome::Event, used, InputEvent::Char(13)};  // keypad Enter
    case 'a': return {Outcome::Event, used, InputEvent::Extended(UpKey.Ctrl)};  // rxvt Ctrl+arrows
    case 'b': return {Outcome::Event, used, InputEvent::Extended(DownKey.Ctrl)};
    case 'c': return {Outcome::Event, used, InputEvent::Extended(RightKey.Ctrl)};
    case 'd': return {Outcome::Event, used, InputEvent::Extended(LeftKey.Ctrl)};
    default: break;
  }
  // The keypad in application mode: SS3 j..y are * + , - . / 0..9; SS3 X is =.
  static constexpr std::string_view Keypad = "*+,-./0123456789";
  if (final >= 'j' && final <= 'y') {
    return {Outcome::Event, used, InputEvent::Char(static_cast<std::uint8_t>(Keypad[final - 'j']))};
  }
  if (final == 'X') return {Outcome::Event, used, InputEvent::Char('=')};
  if (static_cast<std::uint8_t>(final) < 0x20) return {Outcome::Swallowed, i, {}};  // not a sequence
  return {Outcome::Swallowed, used, {}};
}

InputParser::Step InputParser::ParseCsi(std::string_view s, bool expired) {
  if (s.size() < 3 && expired && escThenKey_ == EscThenKey::IsTwoKeys) return {Outcome::Event, 1, InputEvent::Char(Esc)};
  if (s.size() < 3) return expired ? Step{Outcome::Swallowed, s.size(), {}} : Step{};
  if (s[2] == '[') {  // Linux console F1..F5: CSI [ A .. CSI [ E
    if (s.size() < 4) return expired ? Step{Outcome::Swallowed, s.size(), {}} : Step{};
    if (s[3] >= 'A' && s[3] <= 'E') return {Outcome::Event, 4, InputEvent::Extended(FunctionKey(s[3] - 'A' + 1).Plain)};
    return {Outcome::Swallowed, 4, {}};
  }
  if (s[2] == 'M') {  // X10 mouse: CSI M and three bytes, each value + 32
    if (s.size() < 6) return expired ? Step{Outcome::Swallowed, s.size(), {}} : Step{};
    const int code = static_cast<std::uint8_t>(s[3]) - 32;
    const int x = static_cast<std::uint8_t>(s[4]) - 32;
    const int y = static_cast<std::uint8_t>(s[5]) - 32;
    return MouseReport(code, x, y, (code & 3) == 3 && !(code & 64), 6);
  }
  std::size_t i = 2;
  char marker = 0;
  if (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?') marker = s[i++];
  const std::size_t paramsStart = i;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
  const std::size_t paramsEnd = i;
  // rxvt ends its Shift sequences with '$', which is otherwise an intermediate byte
  // (as in a mode's state, CSI ? 2026 ; 2 $ y, which is taken whole).
  const bool rxvtShift = i < s.size() && s[i] == '$' && paramsEnd > paramsStart && marker == 0;
  if (!rxvtShift) {
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
  }
  if (i >= s.size()) {
    if (expired || s.size() >= LongestSequence) return {Outcome::Swallowed, s.size(), {}};
    return {};
  }
  const char final = s[i];
  if (!((final >= 0x40 && final <= 0x7E) || final == '$')) {
    return {Outcome::Swallowed, i, {}};  // broken off: the byte that broke it stands alone
  }
  const std::size_t used = i + 1;
  const bool hasIntermediate = i > paramsEnd && final != '$';
  const Params p = ParseParams(s.substr(paramsStart, paramsEnd - paramsStart));
  if (marker == '<' && (final == 'M' || final == 'm') && !hasIntermediate) {
    if (p.Count < 3) return {Outcome::Swallowed, used, {}};
    return MouseReport(p.At(0, 0), p.At(1, 1), p.At(2, 1), final == 'm', used);
  }
  if (auto reply = Reply(marker, s.substr(paramsEnd, i - paramsEnd), final, p)) return {Outcome::Event, used, *reply};
  if (marker != 0 || hasIntermediate) return {Outcome::Swallowed, used, {}};
  if (final == 'M' && p.Count == 3) {  // urxvt mouse: CSI b;x;y M with b + 32
    const int code = p.At(0, 32) - 32;
    return MouseReport(code, p.At(1, 1), p.At(2, 1), (code & 3) == 3 && !(code & 64), used);
  }
  std::optional<InputEvent> key;
  switch (final) {
    case '~': key = TildeKey(p.At(0, -1), ModifiersOf(p, 1)); break;
    case '^': key = TildeKey(p.At(0, -1), ModCtrl); break;           // rxvt Ctrl
    case '@': key = TildeKey(p.At(0, -1), ModCtrl | ModShift); break;  // rxvt Ctrl+Shift
    case '$': key = TildeKey(p.At(0, -1), ModShift); break;          // rxvt Shift
    case 'a': key = InputEvent::Extended(UpKey.Shift); break;        // rxvt Shift+arrows
    case 'b': key = InputEvent::Extended(DownKey.Shift); break;
    case 'c': key = InputEvent::Extended(RightKey.Shift); break;
    case 'd': key = InputEvent::Extended(LeftKey.Shift); break;
    // st in normal keypad mode: Ctrl+End as CSI J, Shift+Home as CSI 2J, Shift+End
    // as CSI K (the PC gives Shift+Home and Shift+End as Home and End).
    case 'J':
      if (p.At(0, -1) < 0) key = InputEvent::Extended(EndKey.Ctrl);
      else if (p.At(0, -1) == 2) key = InputEvent::Extended(HomeKey.Shift);
      break;
    case 'K':
      if (p.At(0, -1) < 0) key = InputEvent::Extended(EndKey.Shift);
      break;
    default: key = LetterKey(final, p.Count >= 2 ? ModifiersOf(p, 1) : 0); break;
  }
  if (!key) return {Outcome::Swallowed, used, {}};
  return {Outcome::Event, used, *key};
}

InputParser::Step InputParser::MouseReport(int code, int x, int y, bool release, std::size_t used) {
  if (code < 0 || (code & 128)) return {Outcome::Swallowed, used, {}};  // the extra buttons
  const int row = std::clamp(y, 1, ScreenRows), col = std::clamp(x, 1, ScreenCols);
  if (code & 64) {
    // The wheel: a notch has no release, and the buttons held stay held. A wheel
    // report with the motion bit is no wheel a terminal sends.
    const int button = code & 3;
    if (release || (code & 32) || button > 1) return {Outcome::Swallowed, used, {}};
    return {Outcome::Event, used, InputEvent::WheelAt(row, col, buttons_, button == 0 ? -1 : 1)};
  }
  const int button = code & 3;
  const std::uint16_t bit = button == 0 ? 1 : button == 1 ? 4 : button == 2 ? 2 : 0;
  if (release) {
    buttons_ = bit == 0 ? 0 : static_cast<std::uint16_t>(buttons_ & ~bit);
  } else if (bit == 0) {
    buttons_ = 0;  // a move with no button held
  } else {
    buttons_ = static_cast<std::uint16_t>(buttons_ | bit);
  }
  return {Outcome::Event, used, InputEvent::MouseAt(row, col, buttons_)};
}

}  // namespace tui::platform
