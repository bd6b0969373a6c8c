# Bash completion of pgw52: its commands, their options, the words of
# --destination, --mode, --print, --state and --format, printer names, and
# files for --db, --config, --orders, --tmpfile and --output (folders for --outbox).

_pgw52_files() {
  compopt -o filenames 2>/dev/null
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -- "$1"))
}

_pgw52_folders() {
  compopt -o filenames 2>/dev/null
  local IFS=$'\n'
  COMPREPLY=($(compgen -d -- "$1"))
}

_pgw52() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # The command so far: the first word that is not an option, and for
  # "outbox", "cheque", "users" and "exceptions" the word after it.
  local command= i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    [[ $word == -* ]] && continue
    if [[ -z $command ]]; then
      command=$word
    elif [[ $command == outbox || $command == cheque || $command == users || $command == exceptions ]]; then
      command="$command $word"
    fi
  done

  case $prev in
    --db | --config | --orders | --tmpfile | --output) _pgw52_files "$cur"; return ;;
    --outbox) _pgw52_folders "$cur"; return ;;
    --destination) COMPREPLY=($(compgen -W "Impresora Disco Archivo MetaFile Email" -- "$cur")); return ;;
    --mode) COMPREPLY=($(compgen -W "post print" -- "$cur")); return ;;
    --print) COMPREPLY=($(compgen -W "yes no" -- "$cur")); return ;;
    --summary) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --state) COMPREPLY=($(compgen -W "emitido cobrado anulado" -- "$cur")); return ;;
    --format)
      if [[ $command == pending ]]; then
        COMPREPLY=($(compgen -W "table json orders" -- "$cur"))
      elif [[ $command == errors || $command == "cheque show" || $command == paid-import ]]; then
        COMPREPLY=($(compgen -W "table json" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "table json csv" -- "$cur"))
      fi
      return ;;
    --printer | --genprint)
      COMPREPLY=($(compgen -W "$(lpstat -e 2>/dev/null)" -- "$cur"))
      return ;;
    --copies | --user | --application | --company | --font | --smtp | --bank | --branch | --account | --from | --to | --until | \
      --number | --reason | --offset-x | --offset-y | --run | --as-of | --stale | --id | --note)
      return ;;
  esac

  local options words=
  case $command in
    "") options="-h --help --version --verbose"; words="init run outbox cheques positive-pay pending errors cheque reprint users
      paid-import outstanding exceptions calibrate" ;;
    init) options="-h --help --db --demo" ;;
    run)
      options="-h --help --db --config --orders --mode --user --application --company --tmpfile
        --destination --copies --printer --genprint --landscape --font --print --outbox --smtp --summary --verbose" ;;
    outbox) options="-h --help"; words="send" ;;
    "outbox send") options="-h --help --config --outbox --smtp --tmpfile --verbose --db" ;;
    cheques) options="-h --help --db --config --verbose --bank --branch --account --from --to --state --format" ;;
    positive-pay) options="-h --help --db --config --verbose --bank --branch --account --from --to --new --output" ;;
    pending) options="-h --help --db --config --verbose --company --bank --until --format" ;;
    errors) options="-h --help --db --config --verbose --run --last --format" ;;
    cheque) options="-h --help"; words="void cancel show" ;;
    "cheque show") options="-h --help --db --config --verbose --bank --branch --account --number --format" ;;
    "cheque void")
      options="-h --help --db --config --user --application --company --verbose --bank --branch --account --number
        --reason --reissue --tmpfile --destination --copies --printer --genprint --print --outbox --smtp --summary" ;;
    "cheque cancel")
      options="-h --help --db --config --user --application --company --verbose --bank --branch --account --number
        --reason" ;;
    reprint)
      options="-h --help --db --config --user --application --company --verbose --pending --tmpfile --destination
        --copies --printer --genprint --print --outbox --smtp --summary" ;;
    users) options="-h --help"; words="list grant revoke" ;;
    "users list") options="-h --help --db --verbose" ;;
    "users grant" | "users revoke") options="-h --help --db --verbose --identity --user" ;;
    paid-import)
      options="-h --help --db --config --verbose --user --application --company --bank --branch --account --format" ;;
    outstanding) options="-h --help --db --config --verbose --bank --branch --account --as-of --stale --format" ;;
    exceptions) options="-h --help --db --config --verbose --bank --branch --account --open --format"; words="resolve" ;;
    "exceptions resolve") options="-h --help --db --config --verbose --user --application --company --id --note" ;;
    calibrate) options="-h --help --printer --tmpfile --offset-x --offset-y --config --verbose" ;;
    *) return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
  fi
}

complete -F _pgw52 pgw52
