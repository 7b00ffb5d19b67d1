// Commands started with fork and execve: the program's path found and the argument and
// environment arrays built before the fork, so that the child only calls what is safe after it.
#include "inbox/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#ifdef __linux__
#include <sys/prctl.h>
#endif

// Starts a program as a child process and collects its end. StartChild finds the path, builds both
// arrays, forks and then reads a pipe to learn whether the exec worked; the caller's ChildProcess
// gets its pid only on success. ChildEnded sets that pid to -1 once the child is reaped, after
// which neither it nor KillChild acts on a number the system may have given to another process.
extern char** environ;

namespace {

// A directory can pass the X_OK test as well, so S_ISREG keeps a folder of the same name from
// being chosen.
bool IsExecutableFile(const std::string& path) {
  struct stat found;
  return stat(path.c_str(), &found) == 0 && S_ISREG(found.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// The program's path: a name with a slash as it is, another looked up in PATH.
bool FindProgram(const std::string& name, std::string& path, std::string& error) {
  if (name.find('/') != std::string::npos) {
    path = name;
    return true;
  }
  const char* search = std::getenv("PATH");
  const std::string folders = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0;;) {
    const std::size_t colon = folders.find(':', start);
    // Without a further colon the count exceeds what is left, so substr takes the whole rest.
    // "/bin::/opt" gives "/bin", "" and "/opt", the empty one meaning the current directory.
    std::string folder = folders.substr(start, colon - start);
    if (folder.empty()) folder = ".";
    if (IsExecutableFile(folder + '/' + name)) {
      path = folder + '/' + name;
      return true;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  error = name + ": not found in PATH";
  return false;
}

// The caller's environment without the variables given anew, then those.
std::vector<std::string> Environment(const std::vector<std::string>& variables) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    for (const std::string& variable : variables) {
      const std::size_t equals = variable.find('=');
      // The comparison includes the "=", so "PATH=/x" replaces "PATH=/bin" but not "PATHS=1". Each
      // variable given must therefore hold one.
      replaced |= text.compare(0, equals + 1, variable, 0, equals + 1) == 0;
    }
    if (!replaced) environment.push_back(text);
  }
  environment.insert(environment.end(), variables.begin(), variables.end());
  return environment;
}

// The pointers lead into the strings themselves, so `texts` must stay unchanged until execve has
// run; the null ends the array as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

bool StartChild(const std::vector<std::string>& command, const std::vector<std::string>& variables,
                int input_fd, ChildProcess& child, std::string& error) {
  std::string path;
  if (command.empty() || !FindProgram(command[0], path, error)) return false;
  std::vector<std::string> arguments = command;
  std::vector<std::string> environment = Environment(variables);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  const int null_fd = input_fd >= 0 ? -1 : open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int input = input_fd >= 0 ? input_fd : null_fd;
  // The exec's failure comes back through a pipe that a successful exec closes.
  int report[2];
  if (input < 0 || pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("cannot start: ") + strerror(errno);
    if (null_fd >= 0) close(null_fd);
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before the prctl call sends no death signal any more; the changed parent
    // pid shows that case.
    if (getppid() != parent) _exit(127);
#endif
    // Blocked and ignored signals outlast an exec. WatchEvents blocks SIGTERM, SIGINT and SIGCHLD,
    // and SendMail ignores SIGPIPE; the started program would inherit that.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (dup2(input, STDIN_FILENO) < 0) _exit(127);
    execve(path.c_str(), argv.data(), envp.data());
    const int failure = errno;
    (void)!write(report[1], &failure, sizeof failure);
    _exit(127);
  }
  // Saved first, because the close calls below may change errno.
  const int fork_error = errno;
  // With this write end still open, the read below would never see the end of the pipe after a
  // successful exec.
  close(report[1]);
  if (null_fd >= 0) close(null_fd);
  if (pid < 0) {
    close(report[0]);
    error = std::string("cannot start: ") + strerror(fork_error);
    return false;
  }
  int failure = 0;
  ssize_t got;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // A whole int is the errno of a failed exec, and the child is reaped here since the caller gets
  // no pid. End of file counts as started, even if the child left with 127 before its exec.
  if (got == sizeof failure) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    error = path + ": " + strerror(failure);
    return false;
  }
  child.pid = pid;
  return true;
}

// Without `block` a child still running gives false, as waitpid then returns 0. `status` has a
// meaning only after true.
bool ChildEnded(ChildProcess& child, bool block, int& status) {
  if (child.pid < 0) return false;
  pid_t got;
  do {
    got = waitpid(child.pid, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got != child.pid) return false;
  child.pid = -1;
  return true;
}

void KillChild(ChildProcess& child) {
  if (child.pid < 0) return;
  kill(child.pid, SIGKILL);
  int status;
  ChildEnded(child, true, status);
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  }
  return "status " + std::to_string(status);
}
