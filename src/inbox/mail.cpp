// A stand-in until the mailer is built: it says so and ends with status 1.
#include "inbox/mail.h"

#include <cstdio>

int RunMail(int, char**) {
  std::fputs("quindle-inbox: mail is not built yet\n", stderr);
  return 1;
}
