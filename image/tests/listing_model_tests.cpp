/*
 * Drives a ListingModel over a MemoryListing and a MachineState and checks the Qt signals it sends
 * as the listing changes. The first image load resets the model to 0x10000 rows, and rebuilding
 * one row gives one dataChanged for that row. Loading a second image over the rows gives one
 * dataChanged spanning rows 0 to 0xFFFF with no reset, and Clear resets the model to no rows.
 * QAbstractItemModelTester watches the model the whole time.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "image/image_loader.h"
#include "image/listing_model.h"

namespace tarvix {

class ListingModelTest : public QObject {
    Q_OBJECT

private slots:
    void rowsFollowTheListing() {
        auto state = std::make_unique<MachineState>();
        MemoryListing listing;
        ListingModel model(listing, *state);
        // Checks every index and signal the model gives for consistency, and fails the test
        // through QtTest on any breach.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QVERIFY(LoadImageText("0000\r\n41 | L: x\r\n", *state, listing).Ok());
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 0x10000);
        // The label "L:" is padded to the 13-column field with 11 blanks, and the single blank
        // kept before x makes the twelfth.
        QCOMPARE(model.index(0).data().toString(),
                 QString("0000  41  01000001   65  A  L:") + QString(12, QChar(0x20)) + "x");
        QCOMPARE(model.index(0xFFFF).data().toString(), QString("FFFF  00  00000000    0  ."));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Writing memory alone tells the model nothing; only RebuildListingRow makes it send
        // dataChanged.
        state->Memory[0xFFFF] = 0xE8;
        listing.RebuildListingRow(0xFFFF);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].value<QModelIndex>().row(), 0xFFFF);
        QCOMPARE(model.index(0xFFFF).data().toString(), QString("FFFF  E8  11101000  232  ."));

        // Another image over this one keeps the rows: all of them change, none is reset.
        changed.clear();
        QVERIFY(LoadImageText("0000\r\n42 | M: y\r\n", *state, listing).Ok());
        QCOMPARE(resets.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].value<QModelIndex>().row(), 0);
        QCOMPARE(changed[0][1].value<QModelIndex>().row(), 0xFFFF);
        QVERIFY(model.index(0).data().toString().endsWith("y"));
        QCOMPARE(model.index(0xFFFF).data().toString(), QString("FFFF  00  00000000    0  ."));

        listing.Clear();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(resets.count(), 2);
    }
};

}  // namespace tarvix

QTEST_GUILESS_MAIN(tarvix::ListingModelTest)
#include "listing_model_tests.moc"
