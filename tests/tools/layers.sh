#!/bin/bash
# The folders of src/ depend on each other one way: each may include only the folders below
# it here. A file that includes a folder above its own (or one beside it) fails the test, so
# the layers cannot grow a cycle.
set -u
root=${1:?source root}
declare -A below=(
    [document]=""
    [cfdi]="document"
    [verify]="document cfdi"
    [format]="document"
    [page]="document format"
    [compose]="document cfdi format page"
    [export]="document cfdi format page compose"
    [batch]="document cfdi verify consulta format page compose export"
    [preview]="document cfdi verify consulta format page compose export batch"
    [bandeja]="document cfdi verify consulta format page compose export batch preview"
    [consulta]="document cfdi verify"
    [about]="document"
    [shell]="document cfdi verify consulta format page compose export batch preview bandeja about"
)
status=0
for dir in "$root"/src/*/; do
    folder=$(basename "$dir")
    if [[ ! -v below[$folder] ]]; then
        echo "src/$folder: a folder this test does not place; add it to its list"
        status=1
        continue
    fi
    while IFS=: read -r file line; do
        used=${line#*\"}
        used=${used%%/*}
        [[ $used == "$folder" || " ${below[$folder]} " == *" $used "* ]] && continue
        echo "${file#"$root"/}: $folder may not include $used"
        status=1
    done < <(find "$dir" -name '*.h' -o -name '*.cpp' | xargs grep -Ho '#include "[a-z]*/')
done
# Every include of the program's own headers names its folder.
while IFS= read -r line; do
    echo "${line#"$root"/}: an include without its folder"
    status=1
done < <(find "$root/src" -name '*.h' -o -name '*.cpp' | xargs grep -Hn '#include "[^/]*"' |
    grep -v '"velkaro_version.h"')
exit $status
