// The real program in a pseudo-terminal, measured as a user meets it, each figure
// beside a yardstick measured in the same run on the same harness:
// - the time from start to the first complete screen, and the peak memory then,
//   for the program with 999 entries (and the demo directory), for the floor (a
//   program that only paints one screen of about 3 KB and waits) and for minicom;
// - a sort by each key on 999 entries, from the key to the last byte written,
//   beside a page down on the same list; the undo of a sort and a find that goes
//   round the list, the same way;
// - the bytes written for a cursor step, a page down and a sort;
// - wake-ups and processor time while idle and while a mouse button is held
//   still on the list, and the pace of the auto-repeat of a held arrow;
// - the pace of an entry carried beyond the list's edge, with and without sound;
// - F1, Esc and the exit in bytes and time, locally and over a 9600 bit/s link
//   (the output read at once and shown at 960 bytes a second, the terminal
//   answering the program's requests as it shows them).
// The programs compared are started in turn, round after round, and each figure is
// the median of its rounds, so a machine busy with other work loads them alike.
// DIALSHIFT_PROGRAM measures another build of the program instead of this one;
// DIALSHIFT_BASELINE adds another build's start beside this one's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/measured_run.h"
#include "end_to_end/program_run.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "tools/demo_directory.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::VtermScreen;
using Clock = std::chrono::steady_clock;
using ScreenTest = std::function<bool(const VtermScreen&)>;
using bench_support::Median;

const std::string Program = bench_support::MeasuredProgram();
const std::string Floor = FLOOR_PROGRAM;
constexpr PtySession::Millis Patience{20000};
constexpr int FullDirectory = 999;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A program on PATH, or "" where there is none.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

// The demo directory, or one of Count entries made the same way.
std::string DirectoryOf(int count) {
  if (count == demo::EntryCount) return demo::MakeDemoDirectory();
  std::string file = demo::MakeDemoDirectory().substr(0, demo::HeaderSize);
  file[6] = static_cast<char>(count & 0xFF);
  file[7] = static_cast<char>(count >> 8);
  demo::Sequence random(0x0D1A1u);
  for (int k = 1; k <= count; ++k) file += demo::MakeEntry(random, k);
  return file;
}

using program_run::CarryMarkerShown;
using program_run::CursorEntry;
using program_run::NumberAt;
using program_run::TopEntry;

// The main screen is complete: the last list line, the scroll bar's arrows, the
// cursor bar on entry 1 and the last button drawn.
bool MainScreenComplete(const VtermScreen& v) {
  return v.RowText(21).find("Exit") != std::string::npos && CursorEntry(v) == 1 && NumberAt(v, 23) == 18 &&
         v.CellAt(23, 66).Glyph == U'▼' && v.CellAt(6, 66).Glyph == U'▲';
}

// One program started in a pseudo-terminal of its own, in a directory of its own.
class Run {
 public:
  // The directory holds a dialing directory of Count entries (none for 0).
  explicit Run(int count = 0) {
    if (count > 0) std::ofstream(dir_.File("TELIX.FON"), std::ios::binary) << DirectoryOf(count);
  }

  // Starts Path; the time until Complete holds on the screen, -1 when it never does.
  double Start(const std::string& path, PtyOptions options, const ScreenTest& complete) {
    options.Cwd = dir_.Path().string();
    // Measured as users run it: no announcements of its waits for the tests.
    options.IdleMarks = false;
    const auto begin = Clock::now();
    pty_ = PtySession::Start(path, options);
    if (!pty_ || !pty_->WaitFor(complete, Patience)) return -1;
    return Milliseconds(Clock::now() - begin);
  }
  double StartDialshift(const std::string& path = Program) {
    PtyOptions options;
    options.Args = {"/NS"};
    return Start(path, options, MainScreenComplete);
  }

  PtySession& Pty() { return *pty_; }
  const std::filesystem::path& Dir() const { return dir_.Path(); }

  // Reads the program's output until it has been quiet for Quiet.
  void Settle(PtySession::Millis quiet = PtySession::Millis(150)) {
    std::size_t seen = pty_->Output().size();
    auto lastChange = Clock::now();
    const auto until = Clock::now() + Patience;
    while (Clock::now() - lastChange < quiet && Clock::now() < until) {
      pty_->WaitFor([](const VtermScreen&) { return false; }, PtySession::Millis(10));
      if (pty_->Output().size() != seen) {
        seen = pty_->Output().size();
        lastChange = Clock::now();
      }
    }
  }

  // Types Key once the output is quiet; the time from the key to the last byte
  // the program wrote for it (Effect holding on the screen), -1 when it never does.
  // Phases, when given: the time from the key to the first byte read, and the
  // number of reads the answer came in.
  struct Phases {
    std::vector<double> FirstByteMs;
    std::vector<double> Reads;
  };
  double KeyToLastByte(const std::string& key, const ScreenTest& effect, Phases* phases = nullptr) {
    Settle();
    const auto sent = Clock::now();
    pty_->Send(key);
    if (!pty_->WaitFor(effect, Patience)) return -1;
    Settle();
    if (phases) {
      phases->FirstByteMs.push_back(Milliseconds(pty_->FirstOutputAt() - sent));
      phases->Reads.push_back(static_cast<double>(pty_->ReadsSinceSend()));
    }
    return Milliseconds(pty_->LastOutputAt() - sent);
  }

  // The bytes the program writes for one key, from the key to quiet output.
  long BytesFor(const std::string& key, const ScreenTest& effect) {
    Settle();
    const std::size_t before = pty_->Output().size();
    pty_->Send(key);
    if (!pty_->WaitFor(effect, Patience)) return -1;
    Settle();
    return static_cast<long>(pty_->Output().size() - before);
  }

  // As Settle, and until the terminal has shown all it was sent.
  void SettleShown() {
    do Settle();
    while (!pty_->AllShown());
    Settle();
  }

  // Keeps reading the terminal for Seconds.
  void Watch(double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) pty_->WaitFor([](const VtermScreen&) { return false; }, PtySession::Millis(50));
  }

 private:
  testing_support::TempDir dir_;
  std::unique_ptr<PtySession> pty_;
};

// --- Start to the first complete screen --------------------------------------

struct Contender {
  const char* Name;
  std::function<double(std::vector<long>& rss)> StartOnce;
};

double StartAndNoteMemory(Run& run, double ms, std::vector<long>& rss) {
  if (ms >= 0) rss.push_back(run.Pty().PeakRssKb());
  return ms;
}

void BM_StartToFirstScreen(benchmark::State& state) {
  const std::string minicom = OnPath("minicom");
  std::vector<Contender> contenders = {
      {"dialshift_999",
       [](std::vector<long>& rss) {
         Run run(FullDirectory);
         return StartAndNoteMemory(run, run.StartDialshift(), rss);
       }},
      {"dialshift_96",
       [](std::vector<long>& rss) {
         Run run(demo::EntryCount);
         return StartAndNoteMemory(run, run.StartDialshift(), rss);
       }},
      {"floor",
       [](std::vector<long>& rss) {
         Run run;
         const double ms = run.Start(Floor, {}, [](const VtermScreen& v) { return v.RowText(25).find("END") != std::string::npos; });
         return StartAndNoteMemory(run, ms, rss);
       }},
  };
  // Another build of the program to set beside this one (DIALSHIFT_BASELINE), so a
  // change is measured in the same run.
  if (const char* baseline = std::getenv("DIALSHIFT_BASELINE"); baseline && *baseline) {
    contenders.push_back({"baseline_999", [path = std::string(baseline)](std::vector<long>& rss) {
                            Run run(FullDirectory);
                            return StartAndNoteMemory(run, run.StartDialshift(path), rss);
                          }});
  }
  if (!minicom.empty()) {
    contenders.push_back({"minicom", [minicom](std::vector<long>& rss) {
                            Run run;
                            PtyOptions options;
                            options.Args = {"-o", "-D", "/dev/null"};
                            options.Env["HOME"] = run.Dir().string();  // no settings of the user's
                            options.Env["MINICOM"] = std::nullopt;
                            const double ms = run.Start(minicom, options, [](const VtermScreen& v) {
                              return v.ScreenContains("Press CTRL-A Z for help on special keys") &&
                                     v.RowText(25).find("Minicom") != std::string::npos;
                            });
                            return StartAndNoteMemory(run, ms, rss);
                          }});
  }
  const int rounds = static_cast<int>(state.range(0));
  std::vector<std::vector<double>> times(contenders.size());
  std::vector<std::vector<long>> memory(contenders.size());
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t k = 0; k < contenders.size(); ++k) {
        const std::size_t c = (k + static_cast<std::size_t>(round)) % contenders.size();  // a new order each round
        const double ms = contenders[c].StartOnce(memory[c]);
        if (ms < 0) {
          state.SkipWithError((std::string(contenders[c].Name) + ": no complete first screen").c_str());
          return;
        }
        times[c].push_back(ms);
      }
    }
  }
  std::vector<double> medians, peaks;
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    medians.push_back(Median(times[c]));
    state.counters[std::string(contenders[c].Name) + "_ms"] = medians.back();
    std::vector<double> kb(memory[c].begin(), memory[c].end());
    peaks.push_back(Median(kb));
    state.counters[std::string(contenders[c].Name) + "_peak_rss_kb"] = peaks.back();
  }
  state.counters["999_vs_floor"] = medians[0] / medians[2];
  state.counters["999_rss_over_floor_kb"] = peaks[0] - peaks[2];
  if (contenders.back().Name == std::string("minicom")) state.counters["999_vs_minicom"] = medians[0] / medians.back();
  else state.counters["minicom_missing"] = 1;
}
BENCHMARK(BM_StartToFirstScreen)->Arg(31)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- A sort against a page down, key to last byte ----------------------------

void BM_SortAgainstPageDown(benchmark::State& state) {
  const std::string pageDown = "\x1b[6~";
  struct Sort {
    const char* Name;
    std::string Key;
    std::vector<double> Ms;
    Run::Phases Phases;
  };
  std::vector<Sort> sorts = {{"f5", "\x1b[15~", {}, {}}, {"f6", "\x1b[17~", {}, {}}, {"f7", "\x1b[18~", {}, {}}};
  std::vector<double> pages;
  Run::Phases pagePhases;
  // A page down from the first page shows entry 19 on the first list row; a sort
  // (made from the second page) brings entry 1 back there, the notice gone.
  const ScreenTest paged = [](const VtermScreen& v) { return TopEntry(v) == 19; };
  const ScreenTest sorted = [](const VtermScreen& v) {
    return TopEntry(v) == 1 && CursorEntry(v) == 1 && !v.ScreenContains("Please Wait");
  };
  const int rounds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Run run(FullDirectory);
    if (run.StartDialshift() < 0) {
      state.SkipWithError("the main screen did not come up");
      return;
    }
    for (int round = 0; round < rounds; ++round) {
      for (Sort& sort : sorts) {
        const double page = run.KeyToLastByte(pageDown, paged, &pagePhases);
        const double ms = run.KeyToLastByte(sort.Key, sorted, &sort.Phases);
        if (page < 0 || ms < 0) {
          state.SkipWithError("a key did not show its effect");
          return;
        }
        pages.push_back(page);
        sort.Ms.push_back(ms);
      }
    }
  }
  const double page = Median(pages);
  state.counters["pgdn_ms"] = page;
  state.counters["pgdn_first_byte_ms"] = Median(pagePhases.FirstByteMs);
  state.counters["pgdn_reads"] = Median(pagePhases.Reads);
  for (const Sort& sort : sorts) {
    state.counters[std::string(sort.Name) + "_ms"] = Median(sort.Ms);
    state.counters[std::string(sort.Name) + "_vs_pgdn"] = Median(sort.Ms) / page;
    state.counters[std::string(sort.Name) + "_first_byte_ms"] = Median(sort.Phases.FirstByteMs);
    state.counters[std::string(sort.Name) + "_reads"] = Median(sort.Phases.Reads);
  }
}
BENCHMARK(BM_SortAgainstPageDown)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- Undo of a sort and a find round the list, against a page down -----------

void BM_UndoAndFindAgainstPageDown(benchmark::State& state) {
  const std::string pageDown = "\x1b[6~", sortByName = "\x1b[15~", backspace = "\x7f", f3 = "\x1bOR";
  std::vector<double> undoPages, undos, findPages, finds;
  const int rounds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Run run(FullDirectory);
    // Entry 1 alone holds the text looked for.
    std::string file = DirectoryOf(FullDirectory);
    demo::PutField(file, demo::HeaderSize, 25, "Zz Needle Zz", '\0');
    std::ofstream(run.Dir() / "TELIX.FON", std::ios::binary) << file;
    if (run.StartDialshift() < 0) {
      state.SkipWithError("the main screen did not come up");
      return;
    }
    const auto at = [](int line) {
      return [line](const VtermScreen& v) {
        return TopEntry(v) == line && CursorEntry(v) == line && !v.ScreenContains("Please Wait");
      };
    };
    // A page down, then a sort, then its undo: the page the sort left comes back.
    for (int round = 0; round < rounds; ++round) {
      const int line = 1 + 18 * (round + 1);
      const double page = run.KeyToLastByte(pageDown, at(line));
      const double sorted = run.KeyToLastByte(sortByName, at(1));
      const double undo = run.KeyToLastByte(backspace, at(line));
      if (page < 0 || sorted < 0 || undo < 0) {
        state.SkipWithError("a key did not show its effect");
        return;
      }
      undoPages.push_back(page);
      undos.push_back(undo);
    }
    // The text asked for once, from the second page: the search goes round to entry 1.
    bool asked = run.KeyToLastByte(pageDown, at(1 + 18 * (rounds + 1))) >= 0 &&
                 run.KeyToLastByte("\x06", [](const VtermScreen& v) { return v.ScreenContains("Find:"); }) >= 0;
    const std::string text = "needle";
    for (std::size_t i = 1; asked && i <= text.size(); ++i) {
      const std::string shown = "Find: " + text.substr(0, i);
      asked = run.KeyToLastByte(text.substr(i - 1, 1), [&shown](const VtermScreen& v) { return v.ScreenContains(shown); }) >= 0;
    }
    if (!asked || run.KeyToLastByte("\r", at(1)) < 0) {
      state.SkipWithError("the find box did not answer");
      return;
    }
    // A page down, then F3 from entry 19: through the 980 entries after it, round to entry 1.
    for (int round = 0; round < rounds; ++round) {
      const double page = run.KeyToLastByte(pageDown, at(19));
      const double find = run.KeyToLastByte(f3, at(1));
      if (page < 0 || find < 0) {
        state.SkipWithError("a key did not show its effect");
        return;
      }
      findPages.push_back(page);
      finds.push_back(find);
    }
  }
  state.counters["undo_pgdn_ms"] = Median(undoPages);
  state.counters["undo_sort_ms"] = Median(undos);
  state.counters["undo_sort_vs_pgdn"] = Median(undos) / Median(undoPages);
  state.counters["find_pgdn_ms"] = Median(findPages);
  state.counters["find_wrap_ms"] = Median(finds);
  state.counters["find_wrap_vs_pgdn"] = Median(finds) / Median(findPages);
}
BENCHMARK(BM_UndoAndFindAgainstPageDown)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- Bytes per command -------------------------------------------------------

void BM_BytesPerCommand(benchmark::State& state) {
  long step = 0, page = 0, sort = 0;
  for (auto _ : state) {
    Run run(demo::EntryCount);
    if (run.StartDialshift() < 0) {
      state.SkipWithError("the main screen did not come up");
      return;
    }
    step = run.BytesFor("\x1b[B", [](const VtermScreen& v) { return CursorEntry(v) == 2; });
    page = run.BytesFor("\x1b[6~", [](const VtermScreen& v) { return TopEntry(v) == 19 && CursorEntry(v) == 20; });
    sort = run.BytesFor("\x1b[15~", [](const VtermScreen& v) {
      return !v.ScreenContains("Please Wait") && TopEntry(v) == 1 && CursorEntry(v) == 1;
    });
  }
  state.counters["step_bytes"] = static_cast<double>(step);
  state.counters["pgdn_bytes"] = static_cast<double>(page);
  state.counters["sort_bytes"] = static_cast<double>(sort);
}
BENCHMARK(BM_BytesPerCommand)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- Wake-ups, processor time and the pace of held buttons -------------------

struct Holding {
  const char* Name;
  std::string Press;   // an SGR mouse report sent first ("" for none)
  ScreenTest Pressed;  // the press has shown its effect
  std::string Move;    // a report sent then, with the button still held ("" for none)
  ScreenTest Moved;
  bool Moves;          // the list keeps moving while held: its pace is measured
};

const ScreenTest Anything = [](const VtermScreen&) { return true; };
const ScreenTest Scrolled = [](const VtermScreen& v) { return TopEntry(v) > 1; };
const ScreenTest CarriesThirdEntry = [](const VtermScreen& v) { return CursorEntry(v) == 3 && CarryMarkerShown(v); };

const Holding Holdings[] = {
    {"idle", "", Anything, "", Anything, false},
    // A press on entry 3 picks it up; held still, nothing should happen.
    {"held_still_on_list", "\x1b[<0;20;8M", CarriesThirdEntry, "", Anything, false},
    // The down arrow of the scroll bar, held: the list scrolls on.
    {"held_on_down_arrow", "\x1b[<0;66;23M", Scrolled, "", Anything, true},
};

constexpr double HeldSeconds = 4.0;

void BM_WhileHeld(benchmark::State& state) {
  const Holding& holding = Holdings[state.range(0)];
  double wakeUps = 0, cpu = 0, lines = 0;
  for (auto _ : state) {
    Run run(FullDirectory);
    if (run.StartDialshift() < 0) {
      state.SkipWithError("the main screen did not come up");
      return;
    }
    run.Settle();
    for (const auto& [report, effect] : {std::pair{holding.Press, holding.Pressed}, std::pair{holding.Move, holding.Moved}}) {
      if (!report.empty()) run.Pty().Send(report);
      if (!run.Pty().WaitFor(effect, Patience)) {
        state.SkipWithError("the mouse did not show its effect");
        return;
      }
    }
    if (!holding.Moves) run.Settle();
    const long wakeBefore = run.Pty().WakeUps();
    const double cpuBefore = run.Pty().CpuSeconds();
    const int topBefore = TopEntry(run.Pty().Screen());
    run.Watch(HeldSeconds);
    wakeUps = static_cast<double>(run.Pty().WakeUps() - wakeBefore) / HeldSeconds;
    cpu = (run.Pty().CpuSeconds() - cpuBefore) / HeldSeconds * 100;
    lines = (TopEntry(run.Pty().Screen()) - topBefore) / HeldSeconds;
    state.SetIterationTime(HeldSeconds);
  }
  state.SetLabel(holding.Name);
  state.counters["wakeups_per_s"] = wakeUps;
  state.counters["cpu_percent"] = cpu;
  if (holding.Moves) state.counters["lines_per_s"] = lines;
}
BENCHMARK(BM_WhileHeld)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --- An entry carried below the list ------------------------------------------

// Entry 3 picked up and the pointer held below the list: the entry goes down one
// line per poll to the last entry, paced by nothing but the drawing and, with sound
// on, the 5 ms click of each step (played into a null sound device).
void BM_CarriedBelowTheList(benchmark::State& state) {
  const bool sound = state.range(0) != 0;
  const int rounds = static_cast<int>(state.range(1));
  std::vector<double> linesPerSecond, cpu;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      Run run(FullDirectory);
      PtyOptions options;
      if (sound) {
        const std::string conf = (run.Dir() / "asound.conf").string();
        std::ofstream(conf) << "pcm.!default { type null }\n";
        options.Env["ALSA_CONFIG_PATH"] = conf;
      } else {
        options.Args = {"/NS"};
      }
      if (run.Start(Program, options, MainScreenComplete) < 0) {
        state.SkipWithError("the main screen did not come up");
        return;
      }
      run.Settle();
      run.Pty().Send("\x1b[<0;20;8M");
      if (!run.Pty().WaitFor(CarriesThirdEntry, Patience)) {
        state.SkipWithError("the press did not pick the entry up");
        return;
      }
      run.Settle();
      const double cpuBefore = run.Pty().CpuSeconds();
      const auto begin = Clock::now();
      run.Pty().Send("\x1b[<32;20;25M");
      if (!run.Pty().WaitFor([](const VtermScreen& v) { return CursorEntry(v) == FullDirectory; }, Patience * 3)) {
        state.SkipWithError("the entry did not reach the end");
        return;
      }
      const double seconds = std::chrono::duration<double>(run.Pty().LastOutputAt() - begin).count();
      linesPerSecond.push_back((FullDirectory - 3) / seconds);
      cpu.push_back((run.Pty().CpuSeconds() - cpuBefore) / seconds * 100);
    }
  }
  state.SetLabel(sound ? "sound" : "ns");
  state.counters["lines_per_s"] = Median(linesPerSecond);
  state.counters["cpu_percent"] = Median(cpu);
}
BENCHMARK(BM_CarriedBelowTheList)->Args({0, 5})->Args({1, 5})->Iterations(1)->Unit(benchmark::kMillisecond);

// --- F1, Esc and the exit, locally and over a slow link ----------------------

// Bytes and time from a key to the last byte the terminal shows for it: F1 (the
// help box opens), Esc (it closes), Esc (the exit dialog opens), Q (the program
// ends: the shell's screen and the farewell).
void BM_BoxesAndTheExit(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));  // bytes a second shown; 0: as they come
  const int rounds = static_cast<int>(state.range(1));
  struct Step {
    const char* Name;
    std::string Key;
    ScreenTest Shown;  // empty: the program ends
    std::vector<double> Bytes, Ms;
  };
  std::vector<Step> steps = {
      {"f1", "\x1bOP", [](const VtermScreen& v) { return v.ScreenContains("Dialshift HELP") && v.ScreenContains(" Ok "); }, {}, {}},
      {"help_closed", "\x1b", [](const VtermScreen& v) { return !v.ScreenContains("Dialshift HELP") && MainScreenComplete(v); }, {}, {}},
      {"esc", "\x1b", [](const VtermScreen& v) { return v.ScreenContains("You are about to exit") && v.ScreenContains("Abort"); }, {}, {}},
      {"exit", "q", nullptr, {}, {}},
  };
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      Run run(FullDirectory);
      PtyOptions options;
      options.Args = {"/NS"};
      options.ShownBytesPerSecond = rate;
      if (run.Start(Program, options, MainScreenComplete) < 0) {
        state.SkipWithError("the main screen did not come up");
        return;
      }
      PtySession& pty = run.Pty();
      for (Step& step : steps) {
        run.SettleShown();
        const std::size_t before = pty.Output().size();
        const auto sent = Clock::now();
        pty.Send(step.Key);
        const bool shown = step.Shown ? pty.WaitFor(step.Shown, Patience * 2) : pty.WaitForExit(Patience * 2).has_value();
        if (!shown) {
          state.SkipWithError((std::string(step.Name) + ": no effect").c_str());
          return;
        }
        if (step.Shown) run.SettleShown();
        step.Bytes.push_back(static_cast<double>(pty.Output().size() - before));
        step.Ms.push_back(Milliseconds(pty.LastShownAt() - sent));
      }
    }
  }
  state.SetLabel(rate ? std::to_string(rate * 10) + " bit/s" : "local");
  for (const Step& step : steps) {
    state.counters[std::string(step.Name) + "_bytes"] = Median(step.Bytes);
    state.counters[std::string(step.Name) + "_ms"] = Median(step.Ms);
  }
}
BENCHMARK(BM_BoxesAndTheExit)->Args({0, 15})->Args({960, 3})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
