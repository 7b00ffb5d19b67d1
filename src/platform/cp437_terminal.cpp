// The terminal types of terminfo's "ANSI.SYS and its descendants" (ansi, ansi-bbs, ansi.sys,
// pcansi*) and SyncTERM's own (syncterm, which it sends in TTYPE), told apart from xterm's and
// the Linux console's, which speak UTF-8.
#include "platform/cp437_terminal.h"

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

bool NamesCp437Terminal(std::string_view term) {
  for (std::string_view name : {"ansi", "ansi-bbs", "ansi.sys", "pcansi", "syncterm"}) {
    if (SameLetters(term, name)) return true;
    // pcansi-25, syncterm-... : the same terminal at a size or with a variant; terminfo also
    // names pcansi's without the '-' (pcansi25, pcansi33m).
    if ((name == "pcansi" || name == "syncterm") && term.size() > name.size() &&
        (term[name.size()] == '-' || name == "pcansi") &&
        SameLetters(term.substr(0, name.size()), name))
      return true;
  }
  return false;
}
