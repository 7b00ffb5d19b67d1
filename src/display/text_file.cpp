// Text files over the file system's few operations (text_file_system.h), relative to the
// directory files go to. Each write goes straight to the temporary file, so a failure is seen by
// the check that follows it; the close flushes it to the disk before it takes its name.
#include "display/text_file.h"

#include <cstdio>
#include <cstring>

#include "display/console.h"
#include "display/text_file_system.h"

namespace {

constexpr int kMostNameNumbers = 99999;

int in_out_result = 0;
bool inbox = false;  // files go to an inbox, where no entry is ever replaced
void (*save_step_hook)(std::string_view) = nullptr;

void Fail(int number) {
  if (in_out_result == 0) in_out_result = number;
}

void ReportSaveStep(std::string_view step) {
  if (save_step_hook != nullptr) save_step_hook(step);
}

// Copies `text` into `out` (capacity `capacity`) as a C string; false when it does not fit.
bool CopyName(std::string_view text, char* out, std::size_t capacity) {
  if (text.size() >= capacity || text.find('\0') != std::string_view::npos) return false;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return true;
}

// The length of the directory part of `name`, its last '/' included; 0 when it has none.
std::size_t DirectoryPart(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Makes the file's directory entry last: after a rename, the directory is flushed too.
void FlushDirectoryOf(const char* name) {
  char path[TextFile::kNameCapacity];
  const std::size_t length = DirectoryPart(name);
  if (CopyName(length == 0 ? std::string_view(".") : std::string_view(name, length), path,
               sizeof path))
    file_system::FlushDirectory(path);
}

void WriteAll(TextFile& file, const char* data, std::size_t size) {
  if (in_out_result != 0) return;
  if (file.descriptor == file_system::kNoHandle) return Fail(file_system::kBadFile);
  if (const int error = file_system::Write(file.descriptor, data, size)) return Fail(error);
  ReportSaveStep("write");
}

// Gives the closed file `from` of an inbox the first free name derived from `name`; 0 and which
// one in `number`, or the error.
int TakeFreeName(const char* from, const char* name, int& number) {
  char target[TextFile::kNameCapacity];
  int error = file_system::kExists;
  number = 0;
  while (error == file_system::kExists && number < kMostNameNumbers) {
    ++number;
    if (DerivedName(name, number, target, sizeof target) == 0) return file_system::kNameTooLong;
    error = file_system::TakeIfFree(from, target);
  }
  return error;
}

// Gives the closed temporary file its name: the name itself (replacing what is there) outside
// an inbox, the first free derived name in one.
void TakeName(TextFile& file) {
  if (!inbox) {
    if (const int error = file_system::Replace(file.temporary, file.name)) return Fail(error);
    file.name_number = 1;
  } else {
    if (const int error = TakeFreeName(file.temporary, file.name, file.name_number))
      return Fail(error);
  }
  file.temporary[0] = '\0';
  FlushDirectoryOf(file.name);
}

constexpr char kTemporaryPrefix[] = ".quindle-apply-";
constexpr char kTemporarySuffix[] = ".tmp";

// The number of the process whose temporary file `name` is (".quindle-apply-PID-N.tmp"); 0 when
// the name is not one of them.
long ProcessOfTemporaryName(std::string_view name) {
  name.remove_prefix(sizeof kTemporaryPrefix - 1);
  long number = 0;
  std::size_t i = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && number < 1'000'000'000; ++i)
    number = number * 10 + (name[i] - '0');
  return i > 0 && i < name.size() && name[i] == '-' ? number : 0;
}

struct TakeOver {
  LeftFileNamer name_for;
  int taken = 0;
};

// A temporary file whose program is gone: read, then named as `name_for` says, or removed when
// it holds nothing; left as it is when it is not what a save writes.
void TakeOverIfLeft(const char* temporary, void* context) {
  TakeOver& over = *static_cast<TakeOver*>(context);
  const long process = ProcessOfTemporaryName(temporary);
  if (process == 0 || file_system::ProcessRuns(process)) return;
  file_system::Handle handle = file_system::kNoHandle;
  if (file_system::OpenExisting(temporary, handle) != 0) return;
  static char text[kMostLeftFileSize + 1];
  std::size_t size = 0;
  long n = 0;
  while (size < sizeof text && (n = file_system::Read(handle, text + size, sizeof text - size)) > 0)
    size += static_cast<std::size_t>(n);
  char name[TextFile::kNameCapacity];
  std::size_t name_length = 0;
  const bool read = n == 0 && size <= kMostLeftFileSize;
  if (read && size > 0) name_length = over.name_for({text, size}, name, sizeof name - 1);
  // What it holds lasts under its new name, readable by the inbox's group even if it was made
  // before its files were.
  const bool kept = name_length > 0 && file_system::Flush(handle) == 0 &&
                    file_system::SetInboxPermissions(handle) == 0;
  file_system::Close(handle);
  if (read && size == 0) return file_system::Remove(temporary);
  if (!kept) return;
  name[name_length] = '\0';
  int number = 0;
  // Another program starting at the same moment may have taken it already: then it is gone.
  if (TakeFreeName(temporary, name, number) != 0) return;
  ++over.taken;
  FlushDirectoryOf(name);
}

}  // namespace

bool UseInbox(std::string_view path, int& error) {
  char name[TextFile::kNameCapacity];
  if (!CopyName(path, name, sizeof name)) {
    error = file_system::kNameTooLong;
    return false;
  }
  error = file_system::OpenInbox(name);
  if (error != 0) return false;
  inbox = true;
  return true;
}

bool InInbox() { return inbox; }

void UseCurrentDirectory() {
  if (inbox) file_system::CloseInbox();
  inbox = false;
}

void CreateTextFile(TextFile& file, std::string_view name) {
  file = TextFile{};
  if (in_out_result != 0) return;
  const std::size_t directory_length = DirectoryPart(name);
  if (name.size() == directory_length || !CopyName(name, file.name, sizeof file.name))
    return Fail(file_system::kNoEntry);
  // A directory cannot be replaced by a file: say so now, as creating it would have.
  if (!inbox && file_system::IsDirectory(file.name)) return Fail(file_system::kIsADirectory);
  static unsigned counter = 0;
  int error = file_system::kNameTooLong;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int length = std::snprintf(
        file.temporary, sizeof file.temporary, "%.*s%s%ld-%u%s", static_cast<int>(directory_length),
        name.data(), kTemporaryPrefix, file_system::ProcessNumber(), ++counter, kTemporarySuffix);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof file.temporary) {
      error = file_system::kNameTooLong;
      break;
    }
    error = file_system::CreateNew(file.temporary, inbox, file.descriptor);
    if (error == 0) {
      ReportSaveStep("create");
      return;
    }
    if (error != file_system::kExists) break;  // a temporary name left behind: try the next
  }
  file.descriptor = file_system::kNoHandle;
  file.temporary[0] = '\0';
  Fail(error);
}

void WriteFileText(TextFile& file, std::string_view text) {
  WriteAll(file, text.data(), text.size());
}

void EndFileLine(TextFile& file) { WriteAll(file, "\r\n", 2); }

void CloseTextFile(TextFile& file) {
  if (in_out_result != 0 || file.descriptor == file_system::kNoHandle) return;
  const file_system::Handle handle = file.descriptor;
  if (const int error = file_system::Flush(handle)) return Fail(error);
  ReportSaveStep("flush");
  file.descriptor = file_system::kNoHandle;
  if (const int error = file_system::Close(handle)) return Fail(error);
  ReportSaveStep("close");
  TakeName(file);
}

void DiscardTextFile(TextFile& file) {
  if (file.descriptor != file_system::kNoHandle) file_system::Close(file.descriptor);
  file.descriptor = file_system::kNoHandle;
  if (file.temporary[0] != '\0') file_system::Remove(file.temporary);
  file.temporary[0] = '\0';
}

int InOutResult() { return in_out_result; }

void ClearInOutResult() { in_out_result = 0; }

void CheckInOut(TextFile& file, std::string_view place, std::string_view appendix) {
  if (in_out_result == 0) return;
  int number = in_out_result;
  in_out_result = 0;
  DiscardTextFile(file);
  RunTimeError(number, place, appendix);
}

std::size_t DerivedName(std::string_view name, int n, char* out, std::size_t capacity) {
  char number[16] = {};
  int number_length = 0;
  if (n > 1) number_length = std::snprintf(number, sizeof number, "_%04d", n);
  // The extension is what follows the last '.' of the last part of the name.
  const std::size_t base = DirectoryPart(name);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < base) dot = name.size();
  const std::size_t length = name.size() + static_cast<std::size_t>(number_length);
  if (length >= capacity) return 0;
  std::memcpy(out, name.data(), dot);
  std::memcpy(out + dot, number, static_cast<std::size_t>(number_length));
  std::memcpy(out + dot + number_length, name.data() + dot, name.size() - dot);
  out[length] = '\0';
  return length;
}

int TakeOverLeftFiles(LeftFileNamer name_for) {
  if (!inbox) return 0;
  TakeOver over{name_for};
  file_system::ListNames(kTemporaryPrefix, kTemporarySuffix, TakeOverIfLeft, &over);
  return over.taken;
}

void SetSaveStepHook(void (*hook)(std::string_view step)) { save_step_hook = hook; }
