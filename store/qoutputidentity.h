#pragma once

#include <QFileInfoList>
#include <QString>

// What tells a finished output from any other file at its path: a digest of its name, size,
// modification time and every byte, or, for a folder of stills, of those of each still.
// Recorded in the history when a job finishes, so that only a file that still matches
// may be deleted later.
class QOutputIdentity
{
public:
    // Empty when nothing readable is at the path. stillsBase: what a folder's stills are
    // named after, as recorded; without it they are told by the folder's name.
    static QString of(const QString &path, const QString &stillsBase = QString());
    // What of() will give for the file behind descriptor once it is at path, read from the
    // descriptor rather than the path: a file put at the path since is not it. The
    // descriptor must be open for reading; it stays open.
    static QString ofOpenFile(const QString &path, int descriptor);
    // What of() will give for a series folder once it holds these stills (stillsOf()).
    static QString ofStills(const QFileInfoList &stills);
    // Whether the identity was made as of() makes it now. Older records digested only a
    // file's first bytes, which cannot tell that the rest is unchanged.
    static bool isCurrent(const QString &identity);
    // The stills of a series folder, told by its name ("name_001.png", also in "name(2)"),
    // as an entry that recorded no names needs: plain files only, in name order.
    static QFileInfoList stillsOf(const QString &folder);
    // The same for the stills named "<stillsBase>_<number>.<extension>", whatever the folder's name.
    static QFileInfoList stillsOf(const QString &folder, const QString &stillsBase);
};
