/*
 * Exercises the record-backed models directly, without a view. QBaseDetailsModel is tested for
 * roles, headers, row colours, check aggregation and setData. TitleTableModel is tested for
 * appended rows, and TitleDynamicModel for batch fetching, late appends and a shrinking vector.
 * Each test builds its own RecordSet and model, and most attach a QAbstractItemModelTester, which
 * checks Qt's model rules after every change the model signals. The set keeps the pointer vector
 * and the model is handed only its address, so the tests that change set.pointers call refresh or
 * insertRefeshLastRow before reading the model again.
 */
#include "qzvdynamicmodel.h"
#include "recordfixture.h"
#include "recordroles.h"
#include "testhome.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>

Q_DECLARE_METATYPE(Qt::Orientation)

class TestRecordModels : public QObject
{
    Q_OBJECT

private:
    // Colour roles come back as brushes; only the brush colour is compared.
    static QColor brushColor(const QModelIndex &index, int role)
    {
        return index.data(role).value<QBrush>().color();
    }

private slots:
    // With no records handed over, the model has no rows and no root flags. Neither a state change
    // nor an append request emits the aggregate check signal.
    void withoutRecordsTheModelIsEmpty()
    {
        QBaseDetailsModel model;
        QSignalSpy aggregate(&model, &QBaseDetailsModel::itemCheckChange);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.index(0, 0).isValid());
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        model.OnItemStateChange();
        model.insertRefeshLastRow();
        QCOMPARE(aggregate.count(), 0);
    }

    void recordRoles()
    {
        RecordSet set;
        // Record "a" has check value 1. Record "b" has check 0, is marked deleted and has column 1
        // disabled.
        set.add("a", 1);
        IBaseChunk *second = set.add("b", 0);
        second->setIsDeleted(true);
        second->setColumnEnable(1, false);
        QBaseDetailsModel model;
        model.setHeaderList({"check", "name"});
        model.setDatas(&set.pointers);
        QAbstractItemModelTester tester(&model);

        const QModelIndex partial = model.index(0, 0);
        // The stored value 1 is reported as 2, Qt::Checked, in the check-state role.
        QCOMPARE(partial.data(Qt::CheckStateRole).toInt(), 2);
        // Only the check column, column 0 by default, answers the check-state role.
        QVERIFY(!model.index(0, 1).data(Qt::CheckStateRole).isValid());
        QCOMPARE(model.index(1, 0).data(Qt::CheckStateRole).toInt(), 0);
        QCOMPARE(partial.data(RecordRoles::Record).value<void *>(), static_cast<void *>(set.pointers[0]));
        QVERIFY(!partial.data(RecordRoles::Deleted).toBool());
        QVERIFY(model.index(1, 0).data(RecordRoles::Deleted).toBool());
        // The edit role carries whether the column is enabled: true for column 0, false for the
        // disabled column 1.
        QVERIFY(model.index(1, 0).data(Qt::EditRole).toBool());
        QVERIFY(!model.index(1, 1).data(Qt::EditRole).toBool());
        QCOMPARE(partial.data(Qt::FontRole).value<QFont>().pixelSize(), 12);
        // The check column carries no display text, only its check state.
        QVERIFY(!partial.data(Qt::DisplayRole).isValid());
        QVERIFY(model.flags(partial) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable));
        QVERIFY(!(model.flags(partial) & Qt::ItemIsEditable));
    }

    // Sections past the end or negative, and any vertical section, must yield an invalid variant,
    // written here as empty text.
    void headerData_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << 0 << Qt::Horizontal << "check";
        QTest::newRow("last") << 1 << Qt::Horizontal << "name";
        QTest::newRow("past the end") << 2 << Qt::Horizontal << QString();
        QTest::newRow("negative") << -1 << Qt::Horizontal << QString();
        QTest::newRow("vertical") << 0 << Qt::Vertical << QString();
    }

    void headerData()
    {
        QFETCH(int, section);
        QFETCH(Qt::Orientation, orientation);
        QFETCH(QString, text);
        QBaseDetailsModel model;
        model.setHeaderList({"check", "name"});
        const QVariant header = model.headerData(section, orientation);
        // Comparing validity with non-empty text means a valid but empty header would also fail.
        QCOMPARE(header.isValid(), !text.isEmpty());
        QCOMPARE(header.toString(), text);
    }

    void rowColours()
    {
        RecordSet set;
        set.addMany(4);
        set.pointers[2]->setIsDeleted(true);
        QBaseDetailsModel model;
        model.setHeaderList({"a"});
        model.setDatas(&set.pointers);
        // Each colour has its own red component, so a mismatch shows which setter argument was
        // used.
        const QColor evenBg(1, 0, 0), oddBg(2, 0, 0), oddText(3, 0, 0), evenText(4, 0, 0);
        const QColor hoverBg(5, 0, 0), hoverText(6, 0, 0), deletedText(7, 0, 0);
        model.setItemBgColor(evenBg, oddBg);
        // The argument order differs from setItemBgColor: the first text colour applies to odd
        // rows. Row 0 gets evenText and row 1 gets oddText.
        model.setItemTextColor(oddText, evenText);
        model.setHoverBgColor(hoverBg, hoverText);
        model.setItemDeleteTextColor(deletedText);
        model.setHoverRow(2);

        QCOMPARE(brushColor(model.index(0, 0), Qt::BackgroundRole), evenBg);
        QCOMPARE(brushColor(model.index(1, 0), Qt::BackgroundRole), oddBg);
        QCOMPARE(brushColor(model.index(0, 0), Qt::ForegroundRole), evenText);
        QCOMPARE(brushColor(model.index(1, 0), Qt::ForegroundRole), oddText);
        // A deleted record on the hover row: deleted text on the hover background.
        QCOMPARE(brushColor(model.index(2, 0), Qt::BackgroundRole), hoverBg);
        QCOMPARE(brushColor(model.index(2, 0), Qt::ForegroundRole), deletedText);
        // Row 3 is not deleted, so on the hover row it takes the hover text colour.
        model.setHoverRow(3);
        QCOMPARE(brushColor(model.index(3, 0), Qt::ForegroundRole), hoverText);
    }

    void checkAggregate_data()
    {
        // With states {0, 0} the aggregate is 0, with {0, 2} it is 1, and with {1, 2} it is 2,
        // since 1 counts as checked. An empty vector also aggregates to 2.
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<int>("aggregate");
        QTest::newRow("empty vector") << QList<int>() << 2;
        QTest::newRow("none") << QList<int>{0, 0} << 0;
        QTest::newRow("some") << QList<int>{0, 2} << 1;
        QTest::newRow("partial counts as checked") << QList<int>{1, 2} << 2;
    }

    void checkAggregate()
    {
        QFETCH(QList<int>, states);
        QFETCH(int, aggregate);
        RecordSet set;
        for (int state : states)
            set.add(QString(), state);
        QBaseDetailsModel model;
        model.setDatas(&set.pointers);
        QSignalSpy spy(&model, &QBaseDetailsModel::itemCheckChange);
        // A refresh emits the aggregate exactly once, even when nothing changed.
        model.refreshCheckState();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), aggregate);
    }

    void setDataWritesTheCheckColumnOnly()
    {
        RecordSet set;
        set.add("a");
        set.add("b");
        QBaseDetailsModel model;
        model.setHeaderList({"a", "b"});
        // Only column 1 is writable for check values from here on.
        model.setCheckInColumn(1);
        model.setDatas(&set.pointers);
        QAbstractItemModelTester tester(&model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy aggregate(&model, &QBaseDetailsModel::itemCheckChange);

        // The user role writes the check value and emits dataChanged but no aggregate.
        QVERIFY(model.setData(model.index(0, 1), 2, Qt::UserRole));
        QCOMPARE(set.pointers[0]->GetCheck(), 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(aggregate.count(), 0);

        // The check-state role also emits the aggregate. Records now hold 2 and 1, and both count
        // as checked, so the aggregate is 2.
        QVERIFY(model.setData(model.index(1, 1), 1, Qt::CheckStateRole));
        QCOMPARE(set.pointers[1]->GetCheck(), 1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(aggregate.count(), 1);
        QCOMPARE(aggregate.at(0).at(0).toInt(), 2);

        // Both a non-check column and an unsupported role are refused and leave the value at 2.
        QVERIFY(!model.setData(model.index(0, 0), 0, Qt::CheckStateRole));
        QVERIFY(!model.setData(model.index(0, 1), 0, Qt::EditRole));
        QCOMPARE(set.pointers[0]->GetCheck(), 2);

        // A false state change clears every record to 0.
        model.OnStateChanged(false);
        QCOMPARE(set.pointers[0]->GetCheck(), 0);
        QCOMPARE(set.pointers[1]->GetCheck(), 0);
    }

    void appendedRowsKeepViewAndModelInStep()
    {
        // The fixture builds two numbered records and a model over them; the structured binding
        // names them.
        NumberedRecords<TitleTableModel> records(2, {"a"});
        auto &[set, model] = records;
        QAbstractItemModelTester tester(&model);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        set.add("new");
        model.insertRefeshLastRow();
        QCOMPARE(inserted.count(), 1);
        // rowsInserted's second argument is the first new row, here 2, after the two existing
        // records.
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(2, 0).data().toString(), QString("new"));
        // The model is flat: a row has no children and no child index is valid.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QVERIFY(!model.index(0, 0, model.index(0, 0)).isValid());
    }

    void dynamicModelFetchesInBatches()
    {
        // Nothing is exposed until the first fetch. Each fetch exposes up to 100 more rows, 100,
        // 200 then 250, and numberPopulated carries the batch size 100, 100, 50.
        NumberedRecords<TitleDynamicModel> records(250, {"a"});
        auto &[set, model] = records;
        QSignalSpy populated(&model, &QZvDynamicModel::numberPopulated);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.index(0, 0).isValid());

        for (int expected : {100, 200, 250}) {
            model.fetchMore(QModelIndex());
            QCOMPARE(model.rowCount(), expected);
        }
        QCOMPARE(populated.count(), 3);
        QCOMPARE(populated.at(0).at(0).toInt(), 100);
        QCOMPARE(populated.at(1).at(0).toInt(), 100);
        QCOMPARE(populated.at(2).at(0).toInt(), 50);
        QVERIFY(!model.canFetchMore(QModelIndex()));
        // Once all rows are exposed, another fetch changes nothing and emits nothing.
        model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), 250);
        QCOMPARE(populated.count(), 3);
        QVERIFY(!model.canFetchMore(model.index(0, 0)));

        // refresh keeps the exposed count, resetCount hides every row, and loadAllData exposes all
        // 250 in one step.
        model.refresh();
        QCOMPARE(model.rowCount(), 250);
        model.resetCount();
        QCOMPARE(model.rowCount(), 0);
        model.loadAllData();
        QCOMPARE(model.rowCount(), 250);
        // The numbered records carry their row number as title.
        QCOMPARE(model.index(249, 0).data().toString(), QString("249"));
    }

    // Rows beyond the exposed ones are not handed out, so views, proxies and the model agree.
    void dynamicAppendFollowsTheExposedRows()
    {
        NumberedRecords<TitleDynamicModel> records(150, {"a"});
        auto &[set, model] = records;
        // One fetch of 150 records exposes 100, so row 100 is not yet valid.
        model.fetchMore(QModelIndex());
        QVERIFY(!model.index(100, 0).isValid());

        set.add("late");
        // The appended record stays hidden while only part of the vector is exposed. loadAllData
        // then shows all 151.
        model.insertRefeshLastRow();
        QCOMPARE(model.rowCount(), 100);
        model.loadAllData();
        QCOMPARE(model.rowCount(), 151);

        set.add("next");
        model.insertRefeshLastRow();
        // With everything exposed, an append shows up at once as row 151.
        QCOMPARE(model.rowCount(), 152);
        QCOMPARE(model.index(151, 0).data().toString(), QString("next"));
    }

    // The model tester fetches by itself whenever the model changes, also from inside the
    // handlers of an insertion; the model must not let such a fetch nest.
    void dynamicModelKeepsQtsContract()
    {
        RecordSet set;
        set.addMany(230);
        TitleDynamicModel model;
        model.setHeaderList({"a", "b"});
        // The tester is attached before any data, so it also checks the first setDatas and every
        // later step.
        QAbstractItemModelTester tester(&model);
        model.setDatas(&set.pointers);
        model.refresh();
        model.resetCount();
        model.fetchMore(QModelIndex());
        set.add("late");
        model.insertRefeshLastRow();
        model.loadAllData();
        QCOMPARE(model.rowCount(), 231);
        set.add("last");
        model.insertRefeshLastRow();
        QCOMPARE(model.rowCount(), 232);
        // A null vector leaves the model with no rows.
        model.setDatas(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    // Run under the address sanitizer: a model reset after the owner shrank the vector
    // must not reach records that are gone.
    void shrunkVectorIsNotReadPastItsEnd()
    {
        NumberedRecords<TitleDynamicModel> records(120, {"a"});
        auto &[set, model] = records;
        QAbstractItemModelTester tester(&model);
        model.loadAllData();
        // The vector drops from 120 records to 10 behind the model's back; refresh brings the
        // count down to match.
        set.pointers.resize(10);
        model.refresh();
        QCOMPARE(model.rowCount(), 10);
        QVERIFY(!model.index(10, 0).isValid());
        set.pointers.clear();
        model.refresh();
        QCOMPARE(model.rowCount(), 0);
        // An append request on an empty vector adds nothing.
        model.insertRefeshLastRow();
        QCOMPARE(model.rowCount(), 0);
    }
};

GLINTORA_TEST_MAIN(TestRecordModels)
#include "tst_recordmodels.moc"
