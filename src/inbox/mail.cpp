// The mail command: its options, the application read, the message built and handed to sendmail.
#include "inbox/mail.h"

#include <string>
#include <string_view>

#include "inbox/application_reader.h"
#include "inbox/command_line.h"
#include "inbox/mail_message.h"
#include "inbox/sendmail.h"

namespace {

// Sends one application file as one mail. RunMail parses the options, reads the file once and
// parses those same bytes for the subject; the bytes then serve both as the shown body and as the
// attachment. Usage mistakes end the program before the file is touched, while a failed read,
// parse or send is reported under the file's path and returns kExitSomeFailed.
struct MailOptions {
  std::string to;
  std::string from;
  std::string sendmail = kDefaultSendmail;
  std::string file;
};

bool TakesValue(std::string_view option) {
  return option == "--to" || option == "--from" || option == "--sendmail";
}

// --to, --from or --sendmail with its value, checked.
void SetMailOption(std::string_view option, const std::string& value, MailOptions& options) {
  if (option == "--sendmail") {
    if (value.empty()) UsageMistake("--sendmail needs a path", "");
    options.sendmail = value;
    return;
  }
  // Checked here so that BuildMail gets exactly one mailbox in `to`, and in `from` when it is
  // given. A repeated option overwrites the earlier value.
  if (!IsOneAddress(value))
    UsageMistake(std::string(option) + " takes one mail address, not", value);
  (option == "--to" ? options.to : options.from) = value;
}

// Parses the arguments after `mail`; a mistake ends the program with 2.
void ParseMailOptions(int argc, char** argv, MailOptions& options) {
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A lone "-" is no option and goes on to be the file name, as does anything after "--".
    const bool option = !options_end && argument.starts_with("-") && argument != "-";
    if (option && argument == "--") {
      options_end = true;
    } else if (option && (argument == "--help" || argument == "-h")) {
      PrintUsage();
    } else if (option && TakesValue(argument)) {
      if (i + 1 >= argc) UsageMistake("a value is missing after", argument);
      // The increment consumes the value, so it is not read as an option itself: "--sendmail
      // --help" sets the path to "--help".
      SetMailOption(argument, argv[++i], options);
    } else if (option) {
      UsageMistake("mail: unknown option", argument);
    } else if (options.file.empty()) {
      options.file = argument;
    } else {
      UsageMistake("mail sends one file a message, not also", argument);
    }
  }
  // Only after the loop, because options and file may come in any order. An empty file argument
  // leaves `file` empty and so ends here too.
  if (options.to.empty()) UsageMistake("mail needs --to ADDRESS", "");
  if (options.file.empty()) UsageMistake("mail needs the application's file", "");
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int RunMail(int argc, char** argv) {
  MailOptions options;
  ParseMailOptions(argc, argv, options);
  std::string bytes;
  FileTime modified;
  InboxApplication application;
  std::string error;
  if (!ReadApplicationBytes(options.file, bytes, modified, error) ||
      !ParseInboxApplication(bytes, BaseName(options.file), application, error)) {
    ReportFailure(options.file, error);
    return kExitSomeFailed;
  }
  const std::string_view handle = ApplicantName(application);
  MailMessage message;
  message.from = options.from;
  message.to = options.to;
  message.subject = "quindle: " + std::string(KindName(application.kind)) + " application from " +
                    (handle.empty() ? "(no handle)" : std::string(handle)) +
                    (application.partial ? " (partial)" : "");
  message.text = ShowText(bytes);
  message.attachment_name = BaseName(options.file);
  message.attachment = bytes;
  if (!SendMail(options.sendmail, BuildMail(message), error)) {
    ReportFailure(options.file, error);
    return kExitSomeFailed;
  }
  return 0;
}
