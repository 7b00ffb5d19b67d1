// The message mail builds, read back by GMime's own parser: whatever the subject holds (a line
// end and a header after it, an encoded word, letters beyond ASCII), it adds no header and reads
// as it was given (control characters as spaces); the attachment's bytes come back as they were.
#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "inbox/mail_message.h"

namespace {

struct Parsed {
  std::multiset<std::string> headers;
  std::string subject;
  std::string attachment;
};

Parsed Parse(const std::string& text) {
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(text.data(), text.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  Parsed parsed;
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
  for (int i = 0; i < g_mime_header_list_get_count(headers); ++i) {
    parsed.headers.insert(g_mime_header_get_name(g_mime_header_list_get_header_at(headers, i)));
  }
  parsed.subject = g_mime_message_get_subject(message);
  GMimeMultipart* parts = GMIME_MULTIPART(g_mime_message_get_mime_part(message));
  GMimePart* file = GMIME_PART(g_mime_multipart_get_part(parts, 1));
  GMimeStream* bytes = g_mime_stream_mem_new();
  g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(file), bytes);
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(bytes));
  parsed.attachment.assign(reinterpret_cast<const char*>(array->data), array->len);
  g_object_unref(bytes);
  g_object_unref(message);
  g_object_unref(parser);
  g_object_unref(stream);
  return parsed;
}

TEST(MailMessage, NothingInTheSubjectAddsAHeaderOrReadsAsOtherText) {
  struct Case {
    std::string subject, reads;
  };
  const Case cases[] = {
      {"from x\r\nBcc: evil@example.com", "from x  Bcc: evil@example.com"},
      {"from x\nTo: a@example.com\n\nbody", "from x To: a@example.com  body"},
      {"from =?utf-8?b?QmNjOiBldmls?=", "from =\u2060?utf-8?b?QmNjOiBldmls?="},
      {"from h\u00e9llo w\u00f6rld", "from h\u00e9llo w\u00f6rld"},
  };
  // The message's own headers (GMime keeps Content-Type with its body part).
  const std::multiset<std::string> built = {"Date", "Subject", "To", "Message-Id", "MIME-Version"};
  for (const Case& c : cases) {
    MailMessage mail{"",       "group@example.org", c.subject,
                     "text\n", "pg-art.app",        std::string("\xda\xc4\r\n\0end", 7)};
    const Parsed parsed = Parse(BuildMail(mail));
    EXPECT_EQ(parsed.headers, built) << c.subject;
    EXPECT_EQ(parsed.subject, c.reads);
    EXPECT_EQ(parsed.attachment, mail.attachment) << c.subject;
  }
}

TEST(MailMessage, AnAddressIsOneMailboxAndNothingMore) {
  for (const char* good : {"group@example.org", "Quindle Group <group@example.org>", "reviewers"}) {
    EXPECT_TRUE(IsOneAddress(good)) << good;
  }
  for (const char* bad : {"", "a@example.org, b@example.org", "a@example.org\nBcc: b@example.org",
                          "group: a@example.org;"}) {
    EXPECT_FALSE(IsOneAddress(bad)) << bad;
  }
}

}  // namespace
