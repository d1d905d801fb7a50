#!/usr/bin/env bash
# An installation into a temporary prefix: every file where a Linux desktop
# looks for it, valid metadata, and an installed quarrow-batch that writes its
# log to the user's data folder, never beside itself.   check_install.sh BUILD-DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null
for file in bin/quarrow bin/quarrow-batch share/applications/quarrow.desktop \
            share/metainfo/net.mirelight.Quarrow.metainfo.xml share/icons/hicolor/scalable/apps/quarrow.svg \
            share/icons/hicolor/48x48/apps/quarrow.png share/icons/hicolor/256x256/apps/quarrow.png \
            share/man/man1/quarrow-batch.1 share/man/man1/quarrow.1 \
            share/bash-completion/completions/quarrow-batch share/zsh/site-functions/_quarrow-batch share/quarrow/help/index.html share/quarrow/useragents.txt; do
  [ -f "$prefix/$file" ] || { echo "missing: $file"; exit 1; }
done
# The bash completion offers the options, and the choices of one.
complete_words() {
  bash -c 'source "$1"; COMP_WORDS=($2); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); _quarrow_batch; echo "${COMPREPLY[*]}"' _ \
    "$prefix/share/bash-completion/completions/quarrow-batch" "$1"
}
[ "$(complete_words 'quarrow-batch --ret')" = "--retry" ] || { echo "bash completion: --ret"; exit 1; }
[ "$(complete_words 'quarrow-batch --mode i')" = "images" ] || { echo "bash completion: --mode i"; exit 1; }
if command -v appstreamcli > /dev/null; then appstreamcli validate --no-net "$prefix/share/metainfo/net.mirelight.Quarrow.metainfo.xml" > /dev/null; fi
grep -q '^Exec=quarrow %u$' "$prefix/share/applications/quarrow.desktop"
grep -q '^Icon=quarrow$' "$prefix/share/applications/quarrow.desktop"

# An installed program keeps its log in $XDG_DATA_HOME/Mirelight/Quarrow.
mkdir -p "$work/home" "$work/downloads"
status=0
HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
  "$prefix/bin/quarrow-batch" --dir "$work/downloads" --if-exists overwrite http://127.0.0.1:1/nothing.zip \
  > /dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || { echo "unexpected exit status $status"; exit 1; }
ls "$work/data/Mirelight/Quarrow/"log_*.txt > /dev/null || { echo "no log in the data folder"; exit 1; }
if ls "$prefix/bin/"log_* > /dev/null 2>&1; then echo "a log beside the installed program"; exit 1; fi
echo "installation complete"
