// The message built with GMime 3.
#include "inbox/mail_message.h"

#include <gmime/gmime.h>

#include <mutex>

namespace {

void InitGmime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Control characters (a line end among them) can never start a header of their own: each is a
// space before GMime sees the text.
std::string WithoutControls(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = ' ';
  }
  return text;
}

// A subject as its reader will see it: without control characters, and with a word joiner
// (U+2060, invisible) between every "=" and "?", so that a handle typed as an encoded word
// ("=?utf-8?b?...?=") is not decoded into other text by the reader's mail program. GMime encodes
// the words that then hold more than ASCII.
std::string SubjectText(const std::string& text) {
  std::string subject;
  for (const char c : WithoutControls(text)) {
    if (c == '?' && !subject.empty() && subject.back() == '=') subject += "\u2060";
    subject += c;
  }
  return subject;
}

// A GMime object released when it goes out of scope.
template <typename T>
struct Owned {
  T* object;
  explicit Owned(T* created) : object(created) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (object != nullptr) g_object_unref(object);
  }
};

InternetAddressList* ParseAddresses(const std::string& text) {
  InitGmime();
  return internet_address_list_parse(nullptr, text.c_str());
}

void AddAddress(GMimeMessage* message, GMimeAddressType type, const std::string& text) {
  Owned<InternetAddressList> list(ParseAddresses(text));
  if (list.object != nullptr) {
    internet_address_list_append(g_mime_message_get_addresses(message, type), list.object);
  }
}

// A part holding `bytes` as they are, of the given type; its transfer encoding the caller's.
GMimePart* PartOf(const std::string& bytes, const char* type, const char* subtype) {
  GMimePart* part = g_mime_part_new_with_type(type, subtype);
  Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  Owned<GMimeDataWrapper> content(
      g_mime_data_wrapper_new_with_stream(stream.object, GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part, content.object);
  return part;
}

}  // namespace

bool IsOneAddress(const std::string& text) {
  if (text.empty() || WithoutControls(text) != text) return false;
  Owned<InternetAddressList> list(ParseAddresses(text));
  if (list.object == nullptr || internet_address_list_length(list.object) != 1) return false;
  InternetAddress* address = internet_address_list_get_address(list.object, 0);
  if (!INTERNET_ADDRESS_IS_MAILBOX(address)) return false;
  const char* mailbox = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
  return mailbox != nullptr && mailbox[0] != '\0';
}

std::string BuildMail(const MailMessage& mail) {
  InitGmime();
  Owned<GMimeMessage> message(g_mime_message_new(TRUE));
  if (!mail.from.empty()) AddAddress(message.object, GMIME_ADDRESS_TYPE_FROM, mail.from);
  AddAddress(message.object, GMIME_ADDRESS_TYPE_TO, mail.to);
  g_mime_message_set_subject(message.object, SubjectText(mail.subject).c_str(), "utf-8");
  GDateTime* now = g_date_time_new_now_local();
  g_mime_message_set_date(message.object, now);
  g_date_time_unref(now);
  char* host = g_strdup(g_get_host_name());
  char* id = g_mime_utils_generate_message_id(host);
  g_mime_message_set_message_id(message.object, id);
  g_free(id);
  g_free(host);

  Owned<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
  Owned<GMimePart> text(PartOf(mail.text, "text", "plain"));
  g_mime_object_set_content_type_parameter(GMIME_OBJECT(text.object), "charset", "utf-8");
  g_mime_part_set_content_encoding(text.object, g_mime_part_get_best_content_encoding(
                                                    text.object, GMIME_ENCODING_CONSTRAINT_7BIT));
  g_mime_multipart_add(mixed.object, GMIME_OBJECT(text.object));

  Owned<GMimePart> file(PartOf(mail.attachment, "application", "octet-stream"));
  g_mime_part_set_filename(file.object, WithoutControls(mail.attachment_name).c_str());
  g_mime_part_set_content_encoding(file.object, GMIME_CONTENT_ENCODING_BASE64);
  g_mime_multipart_add(mixed.object, GMIME_OBJECT(file.object));
  g_mime_message_set_mime_part(message.object, GMIME_OBJECT(mixed.object));

  char* whole = g_mime_object_to_string(GMIME_OBJECT(message.object), nullptr);
  std::string result = whole;
  g_free(whole);
  return result;
}
