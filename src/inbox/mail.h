// `quindle-inbox mail --to ADDRESS [--from ADDRESS] [--sendmail PATH] FILE`: one message for one
// application, through the system's sendmail: the subject naming its kind and handle, the
// application as `show` prints it in the body, the file attached as it is.
#pragma once

// argv[0] is the word `mail`. Returns the exit status: 0 once sendmail took the message, 1 when
// the file cannot be read or sendmail failed, 2 for a usage mistake.
int RunMail(int argc, char** argv);
