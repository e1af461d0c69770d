# once.sh <mark file> fail|hang: fails (or hangs until CTest ends it) when the mark file is
# missing and leaves it behind; passes, and removes it, when it is there.
if [ -e "$1" ]; then
    rm -f "$1"
    echo "second run: passes"
    exit 0
fi
mkdir -p "$(dirname "$1")"
: > "$1"
echo "first run: fails"
echo "Test Passed."
[ "$2" = hang ] && sleep 60
exit 1
