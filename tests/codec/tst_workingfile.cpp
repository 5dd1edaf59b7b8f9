#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "filesystemstandin.h"
#include "testhome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output/workingfile.h"

namespace {

constexpr unsigned long kFuse = 0x65735546;
constexpr unsigned long kNfs = 0x6969;
constexpr unsigned long kCifs = 0xFF534D42;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// A finished working file with bytes, given its name: the name it got, empty when none.
QString commitFile(const QString &destination, const QByteArray &bytes)
{
    int descriptor = -1;
    const std::string path = WorkingFile::create(destination.toStdString(), descriptor);
    if (path.empty() || ::write(descriptor, bytes.constData(), size_t(bytes.size())) != bytes.size())
        return QString();
    const std::string named = WorkingFile::commit(path, descriptor, destination.toStdString());
    ::close(descriptor);
    return QString::fromStdString(named);
}

QString commitFolder(const QString &destination)
{
    int descriptor = -1;
    const std::string path = WorkingFile::createFolder(destination.toStdString(), descriptor);
    const std::string named = path.empty() ? path : WorkingFile::commitFolder(path, destination.toStdString());
    ::close(descriptor);
    return QString::fromStdString(named);
}

} // namespace

// How a finished output gets its name, and which working files a clean-up takes, on file
// systems this machine does not have.
class TestWorkingFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString folderFor(const char *tag)
    {
        const QString folder = m_dir.filePath(QString::fromUtf8(tag).replace(' ', '-'));
        return QDir().mkpath(folder) ? folder : QString();
    }

private slots:
    void init()
    {
        FileSystemStandIn::reset();
    }

    void cleanupTestCase()
    {
        FileSystemStandIn::reset();
    }

    // Without a refusing rename or hard links the name is claimed by an exclusive create
    // first: a writer acting between the look and the move cannot lose its file, and a
    // move that fails leaves no claim behind.
    void claimsTheNameBeforeMovingOntoIt_data()
    {
        QTest::addColumn<int>("renameError");
        QTest::addColumn<QString>("written");
        QTest::newRow("another writer in the gap") << 0 << "race.gif";
        QTest::newRow("move refused") << int(EIO) << QString();
    }

    void claimsTheNameBeforeMovingOntoIt()
    {
        QFETCH(int, renameError);
        QFETCH(QString, written);
        const QString folder = folderFor(QTest::currentDataTag());
        const QString destination = folder + "/race.gif";
        FileSystemStandIn::withoutSafeRenames();
        bool otherTook = false;
        FileSystemStandIn::beforeRename([&otherTook](const std::string &to) {
            const int other = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            otherTook = other >= 0 && ::write(other, "other copy", 10) == 10;
            ::close(other);
        });
        FileSystemStandIn::failRename(renameError);
        const QString named = commitFile(destination, "ours");
        QVERIFY(!otherTook);
        QCOMPARE(named, written.isEmpty() ? QString() : folder + "/" + written);
        QCOMPARE(fileBytes(destination), written.isEmpty() ? QByteArray("(none)") : QByteArray("ours"));
    }

    // A working file no lock on this machine holds is a dead run's only where locks are
    // seen by every machine; elsewhere it must also be older than any job.
    void localOnlyLocksWaitADay_data()
    {
        QTest::addColumn<unsigned long>("kind");
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<bool>("removed");
        QTest::newRow("this machine's file system") << 0ul << 0 << true;
        QTest::newRow("nfs, fresh") << kNfs << 0 << false;
        QTest::newRow("cifs, fresh") << kCifs << 0 << false;
        QTest::newRow("fuse, fresh") << kFuse << 0 << false;
        QTest::newRow("fuse, a day old") << kFuse << 25 << true;
    }

    void localOnlyLocksWaitADay()
    {
        QFETCH(unsigned long, kind);
        QFETCH(int, ageHours);
        QFETCH(bool, removed);
        const QString folder = folderFor(QTest::currentDataTag());
        int descriptor = -1;
        const std::string working = WorkingFile::create((folder + "/out.gif").toStdString(), descriptor);
        QVERIFY(!working.empty());
        ::close(descriptor); // unlocked here: a dead run's, or a job's on another machine
        const timespec aged[2] = {{::time(nullptr) - ageHours * 3600, 0}, {::time(nullptr) - ageHours * 3600, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, working.c_str(), aged, 0), 0);
        FileSystemStandIn::reportKind(kind);
        WorkingFile::removeLeftoversIn(folder.toStdString());
        QCOMPARE(!QFile::exists(QString::fromStdString(working)), removed);
    }

    // Where the reported limit is not the one enforced (FAT and exFAT report 1530 bytes),
    // a name refused as too long is tried again with a shorter stem.
    void retriesAShorterNameWhenRefusedAsTooLong_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("written");
        const QString japanese(70, QChar(0x5199));
        QTest::newRow("latin") << QString(210, 'l') + ".gif" << false << false << QString(196, 'l') + ".gif";
        QTest::newRow("latin, numbered") << QString(195, 'l') + ".webp" << true << false << QString(192, 'l') + "(1).webp";
        QTest::newRow("japanese") << japanese + ".gif" << false << false << japanese.left(65) + ".gif";
        QTest::newRow("stills folder") << QString(210, 'f') << false << true << QString(200, 'f');
    }

    void retriesAShorterNameWhenRefusedAsTooLong()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QFETCH(bool, folder);
        QFETCH(QString, written);
        const QString place = folderFor(QTest::currentDataTag());
        const QString destination = place + "/" + name;
        if (taken)
            QVERIFY(QFile(destination).open(QIODevice::WriteOnly));
        FileSystemStandIn::limitNames(1530, 200);
        const QString named = folder ? commitFolder(destination) : commitFile(destination, "ours");
        FileSystemStandIn::reset();
        QCOMPARE(named, place + "/" + written);
        QVERIFY(folder ? QFileInfo(named).isDir() : fileBytes(named) == "ours");
    }
};

GLINTORA_TEST_MAIN_CORE(TestWorkingFile)
#include "tst_workingfile.moc"
