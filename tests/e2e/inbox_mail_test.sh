#!/usr/bin/env bash
# quindle-inbox mail, as the watcher runs it: a real SMTP server on 127.0.0.1 (Debian's aiosmtpd,
# smtp_server.py) and msmtp as the sendmail; ten applications made by the real program in an
# inbox (every kind, a partial, an empty handle, letters above 127, handles that look like
# headers or encoded words), the watcher mailing each; every message read back with Python's mail
# parser: its subject, its body equal to `quindle-inbox show`, its attachment the file's bytes,
# no header but those the message is built with, the envelope's one recipient. Then the usage
# mistakes, and a sendmail that fails.
source "$(dirname "$0")/e2e_lib.sh" "$1"
INBOX=$(dirname "$PROGRAM")/quindle-inbox
[ -x "$INBOX" ] || fail "no $INBOX"
PYTHON=/usr/bin/python3
[ -x /usr/bin/msmtp ] && "$PYTHON" -c 'import aiosmtpd' 2>/dev/null ||
  fail "no msmtp or python3-aiosmtpd: make test installs them"
GROUP=group@quindle.invalid

# Usage mistakes: one line, status 2.
touch "$WORK/some.app"
expect_mistakes "$INBOX" mail <<MISTAKES
2|--to ADDRESS|$WORK/some.app
2|the application's file|--to $GROUP
2|one mail address|--to a@example.com,b@example.com $WORK/some.app
2|--from takes one mail address|--to $GROUP --from a@example.com,b@example.com $WORK/some.app
2|after '--from'|--to $GROUP $WORK/some.app --from
2|--bogus|--bogus --to $GROUP $WORK/some.app
MISTAKES
"$INBOX" mail --to $'a@example.com\nBcc: b@example.com' "$WORK/some.app" 2>"$WORK/err" && got=0 ||
  got=$?
[ "$got" = 2 ] || fail "an address with a line end: status $got"

# The SMTP server, and msmtp's configuration for it in the watcher's home.
mkdir "$WORK/mail" "$WORK/home"
: >"$WORK/smtp.err"
"$PYTHON" "$(dirname "$0")/smtp_server.py" "$WORK/mail" 2>>"$WORK/smtp.err" &
smtp=$!
watcher=
# The server and the watcher end with the test, whatever ends it.
trap '[ -z "$smtp$watcher" ] || kill $smtp $watcher 2>/dev/null; e2e_cleanup' EXIT
wait_until 10 "the SMTP server did not start" test -s "$WORK/mail/port"
cat >"$WORK/home/.msmtprc" <<MSMTPRC
account default
host 127.0.0.1
port $(cat "$WORK/mail/port")
auth off
tls off
from apply@quindle.invalid
MSMTPRC
chmod 0600 "$WORK/home/.msmtprc"

# A real file that sendmail cannot take: status 1, the reason named.
mkdir "$WORK/inbox"
source "$(dirname "$0")/app_files.sh"
app_file artist "refused" "" "" "" rf >"$WORK/refused-art.app"
"$INBOX" mail --to "$GROUP" --sendmail /bin/false "$WORK/refused-art.app" 2>"$WORK/err" && got=0 ||
  got=$?
[ "$got" = 1 ] && grep -q "/bin/false ended with status 1" "$WORK/err" ||
  fail "a failing sendmail: status $got, $(cat "$WORK/err")"

HOME=$WORK/home "$INBOX" watch --state "$WORK/state" "$WORK/inbox" -- \
  "$INBOX" mail --to "$GROUP" --sendmail /usr/bin/msmtp 2>"$WORK/watch.err" &
watcher=$!

# The ten applicants: kind, handle (or BBS name), abbreviation.
kinds=(artist artist coder coder distro distro artist artist coder distro)
handles=("plain handle" "Bcc: evil@example.com" "=?utf-8?b?QmNjOiBldmls?=" "héllo wörld"
  "To: a@example.com, b@ex" 'line\r\nBcc: z@example.com' '"quoted" <angle@example.com>' ""
  "left early" "Subject: forged")
abbrs=(ab bc cd ef "" "" gh ij kl "")
applicant() {
  local i=$1 item
  PROGRAM_ARGS="--inbox $INBOX_DIR" start_program 80 25
  wait_for_menu
  case ${kinds[i]} in
    artist) item=() ;;
    coder) item=(Down) ;;
    distro) item=(Down Down) ;;
  esac
  keys "${item[@]}" Enter
  if [ "${kinds[i]}" = distro ]; then
    wait_for "bbs name -"
    fields "${handles[i]}" "" "" "" "" ""
  elif [ "${handles[i]}" = "left early" ]; then
    # Ended by SIGTERM in the middle of the form: a partial application.
    wait_for "handle -"
    fields "${handles[i]}" "" "" "" "${abbrs[i]}"
    wait_for "home phone number -"
    kill -s TERM "$(program_pid)"
    [ "$(wait_status 10)" = 143 ] || fail "SIGTERM did not end the form with 143"
    return
  else
    wait_for "handle -"
    fields "${handles[i]}" "" "" "" "${abbrs[i]}" "" "" "" "" ""
  fi
  wait_for "why do you want to join quindle?"
  fields "" "" "" ""
  wait_for "app saved as"
}
INBOX_DIR=$WORK/inbox each_at_once "applicant 0" "applicant 1" "applicant 2" "applicant 3" \
  "applicant 4" "applicant 5" "applicant 6" "applicant 7" "applicant 8" "applicant 9"
[ "$(ls "$WORK/inbox" | grep -c '\.app$')" = 10 ] || fail "the inbox holds: $(ls -A "$WORK/inbox")"
messages() { [ "$(ls "$WORK/mail" | grep -c '\.eml$')" -ge "$1" ]; }
wait_until 60 "not every application was mailed: $(cat "$WORK/watch.err")" messages 10
kill -TERM "$watcher"
status=0
wait "$watcher" || status=$?
watcher=
[ "$status" = 0 ] || fail "the watch did not end with 0: $(cat "$WORK/watch.err")"
kill "$smtp"
wait "$smtp" 2>/dev/null || true
smtp=
[ ! -s "$WORK/watch.err" ] || fail "the watch logged: $(cat "$WORK/watch.err")"

# Each message read back by Python's mail parser, against the file it carries.
"$PYTHON" - "$WORK/mail" "$WORK/inbox" "$INBOX" "$GROUP" <<'CHECK' || fail "the messages (above)"
import email
import email.policy
import os
import re
import subprocess
import sys

mail, inbox, program, group = sys.argv[1:]
files = {name: open(os.path.join(inbox, name), "rb").read()
         for name in os.listdir(inbox) if name.endswith(".app")}
headers = {"from", "to", "subject", "date", "message-id", "mime-version", "content-type"}
problems = []
seen = set()
for eml in sorted(n for n in os.listdir(mail) if n.endswith(".eml")):
    raw = open(os.path.join(mail, eml), "rb").read()
    message = email.message_from_bytes(raw, policy=email.policy.default)
    rcpt = open(os.path.join(mail, eml[:-4] + ".rcpt")).read().split()
    extra = {key.lower() for key in message.keys()} - headers
    attachments = list(message.iter_attachments())
    if len(attachments) != 1:
        problems.append(f"{eml}: {len(attachments)} attachments")
        continue
    name = attachments[0].get_filename()
    data = attachments[0].get_content()
    if files.get(name) != data:
        problems.append(f"{eml}: the attachment {name!r} is not the file's bytes")
        continue
    seen.add(name)
    text = data.decode("cp437")
    # The first answer's line: "│ handle ........... HANDLE" (or the BBS name's).
    handle = re.fullmatch(r"│ [^.]+ \.+ ?(.*)", text.split("\r\n")[1]).group(1)
    kind = "distro" if "distro app" in text else "coder" if "coder app" in text else "artist"
    # A handle that reads as an encoded word keeps an invisible word joiner after its "=".
    handle = handle.replace("=?", "=\u2060?")
    subject = (f"quindle: {kind} application from {handle or '(no handle)'}"
               + (" (partial)" if name.endswith("-partial.app") else ""))
    if message["subject"] != subject:
        problems.append(f"{eml}: subject {message['subject']!r}, not {subject!r}")
    shown = subprocess.run([program, "show", os.path.join(inbox, name)], check=True,
                           capture_output=True).stdout.decode()
    body = message.get_body(("plain",)).get_content().replace("\r\n", "\n")
    if body != shown:
        problems.append(f"{eml}: the body is not what show prints:\n{body}\n---\n{shown}")
    if extra or message["to"] != group or message["bcc"] is not None:
        problems.append(f"{eml}: headers {sorted(message.keys())}, To {message['to']!r}")
    if rcpt != [group]:
        problems.append(f"{eml}: the envelope's recipients are {rcpt}")
if seen != set(files):
    problems.append(f"mailed {sorted(seen)}, not {sorted(files)}")
if problems:
    sys.exit("\n".join(problems))
CHECK
echo PASS
