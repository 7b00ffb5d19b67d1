// The message `mail` sends: built by GMime (the MIME library notmuch reads mail with), never by
// hand: the headers encoded as RFC 2047 asks wherever they hold more than printable ASCII, the
// application's text as a UTF-8 part, the file itself attached as it is (base64).
#pragma once

#include <string>

struct MailMessage {
  std::string from;  // empty: the sender sendmail gives
  std::string to;
  std::string subject;  // UTF-8; a control character in it becomes a space, "=?" gets a U+2060
  std::string text;     // UTF-8
  std::string attachment_name;
  std::string attachment;  // the file's bytes
};

// True when the text is one mail address (with or without a display name), nothing more.
bool IsOneAddress(const std::string& text);

// The whole message, headers and body, with "\n" line ends as sendmail takes it on its input.
std::string BuildMail(const MailMessage& message);
