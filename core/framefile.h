#pragma once

#include <QByteArray>
#include <QString>

// The encoded bytes of a frame picture the frame picker stored under key, as a job's
// packet takes them; empty when the file cannot be read sanely.
QByteArray ReadFrameFile(const QString &path, int key);
