// The README's pictures, taken from the program itself: it runs on the in-memory machine with a
// scripted candidate (the menu, an artist application typed at a typist's pace, back to the menu,
// Escape), and the screens it presented are written as XBin files (80x25 cells with the sixteen
// text colours of that moment's colour block), which tools/screenshots.sh renders in the VGA font.
//
//   screenshot_tool OUTDIR
//
// writes OUTDIR/title.xb, menu.xb, form.xb, saved.xb and exit.xb, the stills; and OUTDIR/startup/
// and OUTDIR/selection/, the start-up (fade out, title faded in, the pause, the menu) and the
// artist item's selection animation as frames 001.xb, 002.xb, ..., each with NNN.txt, how long it
// is shown ("delay=N/100"), and 000.xb, the last frame again, for the image's still form. The
// frames are what the screen showed every 20 ms of the program's own clock, a frame shown as long
// as its picture stays the same. The saved application goes to the current directory.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "display/screen.h"
#include "memory_backend.h"
#include "shell/program.h"

namespace {

// When the candidate acts, on the program's clock (ms).
constexpr std::int64_t kEnterAt = 2000;     // the menu has been up since 552 ms
constexpr std::int64_t kTypingFrom = 3500;  // the form has been waiting since before
constexpr std::int64_t kKeyEvery = 90;      // a typist's pace
constexpr std::int64_t kTick = 20;          // the animations' frame step: 1/50 s
constexpr std::int64_t kHoldLast = 2000;    // an animation's last picture stays this long

struct Script {
  std::int64_t at = kTypingFrom;
  std::int64_t half_answered = 0;  // the moment of the "form half answered" still
  std::int64_t saved = 0;          // ... of the "app saved as" still
  std::int64_t escape = 0;
};

void Type(MemoryBackend& backend, Script& s, std::string_view text) {
  for (char c : text) backend.AddKeys({static_cast<unsigned char>(c)}, s.at += kKeyEvery);
}

void Field(MemoryBackend& backend, Script& s, std::string_view text) {
  Type(backend, s, text);
  backend.AddKeys({13}, s.at += kKeyEvery);
}

Script Candidate(MemoryBackend& backend) {
  Script s;
  backend.AddKeys({13}, kEnterAt);
  for (std::string_view answer : {"pixel ghost", "ann lee", "17", "01-02-79", "pg"})
    Field(backend, s, answer);
  Type(backend, s, "555-01");
  s.half_answered = s.at + kKeyEvery / 2;
  Field(backend, s, "01");
  for (std::string_view answer : {"555-0102", "3", "12", "ansi, ascii, pixels", "i draw",
                                  "every night", "on a 386", "please"})
    Field(backend, s, answer);
  s.saved = s.at + 1500;
  backend.AddKeys({' '}, s.saved + 1);
  s.escape = s.saved + 1500;
  backend.AddKeys({27}, s.escape);
  return s;
}

// The frame on the screen at `at`: the last one presented by then.
const Frame& ShownAt(const std::vector<Frame>& frames, std::int64_t at) {
  const Frame* shown = &frames.front();
  for (const Frame& f : frames) {
    if (f.time > at) break;
    shown = &f;
  }
  return *shown;
}

// XBin: the header, the 16 text colours (6-bit components), then character and attribute pairs.
std::string XBin(const Frame& frame) {
  std::string out = "XBIN\x1a";
  const auto word = [&out](int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  word(kScreenColumns);
  word(kScreenRows);
  out += static_cast<char>(16);  // font height
  out += static_cast<char>(1);   // a palette follows; the default font; blink bit as blink
  for (Byte reg : kTextColourRegister)
    for (int c = 0; c < 3; ++c) out += static_cast<char>(frame.palette[3u * reg + c] & 63);
  for (const Cell& cell : frame.cells) {
    out += static_cast<char>(cell.character);
    out += static_cast<char>(cell.attribute);
  }
  return out;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f)) {
    std::fprintf(stderr, "screenshot_tool: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

bool SamePicture(const Frame& a, const Frame& b) {
  if (a.cells != b.cells) return false;
  for (Byte reg : kTextColourRegister)
    for (int c = 0; c < 3; ++c)
      if (a.palette[3u * reg + c] != b.palette[3u * reg + c]) return false;
  return true;
}

// The screen every kTick from `from` to `to`, runs of the same picture as one frame; the last
// shown kHoldLast longer.
void Animation(const std::vector<Frame>& frames, std::int64_t from, std::int64_t to,
               const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::vector<const Frame*> shown;
  std::vector<std::int64_t> lengths;
  for (std::int64_t t = from; t < to; t += kTick) {
    const Frame& f = ShownAt(frames, t);
    if (!shown.empty() && SamePicture(*shown.back(), f)) {
      lengths.back() += kTick;
    } else {
      shown.push_back(&f);
      lengths.push_back(kTick);
    }
  }
  lengths.back() += kHoldLast;
  // 000.xb, the last picture again: what a viewer that does not animate shows.
  WriteFile(folder / "000.xb", XBin(*shown.back()));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%03zu", i + 1);
    WriteFile(folder / (std::string(name) + ".xb"), XBin(*shown[i]));
    WriteFile(folder / (std::string(name) + ".txt"),
              "delay=" + std::to_string(lengths[i] / 10) + "/100\n");
  }
}

// The moment the program first waits for a key at or after `from`.
std::int64_t FirstKeyWait(const std::vector<Frame>& frames, std::int64_t from) {
  for (const Frame& f : frames)
    if (f.time >= from && f.wait_ms == 0) return f.time;
  return frames.back().time;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screenshot_tool OUTDIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);

  MemoryBackend backend;
  const Script script = Candidate(backend);
  int code = -1;
  try {
    RunProgram(backend);
  } catch (const ProgramEnded& end) {
    code = end.code;
  } catch (const ScriptExhausted&) {
  }
  const std::vector<Frame>& frames = backend.frames;
  if (code != 0 || frames.empty()) {
    std::fprintf(stderr, "screenshot_tool: the scripted run ended with %d, not by Escape\n", code);
    return 1;
  }

  // The title: the frame held for the pause after its fade-in.
  const Frame* title = nullptr;
  for (const Frame& f : frames)
    if (f.wait_ms == 300) title = &f;
  if (!title) {
    std::fprintf(stderr, "screenshot_tool: no pause after the title\n");
    return 1;
  }
  const std::int64_t menu_up = FirstKeyWait(frames, title->time + 1);
  WriteFile(out / "title.xb", XBin(*title));
  WriteFile(out / "menu.xb", XBin(ShownAt(frames, kEnterAt - 1)));
  WriteFile(out / "form.xb", XBin(ShownAt(frames, script.half_answered)));
  WriteFile(out / "saved.xb", XBin(ShownAt(frames, script.saved)));
  WriteFile(out / "exit.xb", XBin(frames.back()));

  Animation(frames, 0, menu_up + kTick, out / "startup");
  Animation(frames, kEnterAt - 500, FirstKeyWait(frames, kEnterAt) + kTick, out / "selection");
  return 0;
}
