/*
 * Identifies a named file through its open descriptor, or else the stills in info's folder; gives
 * empty when neither applies.
 */
#include "writtenidentity.h"

#include "qoutputidentity.h"

QString WrittenIdentity::of(const QString &written, int descriptor, const ImageWriteInfo &info)
{
    if (!written.isEmpty())
        return descriptor < 0 ? QString() : QOutputIdentity::ofOpenFile(written, descriptor);
    if (info.counter == 0)
        return QString();
    return QOutputIdentity::ofStills(QOutputIdentity::stillsOf(info.folder, info.baseName));
}
