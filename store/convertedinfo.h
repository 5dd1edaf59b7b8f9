#pragma once

#include <QString>

// One history entry, keyed by its output path. A record built for saving starts
// as new and not a video, so the history list marks a freshly finished job.
struct convertedInfo
{
    QString imgPath;
    QString convertedPath;
    QString preferencePath;
    QString resolution;
    QString time;
    QString size;
    QString extend;
    QString title;
    QString artist;
    QString album;
    QString genre;
    bool isVideo = false;
    bool isNew = true;
    QString format;
    QString createTime;
    // What identified the output when it was written (QOutputIdentity); empty in entries
    // of older or hand-written files, whose outputs are then never deleted.
    QString identity;
    // What every still of a series folder is named after ("<stillsBase>_001.png"), as the
    // job wrote them; empty for a file, and in entries of older files, whose stills are
    // then told by the folder's name.
    QString stillsBase;
};
