// quindle-inbox mail --to ADDRESS [--from ADDRESS] [--sendmail PATH] FILE: the application
// mailed through the system's sendmail interface.
#pragma once

// argv[0] is "mail", the rest its arguments; returns the exit status.
int RunMail(int argc, char** argv);
