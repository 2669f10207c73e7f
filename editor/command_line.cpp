#include "editor/command_line.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "tui/host.h"
#include "tui/paths.h"
#include "tui/text.h"

namespace editor {

namespace {

struct LongOption {
  std::string_view Name;
  bool TakesValue;
  Action What;
};

constexpr LongOption LongOptions[] = {
    {"help", false, Action::Help},
    {"version", false, Action::Version},
    {"list", false, Action::List},
    {"sort", true, Action::Sort},
};

// The option a long name stands for: its whole name, or the start of one name only.
const LongOption* FindLongOption(std::string_view name) {
  const LongOption* found = nullptr;
  for (const LongOption& option : LongOptions) {
    if (name == option.Name) return &option;
    if (!name.empty() && option.Name.starts_with(name)) {
      if (found != nullptr) return nullptr;
      found = &option;
    }
  }
  return found;
}

std::optional<SortOrder> SortOrderNamed(std::string_view name) {
  const tui::Text upper = tui::UpperAscii(name);
  if (upper == "NAME") return ByName;
  if (upper == "LASTON") return ByLastOn;
  if (upper == "TIMES") return ByTimes;
  return std::nullopt;
}

// A word the DOS switches could make: "/" and pieces between slashes, each of
// which, upper-cased, begins with MONO, NS or NM ("/NSX", "/NS/NM"), or is "?" (the
// help, alone or among switches). "/", "/mnt/ns" and "/home/u/monopoly" are not.
bool SwitchShaped(std::string_view word) {
  if (!word.starts_with('/')) return false;
  for (std::size_t at = 1;;) {
    const std::size_t slash = std::min(word.find('/', at), word.size());
    const tui::Text piece = tui::UpperAscii(word.substr(at, slash - at));
    const std::string_view p(piece.data(), piece.size());
    if (!p.starts_with("MONO") && !p.starts_with("NS") && !p.starts_with("NM") && p != "?") return false;
    if (slash == word.size()) return true;
    at = slash + 1;
  }
}

std::string Quoted(std::string_view word) {
  std::string quoted(1, '\'');
  quoted.append(word).push_back('\'');
  return quoted;
}

// The words as they are read, in order: the first option that settles the run (help,
// version or a mistake) wins, as with getopt, and later words no longer count.
class Reader {
 public:
  explicit Reader(const std::vector<std::string>& words) : words_(words) {}

  Invocation Read() {
    for (next_ = 0; next_ < words_.size();) ReadWord(words_[next_++]);
    Invocation result;
    result.Switches = tui::CommandLineOf(tui::Text(JoinedSwitches()));
    if (!settled_ && paths_.size() > 1)
      Fail("more than one directory or file: " + Quoted(paths_[0]) + " and " + Quoted(paths_[1]));
    if (!settled_ && paths_.size() == 1 && paths_[0].empty()) Fail("an empty name is no directory or file");
    if (settled_) {
      result.What = *settled_;
      result.Problem = problem_;
      return result;
    }
    result.What = action_.value_or(Action::Edit);
    result.Order = order_;
    result.HasPath = !paths_.empty();
    if (result.HasPath) result.Path = paths_[0];
    return result;
  }

 private:
  void ReadWord(const std::string& word) {
    if (onlyPaths_) {
      paths_.push_back(word);
    } else if (word == "--") {
      onlyPaths_ = true;
    } else if (SwitchShaped(word) && !tui::PathExists(word)) {
      // Only a word typed exactly as an existing entry's name is a path: a switch
      // is typed in any case, and costs one look-up.
      switchWords_.push_back(word);
      if (word.find("/?") != std::string::npos) Settle(Action::Help);
    } else if (word.starts_with("--")) {
      ReadLongOption(word);
    } else if (word == "-h") {
      Settle(Action::Help);
    } else if (word.starts_with("-")) {
      Fail("unknown option " + Quoted(word));
    } else {
      paths_.push_back(word);
    }
  }

  void ReadLongOption(const std::string& word) {
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const LongOption* option = FindLongOption(name);
    if (option == nullptr) return Fail("unknown option " + Quoted(word.substr(0, equals)));
    const std::string shown = "--" + std::string(option->Name);
    std::optional<std::string> value;
    if (equals != std::string::npos) value = word.substr(equals + 1);
    if (!option->TakesValue && value) return Fail("option " + Quoted(shown) + " takes no value");
    if (option->TakesValue && !value && next_ < words_.size()) value = words_[next_++];
    switch (option->What) {
      case Action::Sort: {
        if (!value) return Fail("option '--sort' needs an order: name, laston or times");
        const auto order = SortOrderNamed(*value);
        if (!order) return Fail("unknown sort order " + Quoted(*value) + ": name, laston or times");
        return Choose(Action::Sort, *order);
      }
      case Action::List:
        return Choose(Action::List, ByName);
      default:
        return Settle(option->What);
    }
  }

  // --list or --sort: one of them, once (or again the same way).
  void Choose(Action action, SortOrder order) {
    if (action_ && (*action_ != action || order_ != order))
      return Fail("only one of --list and --sort, with one order, can be given");
    action_ = action;
    order_ = order;
  }

  void Settle(Action action) {
    if (!settled_) settled_ = action;
  }
  void Fail(const std::string& problem) {
    if (settled_) return;
    settled_ = Action::UsageError;
    problem_ = problem;
  }

  std::string JoinedSwitches() const {
    std::string tail;
    for (const std::string& word : switchWords_) tail.append(" ").append(word);
    return tail;
  }

  const std::vector<std::string>& words_;
  std::size_t next_ = 0;
  bool onlyPaths_ = false;
  std::vector<std::string> paths_;
  std::vector<std::string> switchWords_;
  std::optional<Action> action_;
  SortOrder order_ = ByName;
  std::optional<Action> settled_;
  std::string problem_;
};

// A full path without its "." names and doubled "/", which say nothing; ".." stays,
// since it means something else behind a symbolic link.
std::string Tidied(const std::string& path) {
  std::string tidy;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string_view name(path.data() + at, end - at);
    if (!name.empty() && name != ".") tidy.append(tidy.empty() && path[0] != '/' ? "" : "/").append(name);
    at = end + 1;
  }
  return tidy.empty() ? path : tidy;
}

}  // namespace

Invocation ReadInvocation(const std::vector<std::string>& words) { return Reader(words).Read(); }

bool HasSwitch(const std::string& switches, const char* name) {
  return switches.find(name) != std::string::npos;
}

std::string DirectoryFileFor(const Invocation& invocation) {
  tui::Files& files = tui::FileServices();
  if (!invocation.HasPath) return files.FullPath("TELIX.FON");
  const std::string& path = invocation.Path;
  if (path.back() == '/' || tui::DirExists(path))
    return Tidied(files.FullPath(tui::WithoutTrailingSlashes(path) + "/TELIX.FON"));
  return Tidied(files.FullPath(path));
}

}  // namespace editor
