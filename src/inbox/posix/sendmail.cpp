// sendmail run as a child with the message written into a pipe on its standard input.
#include "inbox/sendmail.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "inbox/child_process.h"

bool SendMail(const std::string& sendmail, const std::string& message, std::string& error) {
  // A sendmail that ends before it has read everything makes the write fail, not end this program.
  signal(SIGPIPE, SIG_IGN);
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  ChildProcess child;
  const bool started = StartChild({sendmail, "-t", "-oi"}, {}, input[0], child, error);
  close(input[0]);
  if (!started) {
    close(input[1]);
    return false;
  }
  std::size_t done = 0;
  int write_error = 0;
  while (done < message.size()) {
    const ssize_t written = write(input[1], message.data() + done, message.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      write_error = errno;
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  close(input[1]);
  int status = 0;
  ChildEnded(child, true, status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = sendmail + " ended with " + DescribeStatus(status);
    return false;
  }
  if (write_error != 0) {
    error = sendmail + " did not take the whole message: " + std::strerror(write_error);
    return false;
  }
  return true;
}
