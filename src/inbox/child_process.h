// A command run with no shell between: its program looked up in PATH (when its name has no
// slash), its arguments as given, variables added to the caller's environment, standard input
// from a descriptor or /dev/null. It dies with the caller, so that a watcher that is killed leaves
// no command running whose end it will never record.
#pragma once

#include <string>
#include <vector>

struct ChildProcess {
  int pid = -1;
};

// Starts the command. False, with the reason (the program not found, not executable...) in
// `error`, when it could not be started.
bool StartChild(const std::vector<std::string>& command, const std::vector<std::string>& variables,
                int input_fd, ChildProcess& child, std::string& error);

// Waits for the child's end; with `block` false only looks. True once it has ended, its status
// (as waitpid gives it) in `status`.
bool ChildEnded(ChildProcess& child, bool block, int& status);

// Ends the child at once (SIGKILL) and waits for it.
void KillChild(ChildProcess& child);

// "status 3", "signal 9 (Killed)": how the child ended, for a log line.
std::string DescribeStatus(int status);
