#!/bin/sh
# The window's folders point one way: app uses tools, desktop and ui; tools
# and desktop use ui; ui uses only the core. Prints each include that points back.
src="$1"
status=0
for pair in "tools:app" "desktop:app" "ui:app" "ui:tools" "ui:desktop" "tools:desktop" "desktop:tools"; do
  from=${pair%%:*}
  to=${pair##*:}
  if grep -n "#include \"$to/" "$src/$from"/* 2>/dev/null; then
    echo "src/$from includes src/$to"
    status=1
  fi
done
exit $status
