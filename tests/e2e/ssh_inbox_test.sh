#!/usr/bin/env bash
# The program served by the real OpenSSH server as docs/ssh-deployment.md sets it up (ssh_lib.sh),
# used through the real ssh client:
# - an applicant who asks for anything but the form (no terminal, a command, sftp, a forwarding)
#   gets nothing, nor does su to the account; of what the client sends, only TERM and COLORTERM
#   reach the program;
# - twenty applicants at once in tmux windows (QUINDLE_SSH_APPLICANTS of them when set; the
#   load test's hundred), several with the same abbreviation and several distro applications,
#   all sending their last answer at the same moment, leave as many distinct complete files: each
#   byte for byte its applicant's, under the name its screen showed, named as the inbox numbers
#   them, mode 0640 in the readers' group, no temporary file left;
# - clients gone mid-form (killed, or their terminal closed) leave what was answered as partial
#   files, and no process of the account stays behind.
set -euo pipefail

here=$(dirname "$0")
source "$here/e2e_lib.sh" "$1"
source "$here/ssh_lib.sh" "$1"
source "$here/app_files.sh"
test_cleanup() {
  set +e
  local job
  for job in $(jobs -p); do kill "$job" 2>/dev/null; done
  e2e_cleanup
  server_cleanup
}
trap test_cleanup EXIT
applicant_count=${QUINDLE_SSH_APPLICANTS:-20}
# Every wait below ends after its own time or by the deadline, whichever comes first.
deadline=$((SECONDS + 60 + 2 * applicant_count))

start_server
run=$tmp/run
mkdir -m 700 "$run"

# What an applicant may ask for besides the form: the program answers every one that gets a
# session with "needs a terminal" and status 1, so no command of the client's runs; sshd
# refuses the forwardings (ssh's status 255).
# Past sshd, su (which an empty password opens to every local user) gets the form too: the
# account's login shell runs nothing else. All at once; each prints why it failed.
refused() {
  local what=$1 status=$2 rc=0 out
  shift 2
  out=$(timeout 20 "$@" 2>&1 </dev/null) || rc=$?
  [ "$rc" = "$status" ] || { echo "$what: status $rc, not $status: $out" && return 1; }
  [[ $out != *"ran-a-command"* ]] || { echo "$what: the client's command ran" && return 1; }
}
asked=()
while IFS='|' read -r what status options command; do
  # shellcheck disable=SC2086 # the options and the command are words
  refused "$what" "$status" ssh "${ssh_options[@]}" $options "$account@127.0.0.1" $command &
  asked+=("$!")
done <<CASES
no terminal|1|-T|
a command of its own|1|-T|echo ran-a-command
sftp, a subsystem|1|-T -s|sftp
a port forwarded back to the client|255|-N -R 0:127.0.0.1:$port -o ExitOnForwardFailure=yes|
a connection through the server|255|-W 127.0.0.1:$port|
CASES
refused "su to the account" 1 su "$account" -c "echo ran-a-command" &
asked+=("$!")
for job in "${asked[@]}"; do wait "$job" || fail "an applicant got more than the form (above)"; done

# The applicants: number, kind, abbreviation; then how many answers the ones who leave early give
# and how they go: "kill" kills the ssh client, "close" closes its terminal.
abbreviations=(pg pg zx ab ns)
kinds=(distro artist coder)
applicants=()
for ((n = 1; n <= applicant_count; n++)); do
  kind=${kinds[n % 3]}
  [ "$kind" = distro ] && applicants+=("$n distro") || applicants+=("$n $kind ${abbreviations[n % 5]}")
done
leavers=("$((applicant_count + 1)) artist kx 6 kill" "$((applicant_count + 2)) artist - 1 close"
  "$((applicant_count + 3)) distro - 2 kill")

# Applicant N's answers, every one its own (the two-digit fields aside); a ~. after an Enter is
# text, as ssh -e none keeps it.
answers() {
  local n=$1 kind=$2 abbr=$3 nn
  nn=$(printf %02d "$1")
  if [ "$kind" = distro ]; then
    printf '%s\n' "bbs $nn" "~.sysop $nn" "real $nn" "$((10 + n % 90))" "555-03$nn" "555-04$nn"
  else
    printf '%s\n' "handle $nn" "~.name $nn" "$((10 + n % 90))" "01-02-$((10 + n % 90))" "$abbr" \
      "555-01$nn" "555-02$nn" "$n" "$((n + 1))" "ansi é $nn"
  fi
  printf '%s\n' "reason é $nn" "more $nn" "" "last $nn"
}

type_answer() {
  [ -z "$2" ] || t send-keys -t "qa:$1" -l -- "$2"
  [ -n "${3:-}" ] || t send-keys -t "qa:$1" Enter
}

# fill_in N KIND ABBR [COUNT]: from the menu through the form; all answers but the last Enter,
# or only the first COUNT answers, waiting then until the next question is asked.
fill_in() {
  local n=$1 kind=$2 count=${4:-} item questions all
  case $kind in
    artist) item=1 questions=("handle -" "real name -" "age -" "birthdate -" "two letter abbrev. -"
      "home phone number -" "data phone number -") ;;
    coder) item=2 questions=("handle -") ;;
    distro) item=3 questions=("bbs name -" "sysop -" "sysop's real name -") ;;
  esac
  mapfile -t all < <(answers "$n" "$kind" "${3:-}")
  wait_highlight "$n" 1 || return 1
  for ((i = 2; i <= item; i++)); do
    t send-keys -t "qa:$n" Down
    wait_highlight "$n" "$i" || return 1
  done
  t send-keys -t "qa:$n" Enter
  wait_screen "$n" "${questions[0]}" || return 1
  if [ -n "$count" ]; then
    for ((i = 0; i < count; i++)); do type_answer "$n" "${all[i]}"; done
    wait_screen "$n" "${questions[count]}"
    return
  fi
  for ((i = 0; i < ${#all[@]} - 4; i++)); do type_answer "$n" "${all[i]}"; done
  wait_screen "$n" "why do you want to join quindle?" || return 1
  for ((i = ${#all[@]} - 4; i < ${#all[@]} - 1; i++)); do type_answer "$n" "${all[i]}"; done
  type_answer "$n" "${all[i]}" no-enter
  wait_screen "$n" "${all[i]}"
}

# finish N ITEM: after the last Enter, the saved name off the screen into name.N; a key, then
# Escape on the menu, and the client's status 0.
finish() {
  local n=$1 end
  wait_screen "$n" "app saved as" || return 1
  screen_of "$n" | grep -o 'app saved as [^ ]*' | cut -d' ' -f4 >"$run/name.$n"
  t send-keys -t "qa:$n" Space
  wait_highlight "$n" "$2" || return 1
  t send-keys -t "qa:$n" Escape
  end=$(end_in 20)
  until [ -s "$run/rc.$n" ]; do
    ((SECONDS < end)) || { echo "applicant $n: ssh did not end after Escape" && return 1; }
    sleep 0.1
  done
  [ "$(cat "$run/rc.$n")" = 0 ] || { echo "applicant $n: status $(cat "$run/rc.$n")" && return 1; }
}

# Runs each "N ..." given as a job with its log in log.N, and waits for all; fails with the logs of
# those that failed.
in_parallel() {
  local step=$1 pids=() numbers=() failed=() i n rest
  shift
  for a in "$@"; do
    read -r n rest <<<"$a"
    # shellcheck disable=SC2086 # the kind, abbreviation, ... are the step's arguments
    $step "$n" $rest >"$run/log.$n" 2>&1 &
    pids+=("$!") numbers+=("$n")
  done
  for i in "${!pids[@]}"; do wait "${pids[i]}" || failed+=("${numbers[i]}"); done
  for n in "${failed[@]}"; do cat "$run/log.$n"; done
  [ ${#failed[@]} -eq 0 ] || fail "$step failed for applicants ${failed[*]} (logs above)"
}

# Each applicant's terminal: an 80x25 tmux window running ssh, then its status in rc.N.
cat >"$run/client.sh" <<EOF
ssh -e none -tt ${ssh_options[*]@Q} -o SendEnv=COLORTERM -o SendEnv=LC_PAPER $account@127.0.0.1
echo \$? >"$run/rc.\$1.part" && mv "$run/rc.\$1.part" "$run/rc.\$1"
exec tail -f /dev/null --pid=$$ -s 0.2
EOF
new_server qa 80 25
t set -g default-size 80x25
# They connect sixteen at a time, each sixteen once the last have logged in: the page lets at
# most twenty connections from one network block log in at once.
started=0
for a in "${applicants[@]}" "${leavers[@]}"; do
  t new-window -d -t "qa:${a%% *}" \
    "env TERM=tmux-256color COLORTERM=truecolor LC_PAPER=C.UTF-8 bash $run/client.sh ${a%% *}"
  ((++started % 16 == 0)) || continue
  end=$(end_in 30)
  until (($(logged_in) >= started)); do
    ((SECONDS < end)) || fail "only $(logged_in) of $started applicants logged in"
    sleep 0.1
  done
done

# The ones who leave early, meanwhile: killed or closed once their answers are taken.
leave() {
  local n=$1 how=$5 pane client file ppid comm
  fill_in "$n" "$2" "$3" "$4" || return 1
  if [ "$how" = close ]; then
    t kill-window -t "qa:$n"
    return
  fi
  pane=$(t display -p -t "qa:$n" '#{pane_pid}')
  for file in /proc/[0-9]*/stat; do
    read -r client comm _ ppid _ 2>/dev/null <"$file" || continue
    [ "$ppid" = "$pane" ] && [ "$comm" = "(ssh)" ] && kill -KILL "$client" && return
  done
  echo "applicant $n: no ssh client to kill"
  return 1
}
in_parallel leave "${leavers[@]}" &
leavers_job=$!
in_parallel fill_in "${applicants[@]}"
wait "$leavers_job" || exit 1

# Of what the client sends, TERM and COLORTERM reach the program, the locale does not.
environment=
for pid in $(server_processes); do
  [ "/proc/$pid/exe" -ef "$tmp/bin/quindle-apply" ] || continue
  environment=$(tr '\0' '\n' <"/proc/$pid/environ")
  grep -qx "TERM=tmux-256color" <<<"$environment" && grep -qx "COLORTERM=truecolor" <<<"$environment" ||
    fail "TERM or COLORTERM did not reach the program: $environment"
  ! grep -q "^LC_PAPER=" <<<"$environment" || fail "LC_PAPER reached the program"
  break
done
[ -n "$environment" ] || fail "no program runs for the applicants"

# All twenty send their last answer at once.
enter_all=()
for a in "${applicants[@]}"; do enter_all+=(send-keys -t "qa:${a%% *}" Enter \;); done
t "${enter_all[@]}"
finish_applicant() {
  case $2 in artist) finish "$1" 1 ;; coder) finish "$1" 2 ;; distro) finish "$1" 3 ;; esac
}
in_parallel finish_applicant "${applicants[@]}"

# Each applicant's file: exactly one in the inbox holds its bytes, under the name its screen
# showed, which is its kind's (and abbreviation's) name or a numbered one after it.
declare -A count holders_of
expected_names=()
# Which files hold the same bytes, by their checksum, read once.
while read -r sum file; do
  holders_of[$sum]+="${file##*/} "
done < <(cd "$inbox" && md5sum -- * .[!.]* 2>/dev/null)
for a in "${applicants[@]}"; do
  read -r n kind abbr <<<"$a"
  case $kind in artist) base=$abbr-art ;; coder) base=$abbr-coder ;; distro) base=distro ;; esac
  count[$base]=$((${count[$base]:-0} + 1))
  suffix=
  ((count[$base] == 1)) || suffix=$(printf _%04d "${count[$base]}")
  expected_names+=("$base$suffix.app")
  mapfile -t mine < <(answers "$n" "$kind" "$abbr")
  app_file "$kind" "${mine[@]}" >"$run/expected.$n"
  read -r sum _ < <(md5sum <"$run/expected.$n")
  read -ra holders <<<"${holders_of[$sum]:-}"
  name=$(cat "$run/name.$n")
  [ ${#holders[@]} != 0 ] || [ ! -f "$inbox/$name" ] ||
    fail "applicant $n's application is in no file; $name, which its screen named, differs:" \
      "$(diff <(iconv -f CP437 "$run/expected.$n") <(iconv -f CP437 "$inbox/$name"))"
  [ ${#holders[@]} = 1 ] ||
    fail "applicant $n's application is in ${#holders[@]} files (${holders[*]}); the inbox:" \
      "$(ls -A "$inbox")"
  [ "${holders[0]}" = "$name" ] ||
    fail "applicant $n was told 'app saved as $name', but its application is ${holders[0]}"
  [[ $name =~ ^$base(_[0-9]{4})?\.app$ ]] || fail "applicant $n ($kind, $abbr) saved as $name"
done

# The ones who left: what they answered, the rest empty, under the partial names.
for a in "${leavers[@]}"; do
  read -r n kind abbr answered _ <<<"$a"
  case $kind in
    artist) name=${abbr#-}-art-partial.app ;;
    coder) name=${abbr#-}-coder-partial.app ;;
    distro) name=distro-partial.app ;;
  esac
  name=${name/#-/_} # in an inbox no name begins with '-'
  expected_names+=("$name")
  mapfile -t mine < <(answers "$n" "$kind" "$abbr" | head -n "$answered")
  app_file "$kind" "${mine[@]}" >"$run/expected.$n"
  end=$(end_in 20)
  until [ -f "$inbox/$name" ]; do
    ((SECONDS < end)) || fail "applicant $n left no $name (inbox: $(ls -A "$inbox"))"
    sleep 0.1
  done
  cmp "$inbox/$name" "$run/expected.$n" || fail "$name does not hold what applicant $n answered"
done

# No process of the sessions stays behind, once every one is over.
end=$(end_in 15)
while [ -n "$(server_processes)" ]; do
  if ((SECONDS >= end)); then
    for pid in $(server_processes); do echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline")"; done
    fail "processes of the sessions are left behind (above)"
  fi
  sleep 0.2
done

# The inbox holds these files and nothing else, each the account's, in the readers' group, 0640.
diff <(printf '%s\n' "${expected_names[@]}" | sort) <(ls -A "$inbox" | sort) ||
  fail "the inbox's files are not the ones expected (< expected, > found)"
for file in "$inbox"/* "$inbox"/.[!.]*; do
  [ -e "$file" ] || continue
  [ "$(stat -c '%a %U %G' "$file")" = "640 $account $readers" ] ||
    fail "${file##*/}: $(stat -c '%a %U %G' "$file"), not 640 $account $readers"
done
kill -0 "$sshd_pid" || fail "sshd is gone"
echo "PASS"
