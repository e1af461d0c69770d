#pragma once

#include <QString>

// The extended attributes of a file (an ACL and a security label among them) carried over to
// a new file that is to take its place, as a copy that preserves them would. Only Linux has
// them here; elsewhere there is nothing to carry.
class ExtendedAttributes
{
public:
    // Gives the open file `to` the attributes of the file at `from` (symbolic links followed):
    // each value as it is there, and none that the earlier file lacks (such as an ACL that
    // the new file took from its folder). False where the new file refuses one, for example a
    // security label that the process may not set, or where the earlier file's cannot be
    // read: a replacement would then not keep what the earlier file has.
    static bool carryOver(const QString &from, int to);
};
