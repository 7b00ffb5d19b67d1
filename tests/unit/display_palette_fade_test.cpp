// The fades on the emulated colour block: step counts, one palette write per step followed by
// the wait, the working palette carried over, and the waiting-key cases of the fade-in.
#include <gtest/gtest.h>

#include "display/console.h"
#include "display/palette_fade.h"
#include "memory_backend.h"

namespace {

class FadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartConsole(backend);
    SavePalette();
  }
  // The ops of the fade, as letters: W a palette write, D a wait, K a key test.
  std::string Pattern() const {
    std::string s;
    for (const auto& op : backend.ops) {
      if (op.op == ConsoleOp::kWritePalette) s += 'W';
      if (op.op == ConsoleOp::kDelay) s += 'D';
      if (op.op == ConsoleOp::kKeyWaiting) s += 'K';
    }
    return s;
  }
  static std::string Repeat(const std::string& unit, int n) {
    std::string s;
    while (n-- > 0) s += unit;
    return s;
  }
  void ClearRecord() {
    backend.ops.clear();
    backend.frames.clear();
  }
  MemoryBackend backend;
};

TEST_F(FadeTest, SavePaletteKeepsTheVgaPaletteAndItsSum) {
  EXPECT_EQ(SavedPalette(), VgaTextModePalette());
  EXPECT_EQ(WorkingPalette(), SavedPalette());
  int sum = 0;
  for (Byte b : SavedPalette()) sum += b;
  EXPECT_EQ(TargetSum(), sum);
}

TEST_F(FadeTest, FadeOutFromFullWhiteTakes63StepsOfOneWriteThenTheWait) {
  ClearRecord();
  FadeOut(2);
  EXPECT_EQ(Pattern(), Repeat("WD", 63));
  EXPECT_EQ(backend.Waits(), std::vector<unsigned>(63, 2));
  EXPECT_EQ(ColourBlock(), Palette{});
  // During the first wait every component is one lower; 0 stays 0.
  const Palette& first = backend.frames.front().palette;
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i], SavedPalette()[i] == 0 ? 0 : SavedPalette()[i] - 1) << i;
}

TEST_F(FadeTest, FadeOutOnBlackTakesOneStep) {
  FadeOut(2);
  ClearRecord();
  FadeOut(2);
  EXPECT_EQ(Pattern(), "WD");
  EXPECT_EQ(ColourBlock(), Palette{});
}

TEST_F(FadeTest, FadeInFromBlackTakes63StepsThenWritesTheSavedPalette) {
  FadeOut(2);
  ClearRecord();
  FadeIn(2);
  EXPECT_EQ(Pattern(), Repeat("WDK", 62) + "WD" + "W");
  EXPECT_EQ(ColourBlock(), SavedPalette());
  EXPECT_EQ(WorkingPalette(), SavedPalette());
  // A component that reached its saved value stays there while others go on: after 21 steps
  // blue (2Ah) is not there yet and dark grey's 15h is.
  const Palette& step21 = backend.frames[20].palette;
  EXPECT_EQ(step21[3 * 1 + 2], 21);     // register 1, blue: on its way to 2Ah
  EXPECT_EQ(step21[3 * 56 + 0], 0x15);  // register 56, dark grey: arrived
  EXPECT_EQ(backend.frames[40].palette[3 * 56 + 0], 0x15);
}

TEST_F(FadeTest, FadeInWithAKeyAlreadyWaitingTakesOneStepAndLeavesTheKey) {
  FadeOut(2);
  backend.AddKeys({13});
  ClearRecord();
  FadeIn(2);
  EXPECT_EQ(Pattern(), "WDKW");
  const Palette& shown = backend.frames.front().palette;
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], SavedPalette()[i] ? 1 : 0);
  EXPECT_EQ(ColourBlock(), SavedPalette());
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 13);
}

TEST_F(FadeTest, FadeInAtTheSavedPaletteTakesOneStepThatChangesNothing) {
  ClearRecord();
  FadeIn(2);
  EXPECT_EQ(Pattern(), "WDW");
  EXPECT_EQ(backend.frames.front().palette, SavedPalette());
}

TEST_F(FadeTest, AKeyDuringTheFadeInEndsItAfterThatStepAndTheNextFadeOutJumps) {
  FadeOut(2);
  const std::int64_t start = backend.Now();
  backend.AddKeys({27}, start + 21);  // during the wait of step 11 (20 to 22 ms)
  ClearRecord();
  FadeIn(2);
  EXPECT_EQ(Pattern(), Repeat("WDK", 11) + "W");
  EXPECT_EQ(ColourBlock(), SavedPalette());
  EXPECT_EQ(WorkingPalette()[3 * 63], 11);  // white only partly raised
  ClearRecord();
  FadeOut(2);
  EXPECT_EQ(Pattern(), Repeat("WD", 11));  // starts from the partly raised values
  EXPECT_EQ(backend.frames.front().palette[3 * 63], 10);
  EXPECT_EQ(ReadKey(), 27);
}

TEST_F(FadeTest, AnAllBlackSavedPaletteGivesOneStepFades) {
  WritePalette(Palette{});
  SavePalette();
  EXPECT_EQ(TargetSum(), 0);
  ClearRecord();
  FadeOut(2);
  FadeIn(2);
  EXPECT_EQ(Pattern(),
            "WD"
            "WDW");
}

}  // namespace
