// The kit's drawing on the headless screen: one help line of markup, the help box
// opening with its animation (the 2 ms waits run on the virtual clock, so this is the
// drawing alone), and the farewell wipe.
#include <benchmark/benchmark.h>

#include "tui/markup.h"
#include "tui/platform/testing/headless.h"
#include "tui/screen.h"

namespace {

struct Kit {
  tui::platform::Headless host;
  Kit() {
    tui::platform::UseHost(host);
    tui::StartKit();
  }
};

void BM_WriteMarkupHelpLine(benchmark::State& state) {
  Kit kit;
  tui::CurrentAttr = 0x6F;
  for (auto _ : state)
    tui::WriteMarkup(3, 7, "   ~CThe ~nENTER~C key will ~Wpick up ~Ca record and allow you to move it");
}
BENCHMARK(BM_WriteMarkupHelpLine);

void BM_DrawBoxHelpExplode(benchmark::State& state) {
  Kit kit;
  for (auto _ : state) {
    tui::DrawBox(2, 5, 22, 70, 0x6F, 0x6F, tui::BoxStyles[2], true, true, true);
    kit.host.SpeakerLog.clear();
  }
}
BENCHMARK(BM_DrawBoxHelpExplode);

void BM_FarewellWipe(benchmark::State& state) {
  Kit kit;
  for (auto _ : state) tui::FarewellWipe("Thank you for using Dialshift");
}
BENCHMARK(BM_FarewellWipe);

}  // namespace

BENCHMARK_MAIN();
