// A check run as a user without privileges, so that file permissions hold for it even when the
// tests run as root (as CI runs them): in a child that drops to nobody first. POSIX only.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>

// The user and group nobody of Debian and most systems; a directory for the check is given to
// them with chown when the tests run as root.
inline constexpr uid_t kNobody = 65534;

// Runs `check` in a child process, as nobody when the tests run as root (as the tests' own user
// otherwise), and returns what it said went wrong: "" when nothing did. With `directory` the
// child works in it, entered before the privileges go, so that names relative to it reach it
// even where a directory above it is closed to nobody (a checkout in a private temporary
// directory).
inline std::string AsUnprivilegedUser(const std::function<std::string()>& check,
                                      const char* directory = nullptr) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe for the child";
  const pid_t child = fork();
  if (child < 0) return "no child process";
  if (child == 0) {
    close(pipe_ends[0]);
    std::string said;
    if (directory != nullptr && chdir(directory) != 0) {
      said = "the child could not enter the test's directory";
    } else if (geteuid() == 0 &&
               (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      said = "the child could not become nobody";
    } else {
      try {
        said = check();
      } catch (...) {
        said = "the check threw";
      }
    }
    for (std::size_t done = 0; done < said.size();) {
      const ssize_t n = write(pipe_ends[1], said.data() + done, said.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "the child ended with status " + std::to_string(status);
  return said;
}

// "" when `got` is `expected`; otherwise a line that says so, for a check's answer.
template <typename T, typename U>
std::string Unless(const char* what, const T& got, const U& expected) {
  if (got == expected) return "";
  std::ostringstream line;
  line << what << ": " << got << ", not " << expected << "\n";
  return line.str();
}
