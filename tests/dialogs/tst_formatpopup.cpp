/*
 * Tests the format-choice popup QFormatDlg through its list model of QFormatChunk records, the
 * icon painting of QFormatListDelegate, its fixed layout and border, and applying a choice by
 * mouse and keyboard. It also covers Tab order and every way of closing without applying. init
 * resets the popup instance, deletes both settings files, reads Format_ID with a JPG default and
 * points g_converterInfo at a fresh m_info, so each test starts from the six formats of kTable.
 * shownPopup logs the popup's two signals into m_signals. Tests then check that only OK or a
 * double click emits "change" followed by the chosen title, and that m_info and the settings files
 * change only then.
 */
#include "photoconverterinfo.h"
#include "qconverteroperate.h"
#include "qformatchunk.h"
#include "qformatdlg.h"
#include "qformatlistdelegate.h"
#include "qianyutil.h"
#include "qvideosettingxml.h"
#include "skinfixtures.h"
#include "tabchain.h"
#include "testhome.h"

#include <QAbstractItemModelTester>
#include <QPainter>

using SkinFixtures::near;

namespace {

// Title, format, codec id, quality, EXIF, animation, its extension, format and codec id, frame format.
const QStringList kTable{"JPG jpeg 8 1 1 0 mp4 mp4 28 -1",
                         "PNG png 62 0 0 1 png apng 1095781959 -1",
                         "BMP bmp 79 0 0 0 mp4 mp4 28 -1",
                         "GIF gif 98 0 0 1 gif gif 98 -1",
                         "WEBP webp 1464156752 1 0 1 webp webp 1464156752 -1",
                         "TIFF tiff 97 0 0 0 mp4 mp4 28 2"};
// Top and Middle colour the first two bands of the test strip, Plain is the model's item
// background and Yellow the selected background.
const QColor Top(220, 0, 0), Middle(0, 180, 0), Plain(242, 242, 242), Yellow(255, 218, 43);

// The fold writes each value followed by a space and chop drops the last one. An empty value
// leaves a double space: joined("a", "", 3) is "a  3". bools print as 1 or 0.
template <class... Values> QString joined(const Values &...values)
{
    QString text;
    QTextStream stream(&text);
    ((stream << values << ' '), ...);
    text.chop(1);
    return text;
}

// The field order matches the columns of kTable, so each record reads as one of its lines.
QString describe(QFormatChunk &r)
{
    return joined(r.GetTitle().c_str(), r.getFormat().c_str(), uint(r.GetID()), r.getSupportQuality(),
                  r.getSupportExif(), r.getSupportAnimation(), r.getAnimationSuffix().c_str(),
                  r.getAnimationFormat().c_str(), r.getAnimationCodecId(), r.getFrameFormat());
}

// All fourteen fields of the output record.
QString describe(const PhotoConverterInfo &i)
{
    return joined(i.format, i.extension, i.codecId, i.width, i.height, i.quality, i.allOutput, i.keepExif,
                  i.keepAspectRatio, i.supportAnimation, i.animationSuffix, i.animationFormat,
                  i.animationCodecId, i.frameFormat);
}

// The darkest grey of the quality number as drawn.
int darkestQualityInk(QFormatDlg *popup)
{
    const QWidget *field = popup->m_spinboxQuality->findChild<QLineEdit *>();
    const QImage shot = popup->m_spinboxQuality->grab(field->geometry()).toImage();
    int darkest = 255;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qAlpha(shot.pixel(x, y)) == 255)
                darkest = qMin(darkest, qGray(shot.pixel(x, y)));
    return darkest;
}

// Returns an empty array for a missing file, so "not written" and "unchanged" are plain byte
// comparisons.
QByteArray file(const QString &name)
{
    QFile f(QIAnyUtil::getAppDataPath() + "/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The format popup driven through its controls, with its records, model and icon painter.
class TestFormatPopup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // g_converterInfo points here during each test; the popup writes the chosen format into it on
    // OK.
    PhotoConverterInfo m_info;
    QStringList m_signals;

    // Waits for the window to be exposed so that geometry, visualRect and grab see the real
    // layout. The wait's result is ignored.
    QFormatDlg *shownPopup()
    {
        QFormatDlg *popup = QFormatDlg::getFormatWidget(nullptr);
        connect(popup, &QFormatDlg::settingChangeForFormat, this, [this] { m_signals << "change"; });
        connect(popup, &QFormatDlg::sendSuffixChange, this, [this](QString title) { m_signals << title; });
        popup->show();
        (void)QTest::qWaitForWindowExposed(popup);
        return popup;
    }

    // Targets the centre of the row's visual rect in the viewport. MouseDClick is how GIF applies
    // without the OK button.
    static void clickItem(QFormatDlg *popup, int row, QTest::MouseAction action = QTest::MouseClick)
    {
        const QRect item = popup->m_listView->visualRect(popup->m_listView->model()->index(row, 0));
        QTest::mouseEvent(action, popup->m_listView->viewport(), Qt::LeftButton, {}, item.center());
    }

private slots:
    void initTestCase() { SkinFixtures::initToolkitTestEnvironment(); }

    void init()
    {
        QFormatDlg::resetInstanceForTests();
        QFile::remove(QIAnyUtil::getAppDataPath() + "/VideoDefaultSetting.xml");
        QFile::remove(QIAnyUtil::getAppDataPath() + "/PhotoConverterSetting.xml");
        // The settings file was just deleted, so this lookup starts from the JPG default that
        // later tests expect to see before OK.
        QVideoSettingXml::GetItemValue("FormatSet", "Format_ID", "JPG");
        m_info = PhotoConverterInfo();
        QConverterOperate::g_converterInfo = &m_info;
        m_signals.clear();
    }

    void recordsAndModel()
    {
        QFormatChunk fresh;
        // A default record has empty title, format and animation strings, hence the leading and
        // doubled spaces, and a frame format of -1.
        QCOMPARE(describe(fresh), QString("  0 0 0 0   0 -1"));
        QAbstractItemModel *model = QFormatDlg::getFormatWidget(nullptr)->m_listView->model();
        // The tester checks the model's internal consistency for as long as it lives, on top of
        // the explicit role checks.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->columnCount(), 1);
        QStringList records;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            records << describe(*static_cast<QFormatChunk *>(index.internalPointer()));
            // Role 0 is the title and role 1 the icon path built from it, so each format's icon
            // must sit under image/Format with a .png name.
            const QString icon = QIAnyUtil::getResourcePath() + "/image/Format/" + index.data(0).toString();
            QCOMPARE(index.data(1).toString(), icon + ".png");
            QVERIFY(!index.data(10).isValid() && index.data(256).toString().isEmpty());
            QCOMPARE(index.data(13).toSize(), QSize(160, 110));
            QCOMPARE(index.data(Qt::BackgroundRole).value<QBrush>().color(), Plain);
        }
        QCOMPARE(records, kTable);
        QVERIFY(!model->data(QModelIndex(), 0).isValid());
    }

    void delegateDrawsOneFrame_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected") << 90 << true;
        QTest::newRow("unselected") << 90 << false;
        // At height 0 the record keeps the missing file path, so only the background may be
        // painted in the icon area.
        QTest::newRow("missing icon") << 0 << false;
        QTest::newRow("301 high") << 301 << false;
    }

    void delegateDrawsOneFrame()
    {
        QFETCH(int, height);
        QFETCH(bool, selected);
        QFormatChunk record;
        record.setImage(m_dir.filePath("missing.png").toStdString());
        // For 90 rows the bands are 30 rows each; for 301 rows, the first two get 100 and the blue
        // last band gets 101.
        if (height > 0) { // three stacked bands, the last one taking the odd rows
            QImage strip = SkinFixtures::solid(QSize(40, height), QColor(0, 0, 220));
            QPainter(&strip).fillRect(0, 0, 40, height / 3, Top);
            QPainter(&strip).fillRect(0, height / 3, 40, height / 3, Middle);
            record.setImage(SkinFixtures::save(m_dir, "strip.png", strip).toStdString());
        }
        std::vector<IBaseChunk *> records{&record};
        QIconListModel model;
        model.setItemBgColor(Plain, Plain);
        model.setDatas(&records);
        QFormatListDelegate delegate;
        // With margins 60, 55, 60 and 15 inside the 160x110 rect, the frame lands as the sample
        // points below expect.
        delegate.setImageMargins(60, 55, 60, 15);
        delegate.setSelectedBackgroundColor(Yellow);
        QStyleOptionViewItem option;
        option.rect = QRect(20, 10, 160, 110);
        option.state = selected ? QStyle::State_Enabled | QStyle::State_Selected : QStyle::State_Enabled;
        QImage canvas = SkinFixtures::solid(QSize(220, 140), Qt::transparent);
        QPainter painter(&canvas);
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();

        const QRect R = option.rect;
        const QColor background = selected ? Yellow : Plain,
                     icon = height ? (selected ? Top : Middle) : background;
        // For the 160-wide rect at (20,10) this is (20 + 60 + 18, 10 + 55) = (98, 65).
        const QPoint at(R.x() + (R.width() - 40) / 2 + 18, R.y() + 55);
        const QSize shown(20, height / 6); // the logical size of one frame
        const QList<QPair<QPoint, QColor>> samples{
            {at + QPoint(1, 1), icon},        {at + QPoint(18, shown.height() - 1), icon},
            {at + QPoint(21, 2), background}, {at + QPoint(2, shown.height() + 1), background},
            {at - QPoint(1, 1), background},  {QPoint(R.x() + 1, R.y() + 50), background}};
        for (const auto &[p, colour] : samples)
            QVERIFY2(near(canvas.pixelColor(p), colour), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        // These are the midpoints of the rect's four edges: a selected item is Yellow to its edge,
        // and an unselected one shows a (213,214,215) border.
        for (const QPoint &p : {QPoint(R.x(), R.y() + 50), QPoint(R.x() + 80, R.y()),
                                QPoint(R.right(), R.y() + 50), QPoint(R.x() + 80, R.bottom())})
            QVERIFY(near(canvas.pixelColor(p), selected ? Yellow : QColor(213, 214, 215)));
    }

    void constructionLayoutAndPainting()
    {
        QFormatDlg *p = shownPopup();
        QCOMPARE(p->size(), QSize(516, 434));
        // The window title and the width edit's placeholder are joined, so one compare covers
        // both.
        QCOMPARE(p->windowTitle() + p->m_editW->placeholderText(), QString("Format SettingAuto"));
        QVERIFY(p->m_chkAllOutput->isHidden() && p->m_chkKeepExif->isHidden() &&
                !p->findChild<QWidget *>("m_btnTitleMax")->isEnabled());
        QCOMPARE(p->m_listView->geometry(), QRect(8, 45, 500, 230));
        QCOMPARE(p->m_btnOk->geometry(), QRect(408, 389, 80, 24));
        QCOMPARE(p->m_btnCancel->geometry(), QRect(312, 389, 80, 24));
        QCOMPARE(p->m_labResolution->geometry().bottomRight(),
                 p->m_labQuality->geometry().topRight() - QPoint(0, 20));
        // The resolution label sits 20 pixels above the quality label, right edges aligned, and
        // its top right is fixed at (97, 294).
        QCOMPARE(p->m_labResolution->geometry().topRight(), QPoint(97, 294));
        const QRect all = p->m_chkAllOutput->geometry(), keep = p->m_chkKeepAspectRatio->geometry();
        // The "all output" check box sits 70 to the right of the height edit and 15 below 274. The
        // aspect-ratio box sits 7 below it.
        QCOMPARE(all.topLeft(), QPoint(p->m_editH->geometry().right() + 70, 274 + 15));
        QCOMPARE(keep.topLeft(), QPoint(all.x(), all.bottom() + 7));

        // A stroked path: its right and bottom lines lie at x + width and y + height.
        const QImage shot = p->grab().toImage();
        // The box grows 30 left, 20 up, 100 wider and 40 taller than the check box. The samples
        // use y + height and x + width, not QRect's bottom() and right(), which are one less.
        const QRect box(keep.x() - 30, keep.y() - 20, keep.width() + 100, keep.height() + 40);
        const QPoint mid = box.center();
        for (const QPoint &at : {QPoint(mid.x(), box.y()), QPoint(mid.x(), box.y() + box.height()),
                                 QPoint(box.x(), mid.y()), QPoint(box.x() + box.width(), mid.y())})
            QVERIFY(near(shot.pixelColor(at), QColor(212, 212, 212), 0));
    }

    void applyThroughTheControls_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("size");    // typed into the width and height edits
        QTest::addColumn<double>("fraction"); // of the slider track; quality formats only
        QTest::newRow("JPG") << 0 << "640x480" << 0.0;
        // "x" leaves both edits empty. A negative fraction leaves the slider untouched, so quality
        // stays at 100.
        QTest::newRow("PNG") << 1 << "x" << -1.0;
        QTest::newRow("BMP") << 2 << "320x" << -1.0;
        QTest::newRow("GIF, double click") << 3 << "x200" << -1.0;
        QTest::newRow("WEBP, six digits") << 4 << "102400x768000" << 0.3;
        QTest::newRow("TIFF") << 5 << "x" << -1.0;
    }

    void applyThroughTheControls()
    {
        QFETCH(int, row);
        QFETCH(QString, size);
        QFETCH(double, fraction);
        // section splits at the first 'x': "320x" gives "320" and "", and "x200" gives "" and
        // "200".
        const QString width = size.section('x', 0, 0), height = size.section('x', 1);
        const QStringList expected = kTable[row].split(' ');
        // Columns 3 and 4 of the table say whether the format supports quality and EXIF, which
        // decides which controls are enabled.
        const bool quality = expected[3] == "1", exif = expected[4] == "1";
        QFormatDlg *popup = shownPopup();
        clickItem(popup, row);
        // Choosing a row resets the popup to an empty width, aspect ratio kept and quality 100.
        QVERIFY(popup->m_editW->text().isEmpty() && popup->m_chkKeepAspectRatio->isChecked());
        QCOMPARE(popup->m_spinboxQuality->value(), 100);
        QCOMPARE(QList<bool>({popup->m_chkKeepExif->isChecked(), popup->m_chkKeepExif->isEnabled(),
                              popup->m_sliderQuality->isEnabled(), popup->m_spinboxQuality->isEnabled()}),
                 QList<bool>({exif, exif, quality, quality}));
        // A set quality reads like the typed sizes (53); the field grey (108) only where none applies.
        const int ink = darkestQualityInk(popup);
        // The number is drawn dark when quality applies and in the disabled field grey otherwise.
        QVERIFY2(quality ? ink <= 80 : ink >= 100, qPrintable(QString::number(ink)));
        QTest::keyClicks(popup->m_editW, width);
        QTest::keyClicks(popup->m_editH, height);
        int percent = 100;
        if (fraction >= 0) {
            QZVBaseSlider *slider = popup->m_sliderQuality;
            const int x = slider->getTLOffset() + int(fraction * slider->getValidLenght());
            QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, 10));
            // Derives the percent from the click position the same way and bounds it to 1..100.
            // The JPG row clicks at offset 0, which gives 0 and so 1.
            percent = qBound(1, int((x - slider->getTLOffset()) / slider->getValidLenght() * 100), 100);
            QCOMPARE(popup->m_spinboxQuality->value(), percent);
            QCOMPARE(slider->value(), double(percent));
        }
        // Return leaves the popup open whatever has the focus, but a button, which Return presses.
        QWidget *focused = QList<QWidget *>({popup->m_listView, popup->m_editH, popup->m_chkKeepAspectRatio})[row % 3];
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(focused, key);
        QVERIFY(popup->isVisible() && m_signals.isEmpty() && file("PhotoConverterSetting.xml").isEmpty());
        QCOMPARE(QVideoSettingXml::GetItemValue("FormatSet", "Format_ID", ""), QString("JPG"));
        // GIF is applied by double-clicking its row and every other format by OK, covering both
        // paths.
        if (row == 3)
            clickItem(popup, row, QTest::MouseDClick);
        else
            QTest::mouseClick(popup->m_btnOk, Qt::LeftButton);

        QVERIFY(popup->isHidden());
        QCOMPARE(m_signals, QStringList({"change", expected[0]}));
        // The extension is the lowercased title, allOutput stays 0 and keepAspectRatio 1. Typed
        // sizes keep at most five digits: "102400" becomes 10240 and an empty edit becomes 0.
        QCOMPARE(describe(m_info),
                 joined(expected[1], expected[0].toLower(), expected[2], width.left(5).toInt(),
                        height.left(5).toInt(), percent, 0, expected[4], 1, expected.mid(5).join(' ')));
        QCOMPARE(QVideoSettingXml::GetItemValue("FormatSet", "Format_ID", ""), expected[0]);
        PhotoConverterInfo stored;
        // OK also stores the chosen sizes and quality as the defaults for that format's title.
        QVERIFY(QVideoSettingXml::GetDefaultPtConvertInfo(expected[0], &stored));
        QCOMPARE(QList<int>({stored.width, stored.height, stored.quality}),
                 QList<int>({m_info.width, m_info.height, percent}));
    }

    // The quality slider was out of Tab's reach, and its arrow keys moved only the thumb.
    void tabReachesEveryControlAndTheQualityFollowsTheArrowKeys()
    {
        QFormatDlg *popup = shownPopup();
        QApplication::setActiveWindow(popup);
        QVERIFY(QTest::qWaitForWindowActive(popup));
        QVERIFY(popup->m_sliderQuality->isVisible());
        // Must come back empty: every control, the quality slider included, is reachable by Tab.
        const QStringList unreached = TabChain::unreached(*popup);
        QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(", ")));
        popup->m_sliderQuality->setFocus(Qt::TabFocusReason);
        const int quality = popup->m_spinboxQuality->value();
        // The key's direction keeps the value within 100, so the spin box must move by exactly
        // one.
        QTest::keyClick(popup->m_sliderQuality, quality < 100 ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(popup->m_spinboxQuality->value(), quality < 100 ? quality + 1 : quality - 1);
    }

    void closingWithoutOkAppliesNothing_data()
    {
        // Escape in the width edit is included because the edit has focus and could swallow the
        // key.
        QTest::addColumn<QString>("button"); // none: the window manager closes the popup
        QTest::newRow("Cancel") << "m_btnCancel";
        QTest::newRow("title close") << "m_btnTitleClose";
        QTest::newRow("window close") << "";
        QTest::newRow("Escape in the width field") << "m_editW";
    }

    void closingWithoutOkAppliesNothing()
    {
        QFETCH(QString, button);
        QFormatDlg *popup = shownPopup();
        // The WEBP row, a typed width and a slider click give the popup unapplied changes, so
        // "nothing applied" means something.
        clickItem(popup, 4);
        QTest::keyClicks(popup->m_editW, "321");
        QTest::mouseClick(popup->m_sliderQuality, Qt::LeftButton, {}, QPoint(30, 10));
        // Taken before closing; the file must be byte-for-byte the same afterwards.
        const QByteArray settings = file("VideoDefaultSetting.xml");
        if (button.isEmpty())
            popup->close();
        else if (button == "m_editW")
            QTest::keyClick(popup->m_editW, Qt::Key_Escape);
        else
            QTest::mouseClick(popup->findChild<QWidget *>(button), Qt::LeftButton);
        QVERIFY(popup->isHidden() && m_signals.isEmpty() && file("PhotoConverterSetting.xml").isEmpty());
        // m_info must still be a default record: the edits never reached the shared output choice.
        QCOMPARE(describe(m_info), describe(PhotoConverterInfo()));
        QCOMPARE(file("VideoDefaultSetting.xml"), settings);
    }
};

GLINTORA_TEST_MAIN(TestFormatPopup)
#include "tst_formatpopup.moc"
