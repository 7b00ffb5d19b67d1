# Shared by the end-to-end tests that check saved applications: the bytes a file must hold.
#
#   app_file KIND ANSWER...   # KIND artist, coder or distro; the answers in the order asked, the
#                             # four reason lines last. Answers left out are empty lines, as in a
#                             # partial file. Prints the file: code page 437, lines ended by 13, 10.

app_file() {
  local kind=$1 labels
  shift
  case $kind in
    artist | coder)
      labels=("handle ..........." "real name ........" "age .............." "date of birth ...."
        "2-letter abbr ...." "home phone # ....." "data phone # ....." "years bbs'ing ....")
      if [ "$kind" = artist ]; then
        labels+=("years drawing ...." "kinds of work ....")
      else
        labels+=("years coding ....." "languages ........")
      fi
      ;;
    distro)
      labels=("bbs name ............." "sysop ................" "sysop's real name ...."
        "age of sysop ........." "sysop's home # ......." "bbs phone # ..........")
      ;;
    *) echo "app_file: no kind $kind" >&2 && return 1 ;;
  esac
  local answers=("$@") i
  {
    echo "┌──────────quindle! $kind app"
    for i in "${!labels[@]}"; do echo "│ ${labels[i]} ${answers[i]:-}"; done
    echo "│ why do you want to join quindle?:"
    for i in 0 1 2 3; do echo "│ -${answers[${#labels[@]} + i]:-}"; done
    echo "└──────────quindle! $kind app"
  } | iconv -f UTF-8 -t CP437 | sed 's/$/\r/'
}
