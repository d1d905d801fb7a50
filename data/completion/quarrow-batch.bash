# bash completion for quarrow-batch
_quarrow_batch() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    --mode) COMPREPLY=($(compgen -W 'listed images links' -- "$cur")); return ;;
    --if-exists) COMPREPLY=($(compgen -W 'overwrite skip ask' -- "$cur")); return ;;
    --summary) COMPREPLY=($(compgen -W 'json' -- "$cur")); return ;;
    --referer) COMPREPLY=($(compgen -W 'none auto' -- "$cur")); return ;;
    --dir) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --list|--config|--password-file|--cacert) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --types|--max-expand|--parallel|--retry|--proxy|--timeout|--limit-rate|--redirects|--user-agent) return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--mode --list --config --password-file --types --all-types --no-sections
      --max-expand --parallel --retry --modern-pages --https --cacert --proxy --no-proxy --timeout --limit-rate --redirects
      --no-redirects --user-agent --referer --cookies --no-cookies --http1.0 --dir --if-exists --no-log
      --summary --print-settings --help --version' -- "$cur"))
  fi
}
complete -F _quarrow_batch quarrow-batch
