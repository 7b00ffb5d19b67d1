// Runs a program and writes its peak resident set size, as the kernel counted it (ru_maxrss of
// the ended child, in KiB), to a file; exits with the program's own exit status.
//
//   max_rss OUT.txt PROGRAM [ARGUMENTS...]
//
// The child is made with fork, not vfork or posix_spawn: the kernel keeps the high-water mark of
// the memory a process leaves at exec, and a forked child brings only the few pages it touches
// before exec, where a vfork child would bring this whole process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: max_rss OUT.txt PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("max_rss: fork");
    return 2;
  }
  if (pid == 0) {
    execv(argv[2], argv + 2);
    std::perror("max_rss: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("max_rss: wait4");
    return 2;
  }
  if (std::FILE* out = std::fopen(argv[1], "w")) {
    std::fprintf(out, "%ld\n", usage.ru_maxrss);
    std::fclose(out);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
