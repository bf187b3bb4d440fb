#!/bin/sh
# The full C client's RIB text against the expected text, then read back by
# microreyes-render: its echo must be the client's text less the requests the
# reader skips (each named once in its warnings).
# usage: full_roundtrip.sh CLIENT RENDER EXPECTED.rib WORKDIR
client=$1 render=$2 expected=$3 dir=$4
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1

"$client" client.rib > client.out 2> client.err || { cat client.err; exit 1; }
diff -u "$expected" client.rib || { echo "the client's RIB text differs"; exit 1; }

"$render" client.rib --echo back.rib > render.out 2> render.err
sed -n 's/^client\.rib:[0-9]*:[0-9]*: warning: \([A-Za-z]*\) is not supported.*/\1/p' render.err \
    > skipped.txt
# the client's text without the skipped requests (a request's own lines go
# with it: lines that start with a blank continue the request above), and
# without those the reader carries out itself instead of making their Ri
# calls: archives and procedurals it reads, solid blocks, object definitions
# and instances, and motion blocks, of which it passes on the first sample
awk 'NR == FNR { skip[$1] = 1; next }
     BEGIN { split("ReadArchive Procedural SolidBegin SolidEnd ObjectBegin ObjectEnd ObjectInstance", own, " ");
             for (i in own) skip[own[i]] = 1 }
     /^[ ]/ { if (!dropping) print; next }
     $1 == "MotionBegin" { motion = 1; samples = 0; dropping = 1; next }
     $1 == "MotionEnd" { motion = 0; dropping = 1; next }
     { word = $1; sub(/^#.*/, "#", word); dropping = (word in skip) || word == "#";
       if (motion && !dropping) dropping = samples++ > 0;
       if (!dropping) print }' \
    skipped.txt client.rib > expected-back.rib
diff -u expected-back.rib back.rib || { echo "the echo read back differs"; cat render.err; exit 1; }
# anything else the reader or the renderer said is a fault
if grep -v -e ': warning: [A-Za-z]* is not supported' -e '^Ri[A-Za-z]*(): not supported$' \
        -e '^RiMotionBegin(): only the first sample is used$' \
        -e ': cannot open "\(part\|sub\)\.rib": ' -e ': warning: MotionBegin: ' render.err | grep -q .; then
    echo "the reader reported:"; cat render.err; exit 1
fi
echo "read back: $(grep -c . back.rib) of $(grep -c . client.rib) lines; skipped: $(tr '\n' ' ' < skipped.txt)"
