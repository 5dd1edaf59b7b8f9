#pragma once

#include "imagewriteinfo.h"

#include <QString>

// The identity the history records for what a job wrote (QOutputIdentity), taken on the
// converter's worker thread: reading every byte of a large output on slow media takes
// seconds, which the window cannot wait for.
namespace WrittenIdentity {

// written: the name the job's file was given; descriptor: the job's own, open for reading,
// so a file put under that name since is not taken for it. Without a name, the stills the
// job handed to the write callback with info as context, read in the folder they wait in:
// their own names stay when it gets its name. Empty when there is nothing to read.
QString of(const QString &written, int descriptor, const ImageWriteInfo &info);

} // namespace WrittenIdentity
