// The system's sendmail interface: `SENDMAIL -t -oi` with the message on its standard input, the
// recipients read from its headers (msmtp, exim4, postfix and opensmtpd all provide it).
#pragma once

#include <string>

inline constexpr const char* kDefaultSendmail = "/usr/sbin/sendmail";

// False, with the reason, when sendmail cannot be started or does not end with 0.
bool SendMail(const std::string& sendmail, const std::string& message, std::string& error);
