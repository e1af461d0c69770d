# Sourced by test.sh: makes visible which tests of a CTest run passed only when CTest ran
# them a second time.
#
# pelko_retried_tests <build folder>
#   prints the names of the tests of the last CTest run in that folder that failed first and
#   then passed, one a line, in the order of their first run. CTest's log of the run
#   (Testing/Temporary/LastTest.log) records every run of every test: its name, its output
#   between "Output:" and "<end of output>", and then "Test Passed." or another outcome.
#
# pelko_report_retries <build folder> <name of the run>
#   prints one line naming those tests, and nothing when every test passed on its first run.

# How test.sh has CTest deal with a test that fails: it runs it once more.
pelko_ctest_repeat=(--repeat until-pass:2)

pelko_retried_tests() {
    local log="$1/Testing/Temporary/LastTest.log"
    [ -f "$log" ] || return 0
    awk '
        # What a test prints is skipped, so that no line of it is taken for the log.
        in_output { if ($0 == "<end of output>") in_output = 0; next }
        $0 == "Output:" { in_output = 1; next }
        /^[0-9]+\/[0-9]+ Test: / {
            finish()
            name = substr($0, index($0, " Test: ") + 7)
            passed = 0
            next
        }
        $0 == "Test Passed." { passed = 1 }
        function finish() {
            if (name == "")
                return
            if (!(name in runs))
                order[++count] = name
            runs[name]++
            last[name] = passed
            name = ""
        }
        END {
            finish()
            for (i = 1; i <= count; i++)
                if (runs[order[i]] > 1 && last[order[i]])
                    print order[i]
        }
    ' "$log"
}

# pelko_forget_runs <build folder>
#   removes the log of the last run, so that a run that does not get as far as CTest is not
#   reported with the runs of the one before.
pelko_forget_runs() {
    rm -f "$1/Testing/Temporary/LastTest.log"
}

pelko_report_retries() {
    local names
    names="$(pelko_retried_tests "$1" | paste -sd ' ' -)"
    if [ -n "$names" ]; then
        echo "test.sh: passed only on their second run ($2): $names"
    fi
    return 0
}
