// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// How the output is written, from the facts alone: no file is touched.
#include "outputplan.h"

#include <QtTest>

using OutputPlan::Facts;
using OutputPlan::Plan;
using OutputPlan::Reason;
using OutputPlan::Way;

Q_DECLARE_METATYPE(OutputPlan::Facts)
Q_DECLARE_METATYPE(OutputPlan::Way)
Q_DECLARE_METATYPE(OutputPlan::Reason)

class tst_OutputPlan : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
};

namespace {

Facts existing()
{
    Facts facts;
    facts.exists = true;
    return facts;
}

template<typename Change>
Facts with(Facts facts, Change change)
{
    change(facts);
    return facts;
}

} // namespace

void tst_OutputPlan::decide_data()
{
    QTest::addColumn<Facts>("facts");
    QTest::addColumn<bool>("opensOutput"); // asked whether it is writable in place
    QTest::addColumn<Way>("way");
    QTest::addColumn<Reason>("reason");

    QTest::newRow("new output") << Facts() << false << Way::Replace << Reason::None;
    QTest::newRow("new output, folder takes no new file")
            << with(Facts(), [](Facts &f) { f.folderTakesNewFile = false; }) << false << Way::Refuse
            << Reason::NoNewFile;
    QTest::newRow("new output, append-only folder")
            << with(Facts(), [](Facts &f) { f.nameTakesNewFile = false; }) << true << Way::InPlace
            << Reason::None;
    QTest::newRow("one name") << existing() << false << Way::Replace << Reason::None;
    QTest::newRow("one name, shared folder")
            << with(existing(), [](Facts &f) { f.sharedFolder = true; }) << false << Way::Replace
            << Reason::None;
    QTest::newRow("two names") << with(existing(), [](Facts &f) { f.manyNames = true; }) << true
                               << Way::InPlace << Reason::None;
    QTest::newRow("two names, not writable: the name given is replaced") << with(
            existing(), [](Facts &f) {
                f.manyNames = true;
                f.writableInPlace = false;
            }) << true << Way::Replace << Reason::None;
    QTest::newRow("two names, shared folder: the name given is replaced") << with(
            existing(), [](Facts &f) {
                f.manyNames = true;
                f.sharedFolder = true;
            }) << false << Way::Replace << Reason::None;
    QTest::newRow("two names, shared folder, owner not carried") << with(existing(), [](Facts &f) {
        f.manyNames = true;
        f.sharedFolder = true;
        f.carried = false;
    }) << true << Way::Refuse << Reason::SharedNames;
    QTest::newRow("two names, shared folder, folder takes no new file") << with(
            existing(), [](Facts &f) {
                f.manyNames = true;
                f.sharedFolder = true;
                f.folderTakesNewFile = false;
            }) << true << Way::Refuse << Reason::SharedNames;
    QTest::newRow("owner not carried") << with(existing(), [](Facts &f) { f.carried = false; })
                                       << true << Way::InPlace << Reason::None;
    QTest::newRow("owner not carried, not writable") << with(existing(), [](Facts &f) {
        f.carried = false;
        f.writableInPlace = false;
    }) << true << Way::Refuse << Reason::NotCarried;
    QTest::newRow("folder takes no new file")
            << with(existing(), [](Facts &f) { f.folderTakesNewFile = false; }) << true
            << Way::InPlace << Reason::None;
    QTest::newRow("folder takes no new file, not writable") << with(existing(), [](Facts &f) {
        f.folderTakesNewFile = false;
        f.writableInPlace = false;
    }) << true << Way::Refuse << Reason::NoNewFile;
    QTest::newRow("mount over the name")
            << with(existing(), [](Facts &f) { f.nameTakesNewFile = false; }) << true
            << Way::InPlace << Reason::None;
    QTest::newRow("mount over the name, not writable") << with(existing(), [](Facts &f) {
        f.nameTakesNewFile = false;
        f.writableInPlace = false;
    }) << true << Way::Refuse << Reason::NoNewFile;
}

void tst_OutputPlan::decide()
{
    QFETCH(Facts, facts);
    QFETCH(bool, opensOutput);
    QFETCH(Way, way);
    QFETCH(Reason, reason);

    QCOMPARE(OutputPlan::needsInPlace(facts), opensOutput);
    const Plan plan = OutputPlan::decide(facts);
    QCOMPARE(plan.way, way);
    QCOMPARE(plan.reason, reason);
}

QTEST_GUILESS_MAIN(tst_OutputPlan)
#include "tst_outputplan.moc"
