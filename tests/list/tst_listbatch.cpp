#include "listfixture.h"
#include "md5.h"
#include "photoconverterinfo.h"
#include "qconverteroperate.h"
#include "qeditdlg.h"
#include "qimagechunk.h"
#include "qianyutil.h"
#include "qoutputdeleter.h"
#include "qoutputidentity.h"
#include "qmaindlg.h"
#include "qvideosettingxml.h"
#include "qconverterprogresswgt.h"
#include "qzvmessagedlg.h"
#include "convertedinfo.h"
#include "testhome.h"
#include "videoconvertbar.h"
#include "qzvbasesortmodel.h"
#include "qzvmenu.h"
#include "zvvideoconvertitem.h"
#include "zvcommoninterface.h"
#include "zvvideoconvertmanager.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <memory>

using Power = ZvCommonInterface::PowerAction;

class TestListBatch : public QObject
{
    Q_OBJECT

private:
    PhotoConverterInfo m_output;
    QString m_live;
    QString m_root;
    QStringList m_power;
    int m_cases = 0;

    QString freshFolder()
    {
        const QString folder = QDir::tempPath() + QStringLiteral("/batch%1").arg(++m_cases);
        QDir().mkpath(folder);
        return folder;
    }

    void choose(const char *format)
    {
        m_output.format = QString::fromLatin1(format);
        m_output.extension = QString::fromLatin1(format);
        m_output.width = 0;
    }

    // A pane with one row per name.
    std::unique_ptr<QMainDlg> paneWith(const QStringList &names, const QString &movie = QString())
    {
        const QString folder = freshFolder();
        QStringList paths;
        for (const QString &name : names) {
            paths << folder + QLatin1Char('/') + name;
            QFile::copy(movie.isEmpty() ? m_live : movie, paths.last());
        }
        auto pane = std::make_unique<QMainDlg>();
        ModalWatchdog dog;
        ListFixture::expectImport(dog);
        pane->addImportFile(paths);
        [&] { QTRY_COMPARE(pane->rows().size(), names.size()); }();
        return pane;
    }

    static void setAfterBatch(const QString &value)
    {
        QVideoSettingXml::GetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", "0"); // makes the settings file
        QVideoSettingXml::SetItemValue("SHOWDOWN_ITEM", "Finished_All_Job", value);
    }

    // Runs the pane's batch to its end; the text of the message about failed rows it ends
    // with, or nothing when none came or another window showed instead.
    static QString failuresOfBatch(QMainDlg &pane)
    {
        QString failures;
        ModalWatchdog dog;
        dog.expect("QZVMessageDlg", QString(), ModalWatchdog::inspectThen([&failures](QWidget *modal) {
            failures = static_cast<QZVMessageDlg *>(modal)->message();
        }, ModalWatchdog::reject()));
        pane.OnStartToCoverter();
        if (!ListFixture::batchEnds(pane) || !QTest::qWaitFor([&failures] { return !failures.isEmpty(); }))
            return QString();
        return dog.report().isEmpty() ? failures : QString();
    }

    static QString thumbnailOf(const QString &output)
    {
        return QIAnyUtil::getAppDataPath() + "/Temp/"
               + QString::fromStdString(MD5(output.toUtf8().toStdString()).hexdigest()) + ".JPG";
    }

    // Opens the frame picker on the item, lets it extract the frames, unticks those rows
    // and presses OK; false when no frame came.
    static bool untickInPicker(QMainDlg &pane, ZvVideoConvertItem *item, const QList<int> &rows)
    {
        QEditDlg picker(&pane);
        picker.setItemInfo(item);
        picker.show();
        if (!QTest::qWaitFor([&] { return !picker.progressDialog() && !item->frames->empty(); }, 60000))
            return false;
        for (int row : rows)
            picker.clickItemCheckState(picker.sortModel()->index(row, 0), 0);
        picker.onOk();
        return true;
    }

    // Mean absolute difference of the colour channels, in levels, of a picture and its
    // reference (first scaled to the picture's size, as thumbnails are made), both brought
    // to an eighth of that size: their colours, not the detail a JPEG's blocks lose.
    static double colourDifference(const QImage &reference, const QImage &picture)
    {
        if (reference.isNull() || picture.isNull())
            return 255;
        const QSize coarse = picture.size() / 8;
        const QImage first = reference.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB888);
        const QImage second = picture.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_RGB888);
        double sum = 0;
        for (int y = 0; y < first.height(); ++y) {
            const uchar *p = first.constScanLine(y);
            const uchar *q = second.constScanLine(y);
            for (int x = 0; x < first.width() * 3; ++x)
                sum += std::abs(p[x] - q[x]);
        }
        return sum / (3.0 * first.width() * first.height());
    }

    static QList<convertedInfo> history()
    {
        QList<convertedInfo *> read;
        QVideoSettingXml::analysisConvertedInfo(&read);
        QList<convertedInfo> copies;
        for (const convertedInfo *record : qAsConst(read))
            copies << *record;
        qDeleteAll(read);
        return copies;
    }

    // The history's record of the output at path; its path is empty without one.
    static convertedInfo recordOf(const QString &path)
    {
        const QList<convertedInfo> all = history();
        const auto record = std::find_if(all.cbegin(), all.cend(),
                                         [&path](const convertedInfo &r) { return r.convertedPath == path; });
        return record == all.cend() ? convertedInfo() : *record;
    }

private slots:
    void initTestCase()
    {
        const QString media = freshFolder();
        m_live = ListFixture::movie(media, "live.mov");
        QVERIFY2(!m_live.isEmpty(), qPrintable(TestMedia::lastError()));
        QConverterOperate::g_converterInfo = &m_output;
        ZvCommonInterface::setPowerHandler(
            [this](Power action) { m_power << (action == Power::Sleep ? "sleep" : "down"); });
    }

    void cleanupTestCase()
    {
        ZvCommonInterface::setPowerHandler({});
        QConverterOperate::g_converterInfo = nullptr;
    }

    void init()
    {
        QMainDlg::resetStaticsForTests();
        m_root = freshFolder() + "/out/";
        QConverterOperate::setConverterPath(m_root);
        m_power.clear();
        choose("gif");
    }

    // ok, failed, ok: two records with thumbnails, the failed row stays, one sleep.
    void okFailOk()
    {
        setAfterBatch("1");
        auto pane = paneWith({"a.mov", "b.mov", "c.mov"});
        const QString deleted = pane->rows().at(1)->getVideoPath();
        QFile::remove(deleted);
        // An earlier output of the same name, deleted since, left its picture behind.
        QDir().mkpath(QFileInfo(thumbnailOf(m_root + "a.gif")).path());
        QFile stale(thumbnailOf(m_root + "a.gif"));
        QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("earlier output") > 0);
        stale.close();
        QSignalSpy finished(pane.get(), &QMainDlg::emitConvertedFinish);
        QSignalSpy converting(pane.get(), &QMainDlg::emitIsStartConverter);
        QSignalSpy ring(pane->findChild<QConverterProgressWgt *>()->m_progress, &QZVBaseProgress::valueChanged);
        const QString failures = failuresOfBatch(*pane);
        QCOMPARE(converting.last().first().toBool(), false);
        QVERIFY2(failures.endsWith("\n\nb.mov: The movie is no longer at " + deleted + "."), qPrintable(failures));
        QCOMPARE(finished.count(), 2);

        // Each of the three rows owns a third of the ring; it is put back to 0 when hidden.
        QList<double> values;
        for (const QList<QVariant> &change : qAsConst(ring))
            values << change.first().toDouble();
        while (!values.isEmpty() && values.last() == 0)
            values.removeLast();
        QVERIFY(!values.isEmpty());
        QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
        QVERIFY(values.last() >= 66 && values.last() <= 100);

        const QList<convertedInfo> all = history();
        const auto ofThisBatch = [this](const convertedInfo &record) { return record.convertedPath.startsWith(m_root); };
        QCOMPARE(std::count_if(all.cbegin(), all.cend(), ofThisBatch), 2);
        const convertedInfo first = recordOf(m_root + "a.gif");
        QCOMPARE(first.title, QString("a.gif"));
        QCOMPARE(first.format, QString("GIF"));
        QCOMPARE(first.resolution, QString("64x48"));
        QVERIFY(QDateTime::fromString(first.createTime, "yyyy.MM.dd hh:mm:ss").isValid());
        QCOMPARE(first.imgPath, thumbnailOf(m_root + "a.gif"));
        QCOMPARE(pane->rows().size(), 1);
        QCOMPARE(pane->rows().first()->getConvertState(), int(BarFailed));
        QCOMPARE(ZvVideoConvertManager::getConvertManagerObject()->GetItem(0), pane->rows().first()->videoItem());
        QVERIFY(QFileInfo::exists(m_root + "a.gif") && QFileInfo::exists(m_root + "c.gif"));
        QVERIFY(!QFileInfo::exists(m_root + "b.gif"));
        QCOMPARE(QImage(thumbnailOf(m_root + "a.gif")).size(), QSize(200, 150));
        QCOMPARE(m_power, QStringList({"sleep"}));
    }

    // Stills take the movie's name, "%1" included; a failed still job leaves nothing behind.
    // The row's picture goes with the row: the history's own is the only one left.
    void stillNamesAndCleanup()
    {
        setAfterBatch("0");
        choose("png");
        const QString pictures = QFileInfo(thumbnailOf(m_root)).path();
        QVERIFY(QDir(pictures).removeRecursively());
        auto pane = paneWith({"clip%1.mov"});
        QDir().mkpath(m_root);
        QFile(m_root + "mine.txt").open(QIODevice::WriteOnly);
        pane->OnStartToCoverter();
        QVERIFY(ListFixture::batchEnds(*pane));
        QVERIFY(pane->rows().isEmpty());
        QVERIFY(QFileInfo::exists(m_root + "clip%1/clip%1_001.png"));
        QCOMPARE(recordOf(m_root + "clip%1/").identity, QOutputIdentity::of(m_root + "clip%1/"));
        QCOMPARE(QDir(pictures).entryList(QDir::Files), QStringList{QFileInfo(thumbnailOf(m_root + "clip%1/")).fileName()});
        QVERIFY(m_power.isEmpty());

        auto failing = paneWith({"gone.mov"});
        QFile::remove(failing->rows().first()->getVideoPath());
        QVERIFY(failuresOfBatch(*failing).contains("gone.mov: "));
        QCOMPARE(failing->rows().first()->getConvertState(), int(BarFailed));
        QVERIFY(!QFileInfo::exists(m_root + "gone"));
        QVERIFY(QFileInfo::exists(m_root + "mine.txt"));
        QVERIFY(QFileInfo::exists(m_root + "clip%1"));
    }

    // Each still of a long-named row has a name the folder can hold, the history records
    // the folder and the stills' names really written, and deletes them by those names.
    void longNameFitsEveryStill_data()
    {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("still");
        const QString japanese(85, QChar(0x5199));
        QTest::newRow("latin, 251 characters") << QString(247, 'l') + ".mov" << QString(247, 'l') << QString(240, 'l');
        QTest::newRow("japanese, 252 bytes") << japanese.left(82) + "12.mov" << japanese.left(82) + "12" << japanese.left(80);
        QTest::newRow("japanese, cut") << QString(250, QChar(0x5199)) + ".mov" << japanese << japanese.left(80);
    }

    void longNameFitsEveryStill()
    {
        QFETCH(QString, movie);
        QFETCH(QString, folder);
        QFETCH(QString, still);
        setAfterBatch("0");
        choose("png");
        auto pane = paneWith({"long.mov"});
        pane->rows().first()->videoItem()->fileName = movie;
        ModalWatchdog dog;
        pane->OnStartToCoverter();
        QVERIFY(ListFixture::batchEnds(*pane));
        GLINTORA_VERIFY_WATCHDOG(dog);
        const QString written = m_root + folder + "/";
        const QStringList stills = QDir(written).entryList(QDir::Files);
        QVERIFY2(!stills.isEmpty(), qPrintable(written));
        QCOMPARE(stills.first(), still + "_001.png");
        const convertedInfo record = recordOf(written);
        QCOMPARE(record.convertedPath, written);
        const QOutputDeleter::Record recorded{record.identity, record.stillsBase};
        qint64 removedBytes = 0;
        QCOMPARE(QOutputDeleter::deleteOutput(written, recorded, removedBytes), QOutputDeleter::Deleted);
        QVERIFY(!QFileInfo::exists(written));
    }

    // A stopped animation leaves alone a file that appeared under its name meanwhile.
    void stopKeepsAFileTheJobNeverWrote()
    {
        setAfterBatch("0");
        const QString longer = ListFixture::movie(freshFolder(), "long.mov", 10.0);
        QVERIFY2(!longer.isEmpty(), qPrintable(TestMedia::lastError()));
        auto pane = paneWith({"kept.mov"}, longer);
        pane->OnStartToCoverter();
        pane->OnConverterTimer();
        VideoConvertBar *row = pane->rows().first();
        QCOMPARE(row->getConvertState(), int(BarConverting));
        QSignalSpy reported(row, &VideoConvertBar::emitConvertedFinish);
        QFile placed(row->getOutputPath());
        QVERIFY(placed.open(QIODevice::WriteOnly) && placed.write("mine") == 4);
        placed.close();
        pane->OnStopConvert();
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, 120000);
        QCOMPARE(row->getConvertState(), int(BarIdle));
        QVERIFY(placed.open(QIODevice::ReadOnly) && placed.readAll() == "mine");
    }

    // Something put under the output's name while the job ran keeps it: the output lands
    // under the next free name, which the history records. Stills have no folder under
    // their name before the last one is written.
    void outputTakesTheNextFreeName_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("gif") << QByteArray("gif") << "taken.gif" << "taken(1).gif";
        QTest::newRow("stills") << QByteArray("png") << "taken/mine.txt" << "taken(1)/";
    }

    void outputTakesTheNextFreeName()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, planted);
        QFETCH(QString, recorded);
        setAfterBatch("0");
        choose(format.constData());
        const QString longer = ListFixture::movie(freshFolder(), "long.mov", 10.0);
        QVERIFY2(!longer.isEmpty(), qPrintable(TestMedia::lastError()));
        auto pane = paneWith({"taken.mov"}, longer);
        // A failing job ends in a message: rejected and reported, instead of a hang.
        ModalWatchdog dog;
        pane->OnStartToCoverter();
        pane->OnConverterTimer();
        QCOMPARE(pane->rows().first()->getConvertState(), int(BarConverting));
        const QString output = m_root + planted.section(QLatin1Char('/'), 0, 0);
        QVERIFY(!QFileInfo::exists(output));
        QDir().mkpath(QFileInfo(m_root + planted).path());
        QFile mine(m_root + planted);
        QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("mine") == 4);
        mine.close();
        QVERIFY(ListFixture::batchEnds(*pane));
        GLINTORA_VERIFY_WATCHDOG(dog);
        QVERIFY(mine.open(QIODevice::ReadOnly) && mine.readAll() == "mine");
        QVERIFY(QFileInfo::exists(format == "gif" ? m_root + recorded : m_root + recorded + "taken_001.png"));
        QCOMPARE(recordOf(m_root + recorded).convertedPath, m_root + recorded);
    }

    // A file put under the output's name once the job named it is not recorded as the
    // output, so the history never deletes it as one.
    void recordsWhatTheJobWrote()
    {
        setAfterBatch("0");
        auto pane = paneWith({"swap.mov"});
        const QString output = m_root + "swap.gif";
        QString written;
        // The finished job's report reaches the row before the row records the output.
        connect(pane->rows().first(), &VideoConvertBar::emitConvertOnePro, this, [&](unsigned int percent) {
            if (percent < 100 || !written.isEmpty() || !QFileInfo::exists(output))
                return;
            written = QOutputIdentity::of(output);
            QFile other(m_root + "other");
            QVERIFY(other.open(QIODevice::WriteOnly) && other.write("another program's") > 0);
            other.close();
            QVERIFY(std::rename(QFile::encodeName(other.fileName()), QFile::encodeName(output)) == 0);
        });
        pane->OnStartToCoverter();
        QVERIFY(ListFixture::batchEnds(*pane));
        QVERIFY(pane->rows().isEmpty());
        QVERIFY(!written.isEmpty());
        QCOMPARE(recordOf(output).identity, written);
    }

    // Stills of a partly ticked item are the ticked frames, read from the frame files.
    void pickedFramesOnly()
    {
        setAfterBatch("0");
        choose("png");
        auto pane = paneWith({"pick.mov"});
        ZvVideoConvertItem *item = pane->rows().first()->videoItem();
        QVERIFY(untickInPicker(*pane, item, {3, 4, 5}));
        const int frames = int(item->frames->size());
        QVERIFY(frames > 6);
        pane->OnStartToCoverter();
        QVERIFY(ListFixture::batchEnds(*pane));
        QVERIFY(pane->rows().isEmpty());
        QCOMPARE(QDir(m_root + "pick").entryList({"*.png"}, QDir::Files).size(), frames - 3);
    }

    // A phone's Display P3 movie: the picker's frame files (what its viewer shows), its
    // thumbnails and the stills made from picked frames show its colours in sRGB.
    void pickedFramesKeepTheMoviesColours()
    {
        setAfterBatch("0");
        choose("png");
        TestMedia::LivePhoto spec;
        spec.width = 640;
        spec.height = 480;
        spec.fps = 10;
        spec.seconds = 1.0;
        spec.audio = false;
        spec.displayP3 = true;
        const QString folder = freshFolder();
        const QString p3 = TestMedia::livePhoto(folder, "p3.mov", spec);
        QVERIFY2(!p3.isEmpty(), qPrintable(TestMedia::lastError()));
        // The first frames as the command line's zscale shows them in sRGB.
        QVERIFY2(TestMedia::runFfmpeg({"-i", p3, "-vf", "zscale=pin=smpte432:p=709:tin=709:t=709:min=709:rin=limited,format=gbrp",
                                       "-frames:v", "3", folder + "/managed_%03d.png"}),
                 qPrintable(TestMedia::lastError()));
        auto pane = paneWith({"pick.mov"}, p3);
        ZvVideoConvertItem *item = pane->rows().first()->videoItem();
        QVERIFY(untickInPicker(*pane, item, {9}));
        QList<std::pair<QString, double>> shown; // a thumbnail, a JPEG at the default quality, loses more
        for (int k = 1; k <= 3; ++k) {
            auto *frame = static_cast<QImageChunk *>(item->frames->at(size_t(k - 1)));
            shown << std::make_pair(QString::fromStdString(frame->GetImagePath()), 1.0)
                  << std::make_pair(QString::fromStdString(frame->GetImage()), 2.0)
                  << std::make_pair(m_root + QStringLiteral("pick/pick_%1.png").arg(k, 3, 10, QLatin1Char('0')), 1.0);
        }
        pane->OnStartToCoverter();
        QTRY_VERIFY_WITH_TIMEOUT(pane->rows().isEmpty(), 120000);
        for (int i = 0; i < shown.size(); ++i) {
            const QImage managed(folder + QStringLiteral("/managed_%1.png").arg(i / 3 + 1, 3, 10, QLatin1Char('0')));
            const double difference = colourDifference(managed, QImage(shown.at(i).first));
            QVERIFY2(difference <= shown.at(i).second, qPrintable(shown.at(i).first + ": " + QString::number(difference)));
        }
    }

    // The row menu's Convert is a batch of that row alone, on the Convert button's road:
    // progress, the after-batch action and a history record that names the format as the
    // format popup does.
    void rowMenuConvertsThatRowAlone()
    {
        setAfterBatch("1");
        m_output.format = "jpeg";
        m_output.extension = "jpg";
        auto pane = paneWith({"a.mov", "b.mov"});
        pane->resize(600, 400);
        pane->show();
        const auto rows = pane->rows();
        QSignalSpy converting(pane.get(), &QMainDlg::emitIsStartConverter);
        QSignalSpy finished(pane.get(), &QMainDlg::emitConvertedFinish);
        QTest::mousePress(rows.at(1), Qt::RightButton);
        QTRY_VERIFY(pane->contextMenu()->isVisible());
        QVERIFY(ListFixture::chooseFromMenu(pane->contextMenu(), "Convert"));
        QVERIFY(ListFixture::batchEnds(*pane));
        QCOMPARE(converting.size(), 2);
        QCOMPARE(converting.first().first().toBool(), true);
        QCOMPARE(converting.last().first().toBool(), false);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(pane->rows(), QList<VideoConvertBar *>({rows.at(0)}));
        QCOMPARE(rows.at(0)->getConvertState(), int(BarIdle));
        QVERIFY(QFileInfo::exists(m_root + "b/b_001.jpg"));
        QVERIFY(!QFileInfo::exists(m_root + "a"));
        QCOMPARE(recordOf(m_root + "b/").format, QString("JPG"));
        QCOMPARE(m_power, QStringList({"sleep"}));
    }

    // An output folder that cannot be made fails every row: each is marked failed with
    // the reason, and one message names them all.
    void unmakeableOutputFolder()
    {
        setAfterBatch("0");
        const QString blocker = freshFolder() + "/file";
        QFile(blocker).open(QIODevice::WriteOnly);
        QConverterOperate::setConverterPath(blocker + "/out/");
        auto pane = paneWith({"one.mov", "two.mov"});
        pane->show();
        const QString failures = failuresOfBatch(*pane);
        const QString reason = "The output folder " + blocker + "/out cannot be created: Not a directory.";
        QCOMPARE(failures, "These items were not converted:\n\none.mov: " + reason + "\ntwo.mov: " + reason);
        for (VideoConvertBar *row : pane->rows()) {
            QCOMPARE(row->getConvertState(), int(BarFailed));
            QCOMPARE(row->toolTip(), reason);
            const QList<QLabel *> labels = row->findChildren<QLabel *>();
            // The system's reason stays in the row, ahead of the folder that would crowd it out.
            QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [&reason](const QLabel *mark) {
                return mark->isVisible() && mark->text() == "Failed: Not a directory" && mark->toolTip() == reason;
            }));
        }
    }

    // A failed row says the real reason: stills the system refuses a folder for, as an
    // animation does, and a size beyond the largest the outputs are made at.
    void failedRowsSayTheRealReason_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("stills refused a folder")
            << "png" << "/proc/" << 0 << "The movie could not be written to the folder /proc: " << ".";
        QTest::newRow("size too large")
            << "gif" << QString() << 99999 << "The size 99999 × " << " is too large: the largest is 16000 × 16000.";
    }

    void failedRowsSayTheRealReason()
    {
        QFETCH(QString, format);
        QFETCH(QString, folder);
        QFETCH(int, width);
        QFETCH(QString, start);
        QFETCH(QString, end);
        setAfterBatch("0");
        choose(qPrintable(format));
        m_output.width = width;
        if (!folder.isEmpty())
            QConverterOperate::setConverterPath(folder);
        auto pane = paneWith({"refused.mov"});
        QVERIFY(!failuresOfBatch(*pane).isEmpty());
        const QString reason = pane->rows().first()->failureReason();
        QVERIFY2(reason.startsWith(start) && reason.endsWith(end), qPrintable(reason));
    }

    // What a row says of an output the system refused, and of a folder gone meanwhile.
    void writeFailureTexts_data()
    {
        QTest::addColumn<int>("systemError");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("headline");
        const QString refused = "The movie could not be written to the folder %1: %2.";
        for (const int error : {EFBIG, ENOSPC}) {
            QTest::newRow(qPrintable(qt_error_string(error)))
                << error << true << refused.arg("%1", qt_error_string(error)) << qt_error_string(error);
        }
        QTest::newRow("folder gone") << ENOENT << false << QString("The output folder %1 no longer exists.") << QString();
        QTest::newRow("name gone") << ENOENT << true << refused.arg("%1", qt_error_string(ENOENT))
                                   << qt_error_string(ENOENT);
    }

    void writeFailureTexts()
    {
        QFETCH(int, systemError);
        QFETCH(bool, folderExists);
        QFETCH(QString, text);
        QFETCH(QString, headline);
        const QString folder = freshFolder() + "/out";
        QVERIFY(!folderExists || QDir().mkpath(folder));
        const VideoConvertBar::FailureText failure = VideoConvertBar::writeFailureText(systemError, folder);
        QCOMPARE(failure.whole, text.arg(folder));
        QCOMPARE(failure.headline, headline);
    }

    void afterBatchAction_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("sleep after stop") << "1" << "stop running" << QStringList{"sleep"};
        QTest::newRow("shut down") << "2" << "finish" << QStringList{"down"};
        QTest::newRow("none for 0") << "0" << "finish" << QStringList{};
        QTest::newRow("none for -1") << "-1" << "finish" << QStringList{};
        QTest::newRow("none for text") << "abc" << "finish" << QStringList{};
        QTest::newRow("stop before the first tick") << "1" << "stop at once" << QStringList{};
        QTest::newRow("delete all") << "1" << "delete all" << QStringList{};
        QTest::newRow("teardown") << "2" << "destroy" << QStringList{};
    }

    void afterBatchAction()
    {
        QFETCH(QString, value);
        QFETCH(QString, how);
        QFETCH(QStringList, expected);
        setAfterBatch(value);
        auto pane = paneWith({"one.mov"});
        QSignalSpy converting(pane.get(), &QMainDlg::emitIsStartConverter);
        pane->OnStartToCoverter();
        VideoConvertBar *row = pane->rows().first();
        if (how == "stop at once") {
            pane->OnStopConvert();
        } else if (how != "finish") {
            // Started here, the row acts before any report of its job is handled: waited
            // for, a short job could end, and its row go, first.
            pane->OnConverterTimer();
            QCOMPARE(row->getConvertState(), int(BarConverting));
            if (how == "stop running")
                pane->OnStopConvert();
            else if (how == "delete all")
                pane->OnACtionDeleteAll();
            else
                pane.reset();
        }
        if (pane) {
            QVERIFY(ListFixture::batchEnds(*pane));
            QCOMPARE(converting.last().first().toBool(), false);
            if (how == "stop running")
                QTRY_COMPARE(row->getConvertState(), int(BarIdle));
        }
        QTest::qWait(300); // late reports would land here
        QCOMPARE(m_power, expected);
    }
};

GLINTORA_TEST_MAIN(TestListBatch)
#include "tst_listbatch.moc"
