#pragma once

#include <QString>

// Whether two paths name one file, whatever their spelling: relative or absolute, through
// "..", through symbolic links, or as two names (hard links) of the same file. Files that
// exist are told apart by their identity on the file system (device and inode, on Windows
// volume and file index); a file that does not exist yet is where its path would create
// it, its symbolic links and its folder resolved.
class FileIdentity
{
public:
    static bool same(const QString &first, const QString &second);

    // Where a write to the path would create a file that does not exist yet: symbolic links
    // followed, the folder's path made canonical. Empty for an empty path.
    static QString resolvedPath(const QString &path);
};
