/*
 * Checks that leftover files and folders from killed runs are cleared at start, but only in
 * folders where outputs are known to go. The test sets a configured output folder and records two
 * finished outputs, one file and one folder. It then plants ".part" leftovers there and one more
 * in an unrelated folder. It checks the order of the known folders, builds a sweep over them and
 * lets it go out of scope. Only after that does it check what is gone and what remains.
 */
#include "convertedinfo.h"
#include "leftoversweep.h"
#include "qconverteroperate.h"
#include "qvideosettingxml.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes the parent folders first so a leftover can be planted where no folder exists yet, and
// returns false if any step fails or fewer bytes are written than given.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Stores a finished output's path through SaveConvertedInfo, which is where knownFolders finds the
// folders of earlier outputs.
void record(const QString &output)
{
    convertedInfo info;
    info.convertedPath = output;
    QVideoSettingXml::SaveConvertedInfo(&info);
}

} // namespace

// At start, what killed runs left goes from every folder outputs are known to go to.
class TestLeftoverSweep : public QObject
{
    Q_OBJECT

private slots:
    void sweepsTheOutputFolderAndThoseOfRecordedOutputs()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        QConverterOperate::setConverterPath(root + "/configured");
        record(root + "/animations/clip.gif");
        // This output is a folder, given with a trailing slash; its parent "series" is the folder
        // expected among the known ones.
        record(root + "/series/IMG_1/");
        const QStringList dead{root + "/configured/a.gif.glintora-0a1b2c3d.part",
                               root + "/animations/clip.gif.glintora-1b2c3d4e.part",
                               root + "/series/IMG_1.glintora-2c3d4e5f.part/IMG_1_001.png"};
        const QString elsewhere = root + "/elsewhere/b.gif.glintora-3d4e5f6a.part";
        for (const QString &path : dead + QStringList{elsewhere})
            QVERIFY(writeFile(path, "left by a killed run"));
        // The comparison is order-sensitive: the configured folder comes first, then the
        // later-recorded output's folder before the earlier one.
        QCOMPARE(LeftoverSweep::knownFolders(),
                 (QStringList{root + "/configured", root + "/series", root + "/animations"}));
        {
            // The sweep lives only in this inner scope, so every check below runs after it has
            // been both built and destroyed.
            const LeftoverSweep sweep(LeftoverSweep::knownFolders());
        }
        for (const QString &path : dead)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        // The whole ".part" folder of a folder output must go, not just the file inside it.
        QVERIFY(!QFileInfo::exists(root + "/series/IMG_1.glintora-2c3d4e5f.part"));
        QVERIFY(QFileInfo::exists(elsewhere)); // where no output is known to go
    }
};

GLINTORA_TEST_MAIN_CORE(TestLeftoverSweep)
#include "tst_leftoversweep.moc"
