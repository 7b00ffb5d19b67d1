// The mail command: its options, the application read, the message built and handed to sendmail.
#include "inbox/mail.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "inbox/application_reader.h"
#include "inbox/mail_message.h"
#include "inbox/sendmail.h"

namespace {

void Log(const std::string& line) {
  std::fprintf(stderr, "quindle-inbox mail: %s\n", line.c_str());
}

int UsageMistake(const std::string& what) {
  Log(what + " (see quindle-inbox --help)");
  return 2;
}

struct MailOptions {
  std::string to;
  std::string from;
  std::string sendmail = kDefaultSendmail;
  std::string file;
};

int ParseMailOptions(int argc, char** argv, MailOptions& options) {
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!options_end && argument == "--") {
      options_end = true;
    } else if (!options_end &&
               (argument == "--to" || argument == "--from" || argument == "--sendmail")) {
      if (i + 1 >= argc) return UsageMistake(std::string(argument) + " needs a value");
      std::string& value = argument == "--to"     ? options.to
                           : argument == "--from" ? options.from
                                                  : options.sendmail;
      value = argv[++i];
      if (argument != "--sendmail" && !IsOneAddress(value)) {
        return UsageMistake(std::string(argument) + " takes one mail address, not '" + value + "'");
      }
      if (argument == "--sendmail" && value.empty()) return UsageMistake("--sendmail needs a path");
    } else if (!options_end && argument.starts_with("-") && argument != "-") {
      return UsageMistake("unknown option '" + std::string(argument) + "'");
    } else if (options.file.empty()) {
      options.file = argument;
    } else {
      return UsageMistake("one file a message");
    }
  }
  if (options.to.empty()) return UsageMistake("mail needs --to ADDRESS");
  if (options.file.empty()) return UsageMistake("mail needs the application's file");
  return 0;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int RunMail(int argc, char** argv) {
  MailOptions options;
  if (const int status = ParseMailOptions(argc, argv, options); status != 0) return status;
  InboxApplication application;
  std::string error;
  if (!ReadInboxApplication(options.file, application, error)) {
    Log(error);
    return 1;
  }
  std::ifstream in(options.file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) {
    Log(options.file + ": cannot be read");
    return 1;
  }
  const std::string handle = application.answers.empty() || application.answers[0].second.empty()
                                 ? "(no handle)"
                                 : application.answers[0].second;
  MailMessage message;
  message.from = options.from;
  message.to = options.to;
  message.subject = "quindle: " + std::string(KindName(application.kind)) + " application from " +
                    handle + (application.partial ? " (partial)" : "");
  message.text = ShowText(bytes);
  message.attachment_name = BaseName(options.file);
  message.attachment = bytes;
  if (!SendMail(options.sendmail, BuildMail(message), error)) {
    Log(options.file + ": " + error);
    return 1;
  }
  return 0;
}
