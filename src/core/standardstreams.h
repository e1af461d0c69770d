#pragma once

// The standard streams (0, 1 and 2) of a program started with some of them closed, as in
// "PELKO_Tools 2>&-". Every file or socket opened takes the lowest free number, so the
// program's first one would become standard error: the X connection, say, into which the
// log's console copy would then be written. Filling the closed ones with /dev/null before
// anything else opens a file keeps those numbers for the streams.
class StandardStreams
{
public:
    // Opens /dev/null on each standard stream that is closed; the first step of start-up.
    // On Windows a GUI program's standard streams are of another kind and it does nothing.
    static void fillClosed();
};
