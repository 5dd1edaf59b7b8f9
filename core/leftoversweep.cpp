#include "leftoversweep.h"

#include "mmc.h"
#include "qconverteroperate.h"
#include "qvideosettingxml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Outputs whose folders are swept besides the output folder: a dead run's working file
// lies beside an output of the last few days, not beside every one ever made.
constexpr int kRecentOutputs = 50;

} // namespace

LeftoverSweep::LeftoverSweep(const QStringList &folders)
    : m_thread([folders] {
        for (const QString &folder : folders)
            MMC_RemoveWorkingLeftovers(QFile::encodeName(folder).constData());
    })
{
}

LeftoverSweep::~LeftoverSweep()
{
    m_thread.join();
}

QStringList LeftoverSweep::knownFolders()
{
    QStringList folders;
    const QString output = QConverterOperate::getConverterPath();
    if (!output.isEmpty())
        folders << QDir::cleanPath(output);
    const QStringList recorded = QVideoSettingXml::RecordedPaths();
    for (int i = recorded.size() - 1; i >= 0 && i >= recorded.size() - kRecentOutputs; --i) {
        // A series' folder ends in '/': its working folder lies beside it, as a file's does.
        const QString folder = QFileInfo(QDir::cleanPath(recorded.at(i))).path();
        if (!recorded.at(i).isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}
