/*
 * Tests QZVBaseSortModel as a proxy over a TitleTableModel. It covers text sorting and the
 * emitSort signal, alternating colours, regular-expression, id-set and deleted-record filters,
 * reset counts, checking all visible rows, and following a dynamic source. init gives every test a
 * new Fixture with five titles in a fixed unsorted order, the source over them and the proxy. Rows
 * are addressed through record(), which indexes the source vector, so a number keeps naming the
 * same title whatever the proxy's order or filter.
 */
#include "qzvbasesortmodel.h"
#include "recordfixture.h"
#include "testhome.h"

#include <QAbstractItemModelTester>
#include <QBrush>

namespace {

// Titles of every proxy row in proxy order; the list is empty when no row passes.
QStringList visibleTitles(const QAbstractItemModel &model)
{
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row)
        titles << model.index(row, 0).data().toString();
    return titles;
}

} // namespace

class TestSortModel : public QObject
{
    Q_OBJECT

private:
    // Built afresh for every test; members are destroyed in reverse, the tester first.
    struct Fixture
    {
        Fixture()
        {
            for (const char *title : {"delta", "Alpha", "charlie", "bravo", "echo"})
                set.add(title);
            source.setHeaderList({"title"});
            source.setDatas(&set.pointers);
            proxy.setSourceModel(&source);
        }
        RecordSet set;
        TitleTableModel source;
        QZVBaseSortModel proxy;
        // Member initialisers run before the constructor body, so the tester is already attached
        // when setSourceModel runs and checks that change as well.
        QAbstractItemModelTester tester{&proxy};
    };
    std::unique_ptr<Fixture> m_fixture;

    // Source rows: 0 delta, 1 Alpha, 2 charlie, 3 bravo, 4 echo.
    IBaseChunk *record(int row) { return m_fixture->set.pointers[static_cast<size_t>(row)]; }

private slots:
    // QSignalSpy can only store emitSort's order argument once the type is registered.
    void initTestCase() { qRegisterMetaType<Qt::SortOrder>(); }
    void init() { m_fixture = std::make_unique<Fixture>(); }
    void cleanup() { m_fixture.reset(); }

    void sortsByTextCaseSensitively()
    {
        QSignalSpy sorted(&m_fixture->proxy, &QZVBaseSortModel::emitSort);
        QStringList seenAtSignal;
        // Capturing the titles inside the handler shows that the proxy is already sorted when
        // emitSort fires.
        connect(&m_fixture->proxy, &QZVBaseSortModel::emitSort, this, [&] { seenAtSignal = visibleTitles(m_fixture->proxy); });
        m_fixture->proxy.sort(0, Qt::AscendingOrder);
        const QStringList ascending{"Alpha", "bravo", "charlie", "delta", "echo"};
        QCOMPARE(visibleTitles(m_fixture->proxy), ascending);
        QCOMPARE(seenAtSignal, ascending);
        QCOMPARE(sorted.count(), 1);
        QCOMPARE(sorted.at(0).at(1).value<Qt::SortOrder>(), Qt::AscendingOrder);
    }

    void coloursFollowTheProxyRow()
    {
        const QColor even(10, 10, 10), odd(20, 20, 20);
        m_fixture->proxy.setItemBgColor(even, odd);
        // Descending order gives echo, delta, charlie, bravo, Alpha. The colours follow these
        // proxy rows, not the source rows.
        m_fixture->proxy.sort(0, Qt::DescendingOrder);
        for (int row = 0; row < m_fixture->proxy.rowCount(); ++row)
            QCOMPARE(m_fixture->proxy.index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
                     row % 2 ? odd : even);
        record(0)->setIsDeleted(true);
        const QColor deleted(1, 2, 3);
        m_fixture->proxy.setItemDeleteTextColor(deleted);
        // Record 0, delta, sits at proxy row 1 after the descending sort.
        QCOMPARE(m_fixture->proxy.index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(), deleted);
    }

    // With no id set and no delete mode, the proxy must filter exactly like a plain
    // QSortFilterProxyModel. For example, "^[bc]" keeps bravo and charlie.
    void emptyFilterMatchesThePlainProxy_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("sensitivity");
        QTest::newRow("none") << QString() << int(Qt::CaseSensitive);
        QTest::newRow("insensitive") << "A" << int(Qt::CaseInsensitive);
        QTest::newRow("sensitive") << "a" << int(Qt::CaseSensitive);
        QTest::newRow("anchored") << "^[bc]" << int(Qt::CaseSensitive);
    }

    void emptyFilterMatchesThePlainProxy()
    {
        QFETCH(QString, pattern);
        QFETCH(int, sensitivity);
        const QRegExp regExp(pattern, Qt::CaseSensitivity(sensitivity));
        QSortFilterProxyModel plain;
        plain.setSourceModel(&m_fixture->source);
        plain.setFilterRegExp(regExp);
        m_fixture->proxy.setFilterRegExp(regExp);
        QCOMPARE(visibleTitles(m_fixture->proxy), visibleTitles(plain));
    }

    void filterIdIsASubstringTest_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("idSet");
        QTest::addColumn<bool>("hidden");
        // The record is hidden when its id occurs anywhere in the set. "7" inside "3;17;" hides
        // it, while differing case or an empty id does not.
        QTest::newRow("exact") << "7" << "7" << true;
        QTest::newRow("inside another id") << "7" << "3;17;" << true;
        QTest::newRow("absent") << "8" << "3;17;" << false;
        QTest::newRow("case") << "a" << "A" << false;
        QTest::newRow("empty id") << "" << "3;17;" << false;
    }

    void filterIdIsASubstringTest()
    {
        QFETCH(QString, id);
        QFETCH(QString, idSet);
        QFETCH(bool, hidden);
        record(0)->SetFilterId(id.toStdString());
        m_fixture->proxy.setFilterIdSet(idSet);
        QCOMPARE(!visibleTitles(m_fixture->proxy).contains("delta"), hidden);
        // Five rows, or four once delta is hidden.
        QCOMPARE(m_fixture->proxy.rowCount(), hidden ? 4 : 5);
    }

    void deleteModesStillApplyTheExpression()
    {
        // delta and charlie are marked deleted.
        record(0)->setIsDeleted(true);
        record(2)->setIsDeleted(true);
        m_fixture->proxy.sort(0);
        m_fixture->proxy.setDeleteFilter(QZVBaseSortModel::OnlyDeleted);
        QCOMPARE(visibleTitles(m_fixture->proxy), (QStringList{"charlie", "delta"}));
        m_fixture->proxy.setDeleteFilter(QZVBaseSortModel::HideDeleted);
        QCOMPARE(visibleTitles(m_fixture->proxy), (QStringList{"Alpha", "bravo", "echo"}));
        // The expression still applies on top of the delete mode. Alpha has no lowercase "o" under
        // the default case-sensitive match, so only bravo and echo remain.
        m_fixture->proxy.setFilterRegExp(QRegExp("o"));
        QCOMPARE(visibleTitles(m_fixture->proxy), (QStringList{"bravo", "echo"}));
    }

    void repeatedSettersResetOnce()
    {
        QSignalSpy resets(&m_fixture->proxy, &QAbstractItemModel::modelReset);
        m_fixture->proxy.setFilterIdSet("1");
        m_fixture->proxy.setFilterIdSet("1");
        m_fixture->proxy.setDeleteFilter(QZVBaseSortModel::HideDeleted);
        m_fixture->proxy.setDeleteFilter(QZVBaseSortModel::HideDeleted);
        // Repeating a setter with the same value adds no reset, so the four calls give two.
        QCOMPARE(resets.count(), 2);
    }

    void checkAllTouchesVisibleRowsOnly()
    {
        // Only Alpha, record 1, and bravo, record 3, pass the filter.
        m_fixture->proxy.setFilterRegExp(QRegExp("^[ab]", Qt::CaseInsensitive));
        QSignalSpy aggregate(&m_fixture->proxy, &QZVBaseSortModel::itemCheckChange);
        QSignalSpy sourceChanged(&m_fixture->source, &QAbstractItemModel::dataChanged);
        // Checking all rows reaches only the visible records. It emits neither the aggregate nor a
        // source dataChanged.
        m_fixture->proxy.setAllItemCheck(true);
        QCOMPARE(aggregate.count(), 0);
        QCOMPARE(sourceChanged.count(), 0);
        QCOMPARE(record(1)->GetCheck(), 2);
        QCOMPARE(record(3)->GetCheck(), 2);
        QCOMPARE(record(0)->GetCheck(), 0);
        QCOMPARE(record(2)->GetCheck(), 0);
        QCOMPARE(m_fixture->proxy.getItemChangeState(), 2);

        // Unchecking proxy row 0, Alpha, leaves one of two visible rows checked, so the aggregate
        // is 1.
        m_fixture->proxy.itemCheckStateChanged(m_fixture->proxy.index(0, 0), 0);
        QCOMPARE(aggregate.count(), 1);
        QCOMPARE(aggregate.at(0).at(0).toInt(), 1);
        // The proxy has a single column, so an index in column 1 is refused.
        QVERIFY(!m_fixture->proxy.setData(m_fixture->proxy.index(0, 1), 2, Qt::CheckStateRole));
    }

    void noVisibleRowsMeansNoAggregate()
    {
        QSignalSpy aggregate(&m_fixture->proxy, &QZVBaseSortModel::itemCheckChange);
        m_fixture->proxy.setFilterRegExp(QRegExp("nothing matches"));
        QCOMPARE(m_fixture->proxy.rowCount(), 0);
        // With no visible rows the state is 0 and nothing is emitted.
        QCOMPARE(m_fixture->proxy.getItemChangeState(), 0);
        QCOMPARE(aggregate.count(), 0);
    }

    void followsADynamicSource()
    {
        NumberedRecords<TitleDynamicModel> records(250, {"title"});
        auto &[many, source] = records;
        QZVBaseSortModel proxy;
        proxy.setSourceModel(&source);
        // The proxy starts empty and forwards canFetchMore and fetchMore to the source, whose
        // first batch is 100 rows.
        QCOMPARE(proxy.rowCount(), 0);
        QVERIFY(proxy.canFetchMore(QModelIndex()));
        proxy.fetchMore(QModelIndex());
        QCOMPARE(proxy.rowCount(), 100);
        QAbstractItemModelTester tester(&proxy);
        // Once the source is fully exposed, an append reaches the proxy, and a refresh keeps all
        // 251 rows.
        source.loadAllData();
        many.add("appended");
        source.insertRefeshLastRow();
        QCOMPARE(proxy.rowCount(), 251);
        source.refresh();
        QCOMPARE(proxy.rowCount(), 251);
    }
};

GLINTORA_TEST_MAIN(TestSortModel)
#include "tst_sortmodel.moc"
