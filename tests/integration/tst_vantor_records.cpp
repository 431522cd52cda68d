// SPDX-License-Identifier: Apache-2.0
#include "../records/OwnConnection.h"
#include "../records/StoredFaces.h"
#include "Faults.h"
#include "Internal/ChildProcess.h"
#include "JsonOutput.h"
#include "OneProcess.h"
#include "PaintedFaces.h"
#include "ProgramRun.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FiberInspection;
using namespace Records;

namespace {
enum ExitCode : int {
    Done = 0,
    NotPassed = 1,
    NotAnswered = 2,
    WrongUsage = 64,
    Unavailable = 69,
    NotWritten = 74,
};

constexpr int patience = 60000; // milliseconds

struct Outcome
{
    int exitCode = -1; ///< -1: crashed, or did not end
    QByteArray bytes; ///< of stdout
    QString output; ///< the same as text
    QStringList errors;
};

QStringList linesOf(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

/// Arguments are separated by blanks; _ stands for a blank in one.
QStringList split(const QString &text)
{
    QStringList arguments = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return arguments.replaceInStrings(QStringLiteral("_"), QStringLiteral(" "));
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

/// Whether the process turns Ctrl-C into something to wait for.
bool blocksInterrupt(qint64 process)
{
    const QByteArray status = contentOf(QStringLiteral("/proc/%1/status").arg(process));
    const int at = status.indexOf("SigBlk:");
    const qulonglong mask = status.mid(at + 7, status.indexOf('\n', at) - at - 7).trimmed().toULongLong(nullptr, 16);
    return at >= 0 && (mask >> (SIGINT - 1) & 1U) != 0;
}

/// Fields of a line without line breaks in them.
QStringList fieldsOf(const QString &line, QChar separator = QLatin1Char(','))
{
    QStringList fields{QString()};
    bool isQuoted = false;
    for (const QChar character : line) {
        if (character == QLatin1Char('"'))
            isQuoted = !isQuoted;
        else if (character == separator && !isQuoted)
            fields.append(QString());
        else
            fields.last() += character;
    }
    return fields;
}
} // namespace

/// The program as its users meet it: real processes, real stores.
class TestVantorRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { fillTwoJobs(); }

    void init()
    {
        mDir = std::make_unique<QTemporaryDir>();
        mFaces = mDir->filePath(QStringLiteral("faces"));
        mStore = mDir->filePath(QStringLiteral("store"));
        QVERIFY(QDir().mkpath(mFaces));
    }

    // --- Import ------------------------------------------------------------------------------------------------------

    void aFolderIsGradedIntoAJob()
    {
        paint("A1", goodFace());
        paint("A2", badFace());
        paint("A3", noFace());
        write(mFaces + QStringLiteral("/A4.png"), "no picture");
        write(mFaces + QStringLiteral("/A5.png"), {});
        write(mFaces + QStringLiteral("/notes.txt"), "notes");

        const Outcome outcome = import(QStringLiteral("--job Panel_7 --customer Müller --standard sm-rl26"));

        QCOMPARE(outcome.exitCode, int(NotAnswered));
        const QStringList lines = linesOf(outcome.output);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("A1  passed      %1/A1.png, inspection 1").arg(mFaces));
        QCOMPARE(lines[1], QStringLiteral("A2  failed      %1/A2.png, inspection 2").arg(mFaces));
        QCOMPARE(lines[2], QStringLiteral("A3  no verdict  %1/A3.png, inspection 3").arg(mFaces));
        QCOMPARE(lines[3], QStringLiteral("A4  no verdict  %1/A4.png, inspection 4").arg(mFaces));
        QCOMPARE(lines[4],
            QStringLiteral(
                "Job 1 \"Panel 7\": 4 inspections: 1 passed, 1 failed, 2 without a verdict; 0 known already, "
                "2 left out"));
        QCOMPARE(outcome.errors.size(), 4);
        QCOMPARE(outcome.errors[0], QStringLiteral("vantor-records: %1/notes.txt: no known image suffix").arg(mFaces));
        QVERIFY(outcome.errors[1].contains(QLatin1String("A3.png: ")));
        QVERIFY(outcome.errors[2].contains(QLatin1String("A4.png: ")));
        QVERIFY(outcome.errors[3].contains(QLatin1String("A5.png: the file is empty")));

        RecordStore store;
        QVERIFY(store.open(mStore, RecordStore::Mode::ReadOnly).isOpen());
        const Job job = store.job(1).value;
        QCOMPARE(job.customer, QStringLiteral("Müller"));
        QCOMPARE(job.standard, Standard::IEC61300_3_35_SM_RL26);
        QCOMPARE(store.points(1).value.size(), 4);
        QCOMPARE(store.inspection(2).value.standard, job.standard);
        QVERIFY(store.inspection(2).value.origin.seed.has_value());
        QVERIFY(!store.inspection(3).value.picture.isEmpty());
    }

    void whatIsNoPhotographIsNotKept()
    {
        const QByteArray secret("-----BEGIN PRIVATE KEY-----");
        const QString elsewhere = mDir->filePath(QStringLiteral("key"));
        write(elsewhere, secret);
        QVERIFY(QFile::link(elsewhere, pathOf(QStringLiteral("A1"))));
        paint("cut", goodFace());
        const QByteArray cut = contentOf(pathOf(QStringLiteral("cut"))).chopped(100);
        write(pathOf(QStringLiteral("cut")), cut);

        const Outcome outcome = import(QStringLiteral("--job P"));
        const Outcome again = import(QStringLiteral("--job P"));

        QCOMPARE(outcome.exitCode, int(NotAnswered));
        QCOMPARE(again.exitCode, int(NotAnswered));
        QCOMPARE(again.errors, outcome.errors);
        QVERIFY(again.output.endsWith(QLatin1String("; 2 known already, 0 left out\n")));
        RecordStore store;
        QVERIFY(store.open(mStore, RecordStore::Mode::ReadOnly).isOpen());
        QCOMPARE(store.count().value, 2);
        QCOMPARE(store.inspection(1).value.reason, Inspection::Reason::UnknownFormat);
        QCOMPARE(store.inspection(1).value.picture, QByteArray());
        QVERIFY(!PictureStore(mStore + QStringLiteral("/pictures")).contains(PictureStore::hashOf(secret)));
        QCOMPARE(store.picture(store.inspection(2).value.picture).value, cut); // a photograph all the same
        QCOMPARE(run(QStringLiteral("verify --again")).exitCode, int(Done));
    }

    void theExitCodeOfAnImportTellsTheWorst_data()
    {
        QTest::addColumn<QStringList>("faces");
        QTest::addColumn<int>("exitCode");
        const auto row = [](const char *faces, int exitCode) {
            QTest::newRow(faces) << QString::fromLatin1(faces).split(QLatin1Char(' ')) << exitCode;
        };
        row("good", Done);
        row("good bad", NotPassed);
        row("good bad none", NotAnswered);
        QTest::newRow("nothing") << QStringList() << int(NotAnswered);
    }
    void theExitCodeOfAnImportTellsTheWorst()
    {
        QFETCH(const QStringList, faces);
        for (const QString &face : faces) {
            const bool isGood = face == QLatin1String("good");
            paint(face, isGood ? goodFace() : face == QLatin1String("bad") ? badFace() : noFace());
        }

        QTEST(import(QStringLiteral("--job P")).exitCode, "exitCode");
        QCOMPARE(QFile::exists(mStore), !faces.isEmpty()); // no store is begun for nothing
    }

    void importedTwiceIsNotDoubled()
    {
        paint("A1", goodFace());
        paint("A2", badFace());
        QCOMPARE(import(QStringLiteral("--job P")).exitCode, int(NotPassed));

        const Outcome again = import(QStringLiteral("--job P"));
        const Outcome elsewhere = import(QStringLiteral("--job Q"));

        QCOMPARE(again.exitCode, int(NotPassed)); // as when it came
        QCOMPARE(linesOf(again.output),
            QStringList({QStringLiteral("A1  passed      %1/A1.png, inspection 1, known already").arg(mFaces),
                QStringLiteral("A2  failed      %1/A2.png, inspection 2, known already").arg(mFaces),
                QStringLiteral("Job 1 \"P\": 0 inspections: 0 passed, 0 failed, 0 without a verdict; 2 known already, "
                               "0 left out")}));
        QVERIFY(elsewhere.output.contains(QLatin1String(": 2 inspections: "))); // another job may need them
    }

    void aStoredPictureThatIsLostIsPutBack_data()
    {
        QTest::addColumn<bool>("isDamaged");
        QTest::newRow("gone") << false;
        QTest::newRow("damaged") << true;
    }
    void aStoredPictureThatIsLostIsPutBack()
    {
        QFETCH(const bool, isDamaged);
        paint("A1", goodFace());
        QCOMPARE(import(QStringLiteral("--job P")).exitCode, int(Done));
        const QByteArray hash = PictureStore::hashOf(contentOf(mFaces + QStringLiteral("/A1.png")));
        QFile file(PictureStore(mStore + QStringLiteral("/pictures")).path(hash));
        QVERIFY(isDamaged ? file.resize(100) : file.remove());
        QCOMPARE(run(QStringLiteral("verify")).exitCode, int(NotPassed));

        const Outcome again = import(QStringLiteral("--job P"));

        QCOMPARE(again.exitCode, int(Done));
        QCOMPARE(again.errors,
            QStringList(QStringLiteral("vantor-records: %1/A1.png: the stored picture of inspection 1 was missing or "
                                       "damaged, and is put back")
                            .arg(mFaces)));
        QCOMPARE(run(QStringLiteral("verify")).exitCode, int(Done));
        QVERIFY(import(QStringLiteral("--job P")).errors.isEmpty());
    }

    void aKnownPictureWhoseRecordContradictsItselfIsLeftOut()
    {
        paint("A1", badFace());
        QCOMPARE(import(QStringLiteral("--job P")).exitCode, int(NotPassed));
        OwnConnection(mStore).run(QStringLiteral("UPDATE inspection SET verdict = 1"));

        const Outcome again = import(QStringLiteral("--job P"));

        QCOMPARE(again.exitCode, int(NotAnswered));
        QVERIFY(!again.output.contains(QLatin1String("passed   ")));
        QCOMPARE(again.errors,
            QStringList(QStringLiteral("vantor-records: %1/A1.png: inspection 1 contradicts itself: the verdict is not "
                                       "that of its rules")
                            .arg(mFaces)));
    }

    // As a list of names has it that was stored with a byte order mark.
    void aKnownPictureOfAnotherStandardIsLeftOut()
    {
        paint("A1", goodFace());
        QCOMPARE(import(QStringLiteral("--job P")).exitCode, int(Done));
        OwnConnection(mStore).run(QStringLiteral("UPDATE job SET standard = 1"));

        const Outcome again = import(QStringLiteral("--job P"));

        QCOMPARE(again.exitCode, int(NotAnswered));
        QCOMPARE(again.errors.value(0),
            QStringLiteral("vantor-records: %1/A1.png: inspection 1 is in doubt: the standard is not that of the job")
                .arg(mFaces));
    }

    void aKnownPictureCountsForNothingWhereThatOfTheLastInspectionIsLost()
    {
        paint("A1", goodFace());
        QCOMPARE(import(QStringLiteral("--job P")).exitCode, int(Done));
        const QByteArray first = contentOf(pathOf(QStringLiteral("A1")));
        paint("A1", faceNumber(0));
        import(QStringLiteral("--job P"));
        const QByteArray hash = PictureStore::hashOf(contentOf(pathOf(QStringLiteral("A1"))));
        write(pathOf(QStringLiteral("A1")), first);
        QVERIFY(PictureStore(mStore + QStringLiteral("/pictures")).remove(hash));

        const Outcome again = import(QStringLiteral("--job P"));

        QCOMPARE(again.exitCode, int(NotAnswered));
        QCOMPARE(again.errors.value(0),
            QStringLiteral("vantor-records: %1/A1.png: inspection 2 is in doubt: the picture is missing").arg(mFaces));
    }

    void aMarkBeforeANameIsNotPartOfIt()
    {
        const QString mark(QChar::ByteOrderMark);
        paint(mark + QStringLiteral("A1"), goodFace());
        const QString arguments = QStringLiteral("--customer %1Company --job %1P").arg(mark);
        QCOMPARE(import(arguments).exitCode, int(Done));
        paint(mark + QStringLiteral("A1"), badFace());

        const Outcome again = import(arguments);

        QCOMPARE(again.exitCode, int(NotPassed));
        QVERIFY2(again.output.contains(QLatin1String("Job 1 \"P\": 1 inspections: ")), qPrintable(again.output));
        const Outcome jobs = run(QStringLiteral("list --jobs"));
        QCOMPARE(linesOf(jobs.output).filter(QStringLiteral("Company")).size(), 1);
        QCOMPARE(
            linesOf(run(QStringLiteral("list --job %1P").arg(mark)).output).filter(QStringLiteral("A1")).size(), 2);
        paint("A1", goodFace());
        QCOMPARE(import(arguments).exitCode, int(NotAnswered)); // of two of one point, one is left out
    }

    void aKnownPictureWithoutAVerdictIsToldAgain()
    {
        paint("A1", noFace());
        const Outcome first = import(QStringLiteral("--job P"));

        const Outcome again = import(QStringLiteral("--job P"));

        QCOMPARE(again.exitCode, int(NotAnswered));
        QCOMPARE(again.errors, first.errors);
        QCOMPARE(again.errors.size(), 1);
        QVERIFY(again.output.startsWith(QLatin1String("A1  no verdict  ")));
    }

    void anotherFieldOfViewInspectsAKnownPictureAnew()
    {
        paint("A1", goodFace());
        QCOMPARE(import(QStringLiteral("--job P --fov 430x320")).exitCode, int(NotAnswered)); // no fibre of that size

        const Outcome right = import(QStringLiteral("--job P --fov 860x640"));
        const Outcome again = import(QStringLiteral("--job P --fov 860x640"));
        const Outcome back = import(QStringLiteral("--job P --fov 430x320"));

        QCOMPARE(right.exitCode, int(Done));
        QCOMPARE(linesOf(right.output).value(0),
            QStringLiteral("A1  passed      %1/A1.png, inspection 2, anew: inspection 1 has the field of view 430x320")
                .arg(mFaces));
        QVERIFY(right.output.endsWith(QLatin1String(": 1 inspections: 1 passed, 0 failed, 0 without a verdict; "
                                                    "0 known already, 0 left out\n")));
        QCOMPARE(again.exitCode, int(Done));
        QVERIFY(again.output.contains(QLatin1String("inspection 2, known already")));
        QCOMPARE(back.exitCode, int(NotAnswered));
        RecordStore store;
        QVERIFY(store.open(mStore, RecordStore::Mode::ReadOnly).isOpen());
        QCOMPARE(store.count().value, 3);
        QCOMPARE(store.points(1).value.size(), 1);
        QCOMPARE(store.inspection(2).value.origin.device.fov, QSize(860, 640));
        QCOMPARE(store.inspection(3).value.origin.device.fov, QSize(430, 320));
        QCOMPARE(store.inspection(3).value.picture, store.inspection(1).value.picture);
    }

    void aVerdictByAnotherFieldOfViewDoesNotPassForOneByTheUsual()
    {
        paint("A1", goodFace());
        const QSize other(861, 641);
        QCOMPARE(import(QStringLiteral("--job P --fov 861x641")).exitCode, int(Done));

        const Outcome outcome = import(QStringLiteral("--job P"));

        QCOMPARE(outcome.exitCode, int(NotAnswered));
        QCOMPARE(outcome.errors,
            QStringList({QStringLiteral(
                "vantor-records: %1/A1.png: inspection 1 of it has the field of view 861x641, not 860x640; --fov says "
                "which is right")
                             .arg(mFaces)}));
        QVERIFY(outcome.output.endsWith(QLatin1String("; 0 known already, 1 left out\n")));
        RecordStore store;
        QVERIFY(store.open(mStore, RecordStore::Mode::ReadOnly).isOpen());
        QCOMPARE(store.count().value, 1);
        QCOMPARE(store.inspection(1).value.origin.device.fov, other);
        QVERIFY(import(QStringLiteral("--job P --fov 861x641")).output.contains(QLatin1String("known already")));
    }

    void aKnownPictureCountsAsItsPointStands_data()
    {
        QTest::addColumn<bool>("isFirstGood"); // of two photographs of one point
        QTest::addColumn<int>("decision"); // of the last one
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told");
        const auto row = [](const char *name, bool isFirstGood, Decision decision, int exitCode, const char *told) {
            QTest::newRow(name) << isFirstGood << int(decision) << exitCode << QString::fromLatin1(told);
        };
        row("failed since", true, Decision::Undecided, NotPassed, "point A1 has failed since, by inspection 2");
        row("passed since", false, Decision::Undecided, Done, "point A1 has passed since, by inspection 2");
        row("accepted since", true, Decision::Accepted, NotPassed,
            "point A1 has failed since, by inspection 2, and was accepted");
        row("to be repeated", false, Decision::ToRepeat, NotAnswered, "point A1 is to be repeated after inspection 2");
    }
    void aKnownPictureCountsAsItsPointStands()
    {
        QFETCH(const bool, isFirstGood);
        QFETCH(const int, decision);
        paint("A1", isFirstGood ? goodFace() : badFace());
        QCOMPARE(import(QStringLiteral("--job P")).exitCode, int(isFirstGood ? Done : NotPassed));
        const QByteArray first = contentOf(pathOf(QStringLiteral("A1")));
        paint("A1", isFirstGood ? badFace() : goodFace());
        QCOMPARE(import(QStringLiteral("--job P")).exitCode, int(isFirstGood ? NotPassed : Done));
        decide(2, static_cast<Decision>(decision));
        write(pathOf(QStringLiteral("A1")), first);

        const Outcome outcome = import(QStringLiteral("--job P"));

        QTEST(outcome.exitCode, "exitCode");
        QFETCH(const QString, told);
        QCOMPARE(outcome.errors, QStringList({QStringLiteral("vantor-records: %1/A1.png: ").arg(mFaces) + told}));
        QVERIFY(outcome.output.contains(QLatin1String("inspection 1, known already")));
    }

    void aPassedPictureThatIsToBeRepeatedIsNotDone()
    {
        paint("A1", goodFace());
        QCOMPARE(import(QStringLiteral("--job P")).exitCode, int(Done));
        decide(1, Decision::ToRepeat);

        const Outcome outcome = import(QStringLiteral("--job P"));

        QCOMPARE(outcome.exitCode, int(NotAnswered));
        QCOMPARE(outcome.errors,
            QStringList({QStringLiteral("vantor-records: %1/A1.png: point A1 is to be repeated after inspection 1")
                             .arg(mFaces)}));
    }

    void aPictureOfAnotherPointLeavesItsOwnOpen_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("leftOut"); // by the second one
        QTest::newRow("another side") << "--first A1 --last A2"
                                      << "--first A1 --last A2 --side B" << 2;
        QTest::newRow("other names") << "--first A1 --last A2"
                                     << "--first A2 --last A3" << 2;
        QTest::newRow("names of files") << "--first A1 --last A2"
                                        << "" << 1; // of which one is called A1
    }
    void aPictureOfAnotherPointLeavesItsOwnOpen()
    {
        QFETCH(const QString, first);
        QFETCH(const QString, second);
        QFETCH(const int, leftOut);
        paint("A1", goodFace());
        paint("B1", faceNumber(1));
        QVERIFY(import(QStringLiteral("--job P ") + first).exitCode != NotAnswered);

        const Outcome again = import(QStringLiteral("--job P ") + second);

        QCOMPARE(again.exitCode, int(NotAnswered));
        QCOMPARE(again.errors.size(), leftOut);
        QCOMPARE(again.errors.constLast(),
            QStringLiteral("vantor-records: %1/B1.png: it is the picture of inspection 2, point A2, side A")
                .arg(mFaces));
        QVERIFY(again.output.endsWith(QStringLiteral("; %1 known already, %2 left out\n")
                                          .arg(QString::number(2 - leftOut), QString::number(leftOut))));
    }

    void oneFaceUnderTwoNamesIsOfOnePoint()
    {
        paint("p1", goodFace());
        paint("p2", goodFace());

        const Outcome outcome = import(QStringLiteral("--job P --first A1 --last A2"));

        QCOMPARE(outcome.exitCode, int(NotAnswered));
        RecordStore store;
        QVERIFY(store.open(mStore, RecordStore::Mode::ReadOnly).isOpen());
        QCOMPARE(store.progress(1).value.open, 1); // and so it was told
    }

    void pointsAreNamedByARunInTheOrderOfTheNumbers()
    {
        paint("p10", faceNumber(2));
        paint("p9", faceNumber(1));
        paint("p1", faceNumber(0));

        QCOMPARE(
            import(QStringLiteral("--job P --first A09 --last A11 --side B --fibre apc")).exitCode, int(NotPassed));

        RecordStore store;
        QVERIFY(store.open(mStore, RecordStore::Mode::ReadOnly).isOpen());
        const QVector<Point> points = store.points(1).value;
        QCOMPARE(points.size(), 3);
        const char *const expected[] = {"p1", "p9", "p10"};
        for (int i = 0; i < points.size(); ++i) {
            QCOMPARE(points[i].name, QStringLiteral("A%1").arg(9 + i, 2, 10, QLatin1Char('0')));
            QCOMPARE(points[i].side, Side::B);
            QCOMPARE(points[i].fibre, FibreKind::SingleModeAngled);
            const QByteArray picture = store.inspection(points[i].lastInspection).value.picture;
            QCOMPARE(store.picture(picture).value, contentOf(pathOf(QLatin1String(expected[i]))));
        }
    }

    void anotherKindOfFibreThanAPointHasIsNotIgnored()
    {
        paint("p1", goodFace());
        QCOMPARE(import(QStringLiteral("--job P --fibre sm")).exitCode, int(Done));
        paint("p2", goodFace());

        const Outcome outcome = import(QStringLiteral("--job P --fibre apc"));

        QCOMPARE(outcome.exitCode, int(WrongUsage));
        QCOMPARE(outcome.errors.value(0),
            QStringLiteral("vantor-records: the point \"p1\" is there already, with another kind of fibre"));
        RecordStore store;
        QVERIFY(store.open(mStore, RecordStore::Mode::ReadOnly).isOpen());
        QCOMPARE(store.points(1).value.size(), 1);
    }

    void aRunOfAnotherLengthStoresNothing()
    {
        paint("p1", goodFace());

        const Outcome outcome = import(QStringLiteral("--job P --first A1 --last A2"));

        QCOMPARE(outcome.exitCode, int(WrongUsage));
        QCOMPARE(outcome.errors,
            QStringList({QStringLiteral(
                "vantor-records: from A1 to A2 there are 2 points, but in the folder there are 1 pictures")}));
        QVERIFY(!QFile::exists(mStore));
    }

    void aStoppedImportGoesOnWhereItWas()
    {
        constexpr int count = 10;
        for (int i = 0; i < count; ++i)
            paint(QStringLiteral("A%1").arg(i), faceNumber(i));
        ChildProcess program;
        QVERIFY(startImport(program));
        {
            OwnConnection writer(mStore);
            QVERIFY(holdWhileItStores(program, writer)); // its line is not written yet
            QVERIFY(OneProcess::sendSignal(program.processId(), SIGINT));
            writer.run(QStringLiteral("ROLLBACK"));
        }
        QVERIFY(program.waitForFinished(patience));

        QCOMPARE(program.exitCode(), 128 + SIGINT);
        const int shown = linesOf(QString::fromUtf8(program.readAllStandardOutput())).size();
        QVERIFY(shown > 0 && shown < count);
        const Outcome rest = import(QStringLiteral("--job P"));
        const QString summary = linesOf(rest.output).constLast();
        QVERIFY2(summary.contains(QStringLiteral(": %1 inspections: ").arg(count - shown))
                && summary.endsWith(QStringLiteral("; %1 known already, 0 left out").arg(shown)),
            qPrintable(QStringLiteral("%1 shown, then: %2").arg(QString::number(shown), summary)));
    }

    void aPictureThatBecomesAPipeIsNotWaitedFor()
    {
        constexpr int count = 10;
        for (int i = 0; i < count; ++i)
            paint(QStringLiteral("A%1").arg(i), faceNumber(i));
        ChildProcess program;
        QVERIFY(startImport(program));
        {
            OwnConnection writer(mStore);
            QVERIFY(holdWhileItStores(program, writer)); // not yet the last one
            const QByteArray last = QFile::encodeName(pathOf(QStringLiteral("A%1").arg(count - 1)));
            QCOMPARE(unlink(last.constData()), 0);
            QCOMPARE(mkfifo(last.constData(), 0600), 0);
            writer.run(QStringLiteral("ROLLBACK"));
        }

        QVERIFY(program.waitForFinished(patience));
        QCOMPARE(program.exitCode(), int(NotAnswered));
        QVERIFY(program.readAllStandardError().contains("A9.png: it cannot be opened, or is no file any more"));
    }

    void aJobThatIsThereHasToFit_data()
    {
        QTest::addColumn<QString>("problem");
        const auto row = [](const char *arguments, const char *problem) {
            QTest::newRow(arguments) << QString::fromUtf8(problem);
        };
        row("--job P --standard mm", "the job \"P\" is graded by sm-rl45");
        row("--job P --customer X", "the job \"P\" is there already, with another customer, site or operator");
        row("--job closed", "the job \"closed\" is closed");
        row("--job twice", "there are 2 jobs of that name: 4, 3; choose one with --job-id");
    }
    void aJobThatIsThereHasToFit()
    {
        QFETCH(const QString, problem);
        paint("A1", goodFace());
        {
            RecordStore store;
            QVERIFY(store.open(mStore).canWrite());
            for (const char *const name : {"P", "closed", "twice", "twice"}) {
                Job job;
                job.name = QString::fromLatin1(name);
                QVERIFY(store.addJob(job).ok());
            }
            Job closed = store.job(2).value;
            closed.closed = QDateTime::currentDateTimeUtc();
            QVERIFY(store.updateJob(closed).ok());
        }

        const Outcome outcome = import(QString::fromLatin1(QTest::currentDataTag()));

        QCOMPARE(outcome.exitCode, int(WrongUsage));
        QCOMPARE(outcome.errors, QStringList({QStringLiteral("vantor-records: ") + problem}));
        QCOMPARE(import(QStringLiteral("--job-id 3")).exitCode, int(Done));
        QCOMPARE(import(QStringLiteral("--job-id 9")).exitCode, int(NotPassed));
    }

    void signsInNamesStaySigns()
    {
        paint("%1", goodFace());

        const Outcome first = import(QStringLiteral("--job %3_of_%4"));
        const Outcome second = import(QStringLiteral("--job %3_of_%4"));

        QCOMPARE(linesOf(first.output),
            QStringList({QStringLiteral("%1  passed      ") + mFaces + QStringLiteral("/%1.png, inspection 1"),
                QStringLiteral("Job 1 \"%3 of %4\": 1 inspections: 1 passed, 0 failed, 0 without a verdict; 0 known "
                               "already, 0 left out")}));
        QCOMPARE(linesOf(second.output).value(0),
            QStringLiteral("%1  passed      ") + mFaces + QStringLiteral("/%1.png, inspection 1, known already"));
    }

    void aPointIsCalledAsItsFileIs_data()
    {
        QTest::addColumn<QByteArray>("name"); // of the file
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("printed");
        const auto row = [](const char *name, const char *point, const char *printed) {
            QTest::newRow(printed) << QByteArray(name) << QString::fromUtf8(point) << QString::fromLatin1(printed);
        };
        row("a\\b", "a\\b", "a\\b");
        row("a\tb", "a\tb", "a\\x09b");
        row("a\xff\\b", "a\\xff\\\\b", "a\\xff\\\\b"); // which is no text
    }
    void aPointIsCalledAsItsFileIs()
    {
        QFETCH(const QByteArray, name);
        QFETCH(const QString, point);
        QFETCH(const QString, printed);
        paint("A1", goodFace());
        const QByteArray folder = QFile::encodeName(mFaces);
        QCOMPARE(rename((folder + "/A1.png").constData(), (folder + '/' + name + ".png").constData()), 0);

        const Outcome outcome = import(QStringLiteral("--job P"));

        QCOMPARE(outcome.exitCode, int(Done));
        QVERIFY2(outcome.output.startsWith(printed + QStringLiteral("  passed ")), outcome.bytes);
        RecordStore store;
        QVERIFY(store.open(mStore, RecordStore::Mode::ReadOnly).isOpen());
        QCOMPARE(store.points(1).value.value(0).name, point);
    }

    void aStoreMayHaveAnyName()
    {
        paint("A1", goodFace());
        const auto runIn = [this](const char *arguments) {
            return ProgramRun::in(mDir->path(), QStringLiteral("sh"),
                {QStringLiteral("-c"),
                    QStringLiteral("exec \"$0\" --store \"$(printf 'st\\377')\" ") + QLatin1String(arguments),
                    QStringLiteral(VANTOR_RECORDS_PROGRAM)})
                .exitCode;
        };

        QCOMPARE(runIn("import faces --job P"), int(Done));
        QCOMPARE(runIn("list --job P"), int(Done));
        QCOMPARE(runIn("backup \"$(printf 'copy\\377')\""), int(Done));
        QCOMPARE(runIn("merge \"$(printf 'copy\\377')\""), int(Done));
        QStringList names;
        DIR *const folder = opendir(QFile::encodeName(mDir->path()).constData());
        while (const dirent *const entry = readdir(folder))
            names << QString::fromLatin1(entry->d_name);
        closedir(folder);
        names.sort();
        QCOMPARE(names,
            QStringList({QStringLiteral("."), QStringLiteral(".."), QStringLiteral("copy\u00ff"),
                QStringLiteral("faces"), QStringLiteral("st\u00ff")}));
    }

    void aKnownPointDoesNotReachTheTerminal()
    {
        paint("A1", goodFace());
        QCOMPARE(import(QStringLiteral("--job P")).exitCode, int(Done));
        OwnConnection(mStore).run(QStringLiteral("UPDATE point SET name = char(27) || '[31m'"));

        const Outcome again = import(QStringLiteral("--job P"));

        QCOMPARE(again.errors.size(), 1);
        QVERIFY(!again.output.contains(QChar(0x1b)) && !again.errors[0].contains(QChar(0x1b)));
        QVERIFY(again.errors[0].endsWith(QLatin1String("point \\x1b[31m, side A")));
    }

    void picturesOfOneNameAreNotTakenForOnePoint()
    {
        paint("A1", badFace());
        QVERIFY(goodFace().save(mFaces + QStringLiteral("/A1.bmp")));

        const Outcome outcome = import(QStringLiteral("--job P"));

        QCOMPARE(outcome.exitCode, int(NotAnswered));
        QCOMPARE(outcome.errors,
            QStringList(
                {QStringLiteral("vantor-records: %1/A1.png: %1/A1.bmp is of the same point already").arg(mFaces)}));
        QVERIFY(outcome.output.contains(QLatin1String(": 1 inspections: 1 passed, 0 failed")));
        QVERIFY(outcome.output.endsWith(QLatin1String(" 1 left out\n")));
    }

    void onlyDigitsOfOneScriptCountAsNumbers()
    {
        const QByteArray three = "\xd9\xa3"; // of another script
        paint("55", faceNumber(0));
        paint("a", faceNumber(1));
        paint("3", faceNumber(2));
        const QByteArray folder = QFile::encodeName(mFaces);
        QCOMPARE(rename((folder + "/3.png").constData(), (folder + '/' + three + ".png").constData()), 0);

        const QStringList lines = linesOf(import(QStringLiteral("--job P")).output);

        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].startsWith(QLatin1String("55 ")));
        QVERIFY(lines[1].startsWith(QLatin1String("a ")));
        QVERIFY(lines[2].startsWith(QString::fromUtf8(three)));
    }

    void aFileThatIsTooLargeIsNotRead()
    {
        QFile file(mFaces + QStringLiteral("/A1.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(1LL << 40)); // with nothing in it

        const Outcome outcome = import(QStringLiteral("--job P"));

        QCOMPARE(outcome.exitCode, int(NotAnswered));
        QCOMPARE(outcome.errors,
            QStringList({QStringLiteral("vantor-records: %1/A1.png: the file is too large").arg(mFaces)}));
        QVERIFY(outcome.output.endsWith(QLatin1String(" 1 left out\n")));
    }

    void aMistypedFolderBeginsNoStore_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("import /nowhere --job P") << int(NotAnswered);
        QTest::newRow("import /dev/null --job P") << int(NotAnswered);
        QTest::newRow("merge /nowhere") << int(Unavailable);
        QTest::newRow("merge /") << int(Unavailable);
    }
    void aMistypedFolderBeginsNoStore()
    {
        const Outcome outcome = run(QString::fromLatin1(QTest::currentDataTag()));

        QTEST(outcome.exitCode, "exitCode");
        QCOMPARE(outcome.errors.size(), 1);
        QVERIFY(!QFile::exists(mStore));
    }

    void aFullDiskEndsAnImport()
    {
        constexpr int size = 4096; // kibibytes
        constexpr int free = 64; // kibibytes
        paint("A1", goodFace());
        QVERIFY(QDir().mkpath(mStore));
        Outcome outcome;
        const bool hasRun = Faults::withSmallDisk(mStore, size, [&] {
            RecordStore().open(mStore);
            const DiskFilling filling(mStore, free);
            const QByteArray face = contentOf(pathOf(QStringLiteral("A1")));
            write(pathOf(QStringLiteral("A2")), face + QByteArray(1024 * free, 'x'));
            outcome = import(QStringLiteral("--job P"));
        });
        QVERIFY(hasRun);

        QCOMPARE(outcome.exitCode, int(NotWritten));
        QVERIFY2(!outcome.errors.isEmpty(), qPrintable(outcome.output));
    }

    void aStoreThatHasNoRoomIsNotBegun()
    {
        constexpr int size = 256; // kibibytes
        paint("A1", goodFace());
        QVERIFY(QDir().mkpath(mStore));
        Outcome outcome;
        const bool hasRun = Faults::withSmallDisk(mStore, size, [&] {
            const DiskFilling filling(mStore, 8);
            outcome = import(QStringLiteral("--job P"));
        });
        QVERIFY(hasRun);

        QCOMPARE(outcome.exitCode, int(NotWritten));
        QVERIFY2(!outcome.errors.isEmpty(), qPrintable(outcome.output));
    }

    void oneProgramWritesAndOthersRead()
    {
        paint("A1", goodFace());
        RecordStore store;
        QVERIFY(store.open(mStore).canWrite());
        QVERIFY(Face::of(QStringLiteral("clean")).addTo(store).ok());

        const Outcome second = import(QStringLiteral("--job P"));

        QCOMPARE(second.exitCode, int(Unavailable));
        QCOMPARE(second.errors, QStringList({QStringLiteral("vantor-records: another program writes into the store")}));
        QCOMPARE(run(QStringLiteral("list")).exitCode, int(Done));
        QCOMPARE(run(QStringLiteral("show 1")).exitCode, int(Done));
    }

    void aStoreOfALaterVersionIsOnlyRead()
    {
        paint("A1", goodFace());
        useTwoJobs();
        OwnConnection(mStore).run(QStringLiteral("PRAGMA user_version = 99"));

        const Outcome list = run(QStringLiteral("list"));
        const Outcome written = import(QStringLiteral("--job P"));

        QCOMPARE(list.exitCode, int(Done));
        QCOMPARE(linesOf(list.output).size(), 6);
        QCOMPARE(written.exitCode, int(Unavailable));
        QCOMPARE(list.errors, written.errors);
        QCOMPARE(list.errors.size(), 1);
        QVERIFY(list.errors[0].startsWith(QLatin1String("vantor-records: the store has version 99")));
    }

    void aDamagedStoreIsKeptAside()
    {
        paint("A1", goodFace());
        useTwoJobs();
        write(mStore + QStringLiteral("/records.sqlite"), QByteArray(100000, 'x'));

        QCOMPARE(run(QStringLiteral("list")).exitCode, int(Unavailable));
        const Outcome outcome = import(QStringLiteral("--job P"));

        QCOMPARE(outcome.exitCode, int(NotAnswered)); // what failed before is not here any more
        QCOMPARE(outcome.errors.size(), 2);
        QCOMPARE(import(QStringLiteral("--job P")).exitCode, int(Done));
        QVERIFY2(outcome.errors[0].startsWith(QStringLiteral("vantor-records: %1/records.sqlite: ").arg(mStore)),
            qPrintable(outcome.errors[0]));
        QVERIFY2(outcome.errors[1].contains(QStringLiteral("was kept aside in %1/records.sqlite-").arg(mStore)),
            qPrintable(outcome.errors[1]));
        const QString other = mDir->filePath(QStringLiteral("other"));
        QVERIFY(QDir().rename(mStore, other));
        useTwoJobs();
        write(mStore + QStringLiteral("/records.sqlite"), QByteArray(100000, 'x'));
        QCOMPARE(run({QStringLiteral("merge"), other}).exitCode, int(NotAnswered));
    }

    // --- Reading -----------------------------------------------------------------------------------------------------

    void aListIsChosenByItsOptions_data()
    {
        QTest::addColumn<QString>("points");
        const auto row = [](const char *arguments, const char *points) {
            QTest::newRow(arguments) << QString::fromLatin1(points);
        };
        row("list", "3 2 1 2 1");
        row("list --job Left", "3 2 1");
        row("list --job-id 1", "2 1");
        row("list --verdict failed", "2 2");
        row("list --verdict none", "3");
        row("list --verdict passed --job Right", "1");
        row("list --standard mm", "2 1");
        row("list --limit 2", "3 2");
        row("list --limit 2 --page 3", "1");
        row("list --from 2000-01-01 --until 2200-12-31T10:00", "3 2 1 2 1");
        row("search lef", "3 2 1");
        row("search mul 2", "2");
        row("search mul --verdict passed", "1");
        row("list --from 2000-01-01_10:00 --until 2200-12-31_10:00:59.5", "3 2 1 2 1");
        row("search ???", "");
        row("list --until 2000-01-01", "");
        row("list --from 2200-01-01T00:00:00", "");
        row("search nothing_of_this", "");
        row("list --page 9", "");
    }
    void aListIsChosenByItsOptions()
    {
        QFETCH(const QString, points);
        useTwoJobs();

        const Outcome outcome = run(QString::fromLatin1(QTest::currentDataTag()));

        QStringList found;
        static const QRegularExpression row(
            QStringLiteral("^ *\\d+  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  \\S+ +(\\d)"));
        const QStringList lines = linesOf(outcome.output);
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = row.match(line);
            if (match.hasMatch())
                found.append(match.captured(1));
        }
        QCOMPARE(found.join(QLatin1Char(' ')), points);
        QCOMPARE(outcome.exitCode, int(points.isEmpty() ? NotPassed : Done));
        QCOMPARE(outcome.errors.size(), points.isEmpty() ? 1 : 0);
    }

    void jobsTellHowFarTheyAre()
    {
        useTwoJobs();

        const QStringList lines = linesOf(run(QStringLiteral("list --jobs")).output);

        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].simplified(),
            QStringLiteral(
                "ID Created Name Customer Site Standard Points Open Passed Failed Accepted No verdict Doubtful State"));
        QVERIFY(lines[1].simplified().endsWith(QStringLiteral("Left Müller sm-rl45 3 0 1 1 0 1 0 open")));
        QVERIFY(lines[2].simplified().endsWith(QStringLiteral("Right mm 2 0 1 1 0 0 0 open")));
    }

    void whatIsShownInDoubtIsMarked()
    {
        useTwoJobs();
        OwnConnection(mStore).run(QStringLiteral("UPDATE inspection SET verdict = 1 WHERE id = 2"));

        const Outcome list = run(QStringLiteral("list"));
        const Outcome first = run(QStringLiteral("list --verdict passed --job Left"));
        const Outcome jobs = run(QStringLiteral("list --jobs"));
        const Outcome shown = run(QStringLiteral("show 2"));

        QCOMPARE(list.exitCode, int(NotAnswered));
        const QStringList lines = linesOf(list.output);
        QVERIFY2(lines[4].contains(QLatin1String("  DOUBTFUL  ")), list.bytes);
        QVERIFY2(!lines[4].contains(QLatin1String("passed")), list.bytes);
        QVERIFY2(lines[4].endsWith(QLatin1String("the verdict is not that of its rules")), list.bytes);
        QCOMPARE(list.output.count(QLatin1String("DOUBTFUL")), 1);
        QCOMPARE(first.exitCode, int(Done));
        QCOMPARE(jobs.exitCode, int(NotAnswered));
        const QStringList jobLines = linesOf(jobs.output);
        QVERIFY2(jobLines[2].simplified().endsWith(QLatin1String("Right mm 2 0 1 0 0 0 1 open")), jobs.bytes);
        QCOMPARE(shown.exitCode, int(NotAnswered));
        QVERIFY2(
            shown.output.contains(QLatin1String("\n  Doubt      the verdict is not that of its rules\n")), shown.bytes);
        QVERIFY2(shown.output.startsWith(QLatin1String("Inspection 2  DOUBTFUL: PASSED\n")), shown.bytes);
        QCOMPARE(run(QStringLiteral("show 1")).exitCode, int(Done));
    }

    void moreJobsThanArePrintedAreTold()
    {
        {
            RecordStore store;
            QVERIFY(store.open(mStore).canWrite());
            Job job;
            job.name = QStringLiteral("P");
            for (int i = 0; i < 3; ++i)
                QVERIFY(store.addJob(job).ok());
        }

        QVERIFY(
            run(QStringLiteral("list --jobs --limit 2")).output.endsWith(QLatin1String("There are more: --page 2\n")));
        QVERIFY(
            !run(QStringLiteral("list --jobs --limit 2 --page 2")).output.contains(QLatin1String("There are more")));
        QVERIFY(!run(QStringLiteral("list --jobs --limit 3")).output.contains(QLatin1String("There are more")));
    }

    void noCharacterIsCutThrough_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("pair") << QStringLiteral("\U0001F600\U0001F600");
        QTest::newRow("escape") << QStringLiteral("\u001b\u001b");
    }
    void noCharacterIsCutThrough()
    {
        QFETCH(const QString, end);
        {
            RecordStore store;
            QVERIFY(store.open(mStore).canWrite());
            Job job;
            job.name = QString(58, QLatin1Char('x')) + end;
            QVERIFY(store.addJob(job).ok());
        }

        const Outcome outcome = run(QStringLiteral("list --jobs"));

        QVERIFY2(outcome.output.contains(QStringLiteral(" %1\u2026 ").arg(QString(58, QLatin1Char('x')))),
            qPrintable(outcome.output));
    }

    void whatIsShownIsWhatWasFound()
    {
        const Face &face = Face::of(QStringLiteral("pitted"));
        {
            RecordStore store;
            QVERIFY(store.open(mStore).canWrite());
            QVERIFY(face.addTo(store).ok());
            QVERIFY(store.setDecision(1, Decision::Accepted, QStringLiteral("old\npanel")).ok());
        }

        const Outcome outcome = run(QStringLiteral("show 1"));

        QCOMPARE(outcome.exitCode, int(Done));
        QStringList lines;
        const QStringList raw = linesOf(outcome.output);
        for (const QString &line : raw)
            lines.append(line.simplified());
        QCOMPARE(lines.first(), QStringLiteral("Inspection 1 FAILED"));
        QVERIFY(lines.contains(QStringLiteral("Decision accepted, old panel")));
        QVERIFY(lines.contains(QStringLiteral("Standard ") + Standard::name(face.inspection.standardId())));
        int rules = 0;
        const QVector<StoredZone> zones = StoredZone::of(face.inspection.result());
        for (const StoredZone &zone : zones) {
            for (const StoredRule &rule : zone.rules) {
                const QString ending = QStringLiteral(" %1 %2")
                                           .arg(rule.found)
                                           .arg(rule.violated ? QStringLiteral("fail") : QStringLiteral("pass"));
                const QStringList matching = lines.filter(rule.rule.toString()).filter(Zone::name(zone.zone));
                QVERIFY2(!matching.filter(QRegularExpression(QRegularExpression::escape(ending) + QLatin1Char('$')))
                              .isEmpty(),
                    qPrintable(rule.rule.toString()));
                ++rules;
            }
        }
        QVERIFY(rules > 4);
        for (const GradedDefect &defect : face.inspection.defects()) {
            const QString text =
                QStringLiteral("%1 %2 ").arg(Zone::name(defect.zone),
                    defect.kind == Defect::Type::Scratch ? QStringLiteral("scratch") : QStringLiteral("defect"))
                + QString::number(defect.sizeMicrons, 'f', 1);
            QVERIFY2(!lines.filter(text).isEmpty(), qPrintable(text));
        }
        const QString picture = lines.filter(QRegularExpression(QStringLiteral("^Picture "))).value(0).mid(8);
        QCOMPARE(contentOf(picture), face.picture);
        QVERIFY(QFile::remove(picture));
        QVERIFY(run(QStringLiteral("show 1")).output.contains(picture + QStringLiteral(" (missing)\n")));
    }

    void withoutAVerdictNoRuleWasPassed()
    {
        useTwoJobs();

        const Outcome outcome = run(QStringLiteral("show 5"));

        QVERIFY(outcome.output.startsWith(QLatin1String("Inspection 5  NO VERDICT\n")));
        QVERIFY(outcome.output.contains(QLatin1String("  Reason     ")));
        QVERIFY(!outcome.output.contains(QLatin1String("pass")));
    }

    void textFromOutsideDoesNotReachTheTerminal()
    {
        RecordStore store;
        QVERIFY(store.open(mStore).canWrite());
        Job job;
        job.name = QStringLiteral("\u001b[31mred\u202e");
        job.site = QString(4000, QLatin1Char('x'));
        const Id id = store.addJob(job).value.id;
        const Id point = store.addPoints(id, {QStringLiteral("\u009b"), QStringLiteral("\u009b"), {}, {}}).value[0].id;
        QVERIFY(Face::of(QStringLiteral("clean")).addTo(store, point).ok());

        for (const char *const command : {"list", "list --jobs", "show 1"}) {
            const Outcome outcome = run(QString::fromLatin1(command));

            QCOMPARE(outcome.exitCode, int(Done));
            for (const char16_t harmful : {u'\x1b', u'\x9b', u'\x202e'})
                QVERIFY2(!outcome.output.contains(QChar(harmful)), command);
            QVERIFY(outcome.output.contains(QLatin1String("\\x1b[31mred")));
        }
    }

    void whatIsNotThereIsTold_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("problem");
        const auto row = [](const char *arguments, int exitCode, const char *problem) {
            QTest::newRow(arguments) << exitCode << QString::fromLatin1(problem);
        };
        row("show 99", NotPassed, "there is no inspection 99");
        row("list --job Middle", NotPassed, "there is no job \"Middle\"");
        row("export --csv --job-id 9", NotPassed, "there is no job 9");
        row("list --store /nowhere", Unavailable, "there is no store in /nowhere");
    }
    void whatIsNotThereIsTold()
    {
        QFETCH(const int, exitCode);
        QFETCH(const QString, problem);
        useTwoJobs();

        const Outcome outcome = run(QString::fromLatin1(QTest::currentDataTag()));

        QCOMPARE(outcome.exitCode, exitCode);
        QCOMPARE(outcome.output, QString());
        QCOMPARE(outcome.errors, QStringList({QStringLiteral("vantor-records: ") + problem}));
    }

    void namesOfFoldersStayAsTheyAre()
    {
        const QString folder = mDir->filePath(QStringLiteral("The Store"));
        QVERIFY(QDir().mkpath(folder));
        write(folder + QStringLiteral("/records.sqlite"), QByteArray(100000, 'x'));
        const QString former = QDir::currentPath();
        QVERIFY(QDir::setCurrent(mDir->path()));

        const Outcome outcome = run({QStringLiteral("list"), QStringLiteral("--store"), QStringLiteral("The Store")});

        QVERIFY(QDir::setCurrent(former));
        QCOMPARE(outcome.exitCode, int(Unavailable));
        QVERIFY2(outcome.errors.value(0).contains(QLatin1String("The Store/records.sqlite: ")),
            qPrintable(outcome.errors.value(0)));
    }

    void theStoreOfTheUserIsTheUsualOne()
    {
        paint("A1", goodFace());
        mStore.clear();

        QCOMPARE(import(QStringLiteral("--job P")).exitCode, int(Done));

        QVERIFY(QFile::exists(mDir->filePath(QStringLiteral("data/vantor-records/records.sqlite"))));
        QCOMPARE(run(QStringLiteral("show 1")).exitCode, int(Done));
    }

    // --- Export ------------------------------------------------------------------------------------------------------

    void jsonFollowsItsSchema_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("inspections");
        QTest::newRow("export --json") << 2 << 6;
        QTest::newRow("export --json --job Left") << 1 << 3;
        QTest::newRow("export --json --verdict failed") << 2 << 2;
        QTest::newRow("export --json --until 2000-01-01") << 2 << 0;
    }
    void jsonFollowsItsSchema()
    {
        QFETCH(const int, jobs);
        QFETCH(const int, inspections);
        useTwoJobs();
        {
            RecordStore store;
            QVERIFY(store.open(mStore).canWrite());
            Origin origin = Face::of(QStringLiteral("mm")).origin();
            origin.focusValue = 0.25;
            const Face &face = Face::of(QStringLiteral("mm"));
            QVERIFY(store.addInspection(origin, face.inspection, face.picture).ok()); // of no job
        }

        const Outcome outcome = run(QString::fromLatin1(QTest::currentDataTag()));

        QCOMPARE(outcome.exitCode, int(Done));
        const QJsonObject document = QJsonDocument::fromJson(outcome.output.toUtf8()).object();
        QCOMPARE(recordsSchemaViolation(document), QString());
        QCOMPARE(document.value(QStringLiteral("jobs")).toArray().size(), jobs);
        QCOMPARE(document.value(QStringLiteral("inspections")).toArray().size(), inspections);
    }

    void theSchemaRefusesWhatIsNone()
    {
        useTwoJobs();
        const QJsonObject good = QJsonDocument::fromJson(run(QStringLiteral("export --json")).output.toUtf8()).object();
        QCOMPARE(recordsSchemaViolation(good), QString());

        QJsonObject other = good;
        other.insert(QStringLiteral("version"), 1);
        QVERIFY(!recordsSchemaViolation(other).isEmpty());
        other = good;
        QJsonArray inspections = good.value(QStringLiteral("inspections")).toArray();
        QJsonObject inspection = inspections[0].toObject();
        inspection.remove(QStringLiteral("side")); // of a point
        inspections[0] = inspection;
        other.insert(QStringLiteral("inspections"), inspections);
        QVERIFY(!recordsSchemaViolation(other).isEmpty());
    }

    void whatALaterVersionSaysIsUnknown()
    {
        useSamples();
        {
            OwnConnection connection(mStore);
            for (const char *const statement : {"UPDATE job SET standard = 99", "UPDATE point SET side = 9, fibre = 9",
                     "UPDATE inspection SET standard = 99, decision = 99", "UPDATE zone SET zone = 9 WHERE zone = 1",
                     "UPDATE rule SET zone = 9 WHERE zone = 1", "UPDATE rule SET kind = 9, operator = 9",
                     "UPDATE defect SET zone = 9 WHERE zone = 1", "UPDATE defect SET kind = 9",
                     "PRAGMA user_version = 99"})
                QCOMPARE(connection.run(QString::fromLatin1(statement)), QStringList());
        }

        const Outcome json = run(QStringLiteral("export --json"));
        const Outcome csv = run(QStringLiteral("export --csv"));
        const Outcome list = run(QStringLiteral("list"));
        const Outcome jobs = run(QStringLiteral("list --jobs"));
        const Outcome shown = run(QStringLiteral("show 2"));

        const QJsonObject document = QJsonDocument::fromJson(json.bytes).object();
        QCOMPARE(recordsSchemaViolation(document), QString());
        const QJsonObject job = document.value(QStringLiteral("jobs")).toArray().at(0).toObject();
        const QJsonObject one = document.value(QStringLiteral("inspections")).toArray().at(1).toObject();
        const QString unknown = QStringLiteral("unknown");
        for (const char *const name : {"standard", "standardName"}) {
            QCOMPARE(job.value(QLatin1String(name)).toString(), unknown);
            QCOMPARE(one.value(QLatin1String(name)).toString(), unknown);
        }
        QCOMPARE(one.value(QStringLiteral("decision")).toString(), unknown);
        const QJsonObject zone = one.value(QStringLiteral("zones")).toArray().at(1).toObject();
        QCOMPARE(zone.value(QStringLiteral("zone")).toString(), unknown);
        const QJsonObject rule = zone.value(QStringLiteral("rules")).toArray().at(0).toObject();
        QCOMPARE(rule.value(QStringLiteral("type")).toString(), unknown);
        QCOMPARE(rule.value(QStringLiteral("operator")).toString(), unknown);
        const QStringList lines = linesOf(csv.output);
        QCOMPARE(fieldsOf(lines[2]).value(fieldsOf(lines[0]).indexOf(QStringLiteral("Standard"))), unknown);
        for (const Outcome *const outcome : {&json, &csv, &list, &jobs, &shown}) {
            QCOMPARE(outcome->exitCode, int(NotAnswered));
            QVERIFY2(!outcome->output.contains(QLatin1String("Manual")), outcome->bytes);
            QVERIFY2(outcome->output.contains(unknown), outcome->bytes);
        }
    }

    void jsonTellsWhatWasFound()
    {
        const Face &face = Face::of(QStringLiteral("scratched"));
        {
            RecordStore store;
            QVERIFY(store.open(mStore).canWrite());
            QVERIFY(face.addTo(store).ok());
        }

        const QJsonObject document =
            QJsonDocument::fromJson(run(QStringLiteral("export --json")).output.toUtf8()).object();
        const QJsonObject one = document.value(QStringLiteral("inspections")).toArray().at(0).toObject();

        QCOMPARE(one.value(QStringLiteral("verdict")).toString(), QStringLiteral("failed"));
        QCOMPARE(one.value(QStringLiteral("origin")).toObject().value(QStringLiteral("seed")).toString(),
            QStringLiteral("18364758544493064720")); // all digits of it
        QCOMPARE(one.value(QStringLiteral("picture")).toObject().value(QStringLiteral("sha256")).toString(),
            QString::fromLatin1(PictureStore::hashOf(face.picture)));
        int defects = 0;
        const QJsonArray zones = one.value(QStringLiteral("zones")).toArray();
        for (const QJsonValue &zone : zones) {
            const QJsonArray listed = zone.toObject().value(QStringLiteral("defects")).toArray();
            for (const QJsonValue &value : listed) {
                const GradedDefect &made = face.inspection.defects()[defects++];
                const QJsonObject defect = value.toObject();
                QCOMPARE(defect.value(QStringLiteral("size")).toDouble(), made.sizeMicrons);
                QCOMPARE(defect.value(QStringLiteral("x")).toDouble(), made.centerMicrons.x());
                QCOMPARE(defect.value(QStringLiteral("y")).toDouble(), made.centerMicrons.y());
                QCOMPARE(defect.value(QStringLiteral("causesFailure")).toBool(), made.causesFailure);
            }
        }
        QCOMPARE(defects, face.inspection.defects().size());
        QVERIFY(defects > 0);
    }

    void csvTellsOfADamagedPicture()
    {
        paint("A1", goodFace());
        QCOMPARE(import(QStringLiteral("--job P")).exitCode, int(Done));
        const QByteArray hash = PictureStore::hashOf(contentOf(mFaces + QStringLiteral("/A1.png")));
        QVERIFY(QFile(PictureStore(mStore + QStringLiteral("/pictures")).path(hash)).resize(100));

        const Outcome csv = run(QStringLiteral("export --csv"));
        const Outcome json = run(QStringLiteral("export --json"));

        const QStringList lines = linesOf(csv.output);
        QCOMPARE(csv.exitCode, int(NotAnswered));
        QCOMPARE(fieldsOf(lines.value(1)).value(fieldsOf(lines.value(0)).indexOf(QStringLiteral("Doubt"))),
            QStringLiteral("the picture is damaged"));
        QCOMPARE(json.exitCode, int(NotAnswered));
        const QJsonObject document = QJsonDocument::fromJson(json.bytes).object();
        QCOMPARE(recordsSchemaViolation(document), QString());
        const QJsonObject one = document.value(QStringLiteral("inspections")).toArray().at(0).toObject();
        QCOMPARE(one.value(QStringLiteral("doubt")).toString(), QStringLiteral("the picture is damaged"));
        QCOMPARE(one.value(QStringLiteral("picture")).toObject().value(QStringLiteral("state")).toString(),
            QStringLiteral("damaged"));
        QCOMPARE(one.value(QStringLiteral("annotatedPicture")).toObject().value(QStringLiteral("state")).toString(),
            QStringLiteral("whole"));
    }

    void csvIsWhatASpreadsheetOpens_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("hasMark");
        QTest::newRow("export --csv") << QChar(QLatin1Char(',')) << "1.075" << true;
        QTest::newRow("export --csv --separator ;") << QChar(QLatin1Char(';')) << "1.075" << true;
        QTest::newRow("export --csv --separator tab --no-bom") << QChar(QLatin1Char('\t')) << "1.075" << false;
        QTest::newRow("export --csv --separator ; --decimal-comma") << QChar(QLatin1Char(';')) << "1,075" << true;
        QTest::newRow("export --csv --decimal-comma") << QChar(QLatin1Char(',')) << "1,075" << true; // in quotes
    }
    void csvIsWhatASpreadsheetOpens()
    {
        QFETCH(const QChar, separator);
        QFETCH(const QString, number);
        QFETCH(const bool, hasMark);
        {
            RecordStore store;
            QVERIFY(store.open(mStore).canWrite());
            Job job;
            job.name = QStringLiteral("=HYPERLINK(1)");
            job.customer = QStringLiteral("@Müller; \t, Söhne");
            job.site = QStringLiteral("-1+1");
            job.operatorName = QStringLiteral("+49 30 1");
            const Id id = store.addJob(job).value.id;
            const Id point = store.addPoints(id, {QStringLiteral("-1"), QStringLiteral("-1"), {}, {}}).value[0].id;
            QVERIFY(Face::of(QStringLiteral("pitted")).addTo(store, point).ok());
        }

        const Outcome outcome = run(QString::fromLatin1(QTest::currentDataTag()));

        QCOMPARE(outcome.exitCode, int(Done));
        QCOMPARE(outcome.bytes.startsWith("\xEF\xBB\xBF"), hasMark);
        const QStringList lines = linesOf(outcome.output); // without the mark
        QCOMPARE(lines.size(), 2);
        const QStringList names = fieldsOf(lines[0], separator);
        const QStringList values = fieldsOf(lines[1], separator);
        QCOMPARE(values.size(), names.size());
        const auto field = [&](const char *name) { return values.value(names.indexOf(QString::fromUtf8(name))); };
        QCOMPARE(field("Inspection"), QStringLiteral("1"));
        QCOMPARE(field("Job"), QStringLiteral("'=HYPERLINK(1)"));
        QCOMPARE(field("Customer"), QStringLiteral("'@Müller; \t, Söhne"));
        QCOMPARE(field("Site"), QStringLiteral("'-1+1"));
        QCOMPARE(field("Operator"), QStringLiteral("'+49 30 1"));
        QCOMPARE(field("Point"), QStringLiteral("-1")); // a number
        QCOMPARE(field("Verdict"), QStringLiteral("failed"));
        QCOMPARE(field("Scale (µm per pixel)"), number);
        QVERIFY(field("Core largest defect (µm)").toDouble() > 0 || number.contains(QLatin1Char(',')));
    }

    void aFieldIsOneAlsoToAnotherSeparator()
    {
        {
            RecordStore store;
            QVERIFY(store.open(mStore).canWrite());
            Job job;
            job.name = QStringLiteral("a,=cmd");
            job.customer = QStringLiteral("b;=cmd");
            const Id id = store.addJob(job).value.id;
            const Id point = store.addPoints(id, {QStringLiteral("1"), QStringLiteral("1"), {}, {}}).value[0].id;
            QVERIFY(Face::of(QStringLiteral("clean")).addTo(store, point).ok());
        }

        for (const char *const separator : {",", ";", "tab"}) {
            const Outcome outcome = run(QStringLiteral("export --csv --separator ") + QLatin1String(separator));
            QVERIFY2(outcome.output.contains(QLatin1String("\"a,=cmd\"")), separator);
            QVERIFY2(outcome.output.contains(QLatin1String("\"b;=cmd\"")), separator);
        }
    }

    void aFieldDoesNotReachTheTerminal_data()
    {
        QTest::addColumn<QByteArray>("separator");
        QTest::newRow("export --csv") << QByteArray(",");
        QTest::newRow("export --csv --separator tab") << QByteArray("\t");
    }
    void aFieldDoesNotReachTheTerminal()
    {
        QFETCH(const QByteArray, separator);
        {
            RecordStore store;
            QVERIFY(store.open(mStore).canWrite());
            Job job;
            job.name = QStringLiteral("\u001b[31mred\u009b");
            const Id id = store.addJob(job).value.id;
            const Id point = store.addPoints(id, {QStringLiteral("1"), QStringLiteral("1"), {}, {}}).value[0].id;
            QVERIFY(Face::of(QStringLiteral("clean")).addTo(store, point).ok());
        }
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0);
        const QString arguments = QString::fromLatin1(QTest::currentDataTag());
        const int ownEnd = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC); // or nothing is left of it

        const Outcome shown = run(arguments, QString::fromLocal8Bit(ptsname(terminal)));
        QByteArray text(65536, '\0');
        text.truncate(
            static_cast<int>(qMax<ssize_t>(0, read(terminal, text.data(), static_cast<size_t>(text.size())))));
        close(ownEnd);
        close(terminal);
        const Outcome piped = run(arguments);

        QCOMPARE(shown.exitCode, int(Done));
        QVERIFY2(text.contains(separator + "\\x1b[31mred\\xc2\\x9b" + separator), text);
        QVERIFY(!text.contains('\x1b') && !text.contains("\xc2\x9b"));
        QVERIFY(piped.bytes.contains("\x1b[31mred\xc2\x9b")); // a program gets what was stored
    }

    void withoutAVerdictNothingWasCounted()
    {
        useTwoJobs();

        const QStringList lines = linesOf(run(QStringLiteral("export --csv --verdict none")).output);

        QCOMPARE(lines.size(), 2);
        const QStringList names = fieldsOf(lines[0]);
        const QStringList values = fieldsOf(lines[1]);
        for (const char *const name : {"Core defects", "Cladding defects that fail", "Core largest defect (\u00B5m)"})
            QCOMPARE(values.value(names.indexOf(QString::fromUtf8(name))), QString());
    }

    void anExportGoesOnBehindARecordThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<int>("whole");
        for (const char *const format : {"--json", "--csv"}) {
            QTest::addRow("%s first", format) << QStringLiteral("1") << 1;
            QTest::addRow("%s last", format) << QStringLiteral("2") << 1;
            QTest::addRow("%s all", format) << QStringLiteral("1, 2") << 0;
        }
    }
    void anExportGoesOnBehindARecordThatCannotBeRead()
    {
        QFETCH(const QString, damaged);
        QFETCH(const int, whole);
        useSamples();
        {
            OwnConnection connection(mStore);
            connection.run(QStringLiteral("INSERT INTO defect SELECT id, 1000, 0, 0, 1.0, 0.0, 0.0, 0, x'00' "
                                          "FROM inspection WHERE id IN (%1)")
                               .arg(damaged));
        }
        const QString format = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0);
        const QString path = mDir->filePath(QStringLiteral("all"));

        const Outcome outcome = run({QStringLiteral("export"), format});
        const Outcome filed = run({QStringLiteral("export"), format, QStringLiteral("-o"), path});

        QCOMPARE(outcome.exitCode, int(NotAnswered));
        QCOMPARE(outcome.errors.size(), 2 - whole);
        const QString id = damaged.section(QLatin1Char(','), -1).trimmed();
        QCOMPARE(outcome.errors.constLast(),
            QStringLiteral("vantor-records: inspection %1: the shape of a defect is damaged; it is left out").arg(id));
        QCOMPARE(filed.exitCode, int(NotAnswered));
        if (format == QLatin1String("--csv")) {
            QCOMPARE(linesOf(outcome.output).size(), 1 + whole);
            QCOMPARE(contentOf(path), outcome.bytes);
            return;
        }
        for (const QByteArray &bytes : {outcome.bytes, contentOf(path)}) {
            const QJsonObject document = QJsonDocument::fromJson(bytes).object();
            QCOMPARE(recordsSchemaViolation(document), QString());
            QCOMPARE(document.value(QStringLiteral("inspections")).toArray().size(), whole);
            QCOMPARE(document.value(QStringLiteral("unreadable")).toArray().size(), 2 - whole);
        }
    }

    void aFileIsWrittenWholeOrNotAtAll()
    {
        constexpr int size = 1024; // kibibytes
        useTwoJobs();
        const QString folder = mDir->filePath(QStringLiteral("small"));
        const QString path = folder + QStringLiteral("/records.json");
        QVERIFY(QDir().mkpath(folder));
        Outcome full;
        QByteArray left;
        QStringList files;
        const bool hasRun = Faults::withSmallDisk(folder, size, [&] {
            write(path, "former");
            const DiskFilling filling(folder, 4);
            full = run({QStringLiteral("export"), QStringLiteral("--json"), QStringLiteral("-o"), path});
            left = contentOf(path);
            files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        });
        QVERIFY(hasRun);

        QCOMPARE(full.exitCode, int(NotWritten));
        QCOMPARE(full.errors,
            QStringList({QStringLiteral("vantor-records: cannot write %1: No space left on device").arg(path)}));
        QCOMPARE(left, QByteArray("former"));
        QCOMPARE(files, QStringList({QStringLiteral("filling"), QStringLiteral("records.json")}));
        const QString whole = mDir->filePath(QStringLiteral("whole.csv"));
        QCOMPARE(
            run({QStringLiteral("export"), QStringLiteral("--csv"), QStringLiteral("-o"), whole}).output, QString());
        QCOMPARE(contentOf(whole), run(QStringLiteral("export --csv")).bytes);
    }

    void onlyAFileIsReplaced_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("device") << QStringLiteral("/dev/null");
        QTest::newRow("folder") << QStringLiteral("/tmp");
        QTest::newRow("missing folder") << QStringLiteral("/nowhere/records.csv");
    }
    void onlyAFileIsReplaced()
    {
        QFETCH(const QString, path);
        useTwoJobs();

        const Outcome outcome = run(QStringLiteral("export --csv --output ") + path);

        QCOMPARE(outcome.exitCode, int(NotWritten));
        QCOMPARE(outcome.errors.size(), 1);
        QVERIFY(outcome.errors[0].startsWith(QStringLiteral("vantor-records: cannot write %1: ").arg(path)));
        QVERIFY(!QFileInfo(QStringLiteral("/dev/null")).isFile());
    }

    void noExportGoesIntoTheStore_data()
    {
        QTest::addColumn<QString>("path"); // in the folder of the test
        QTest::newRow("database") << QStringLiteral("store/records.sqlite");
        QTest::newRow("new file") << QStringLiteral("store/new.csv");
        QTest::newRow("folder in it") << QStringLiteral("store/pictures/new.csv");
        QTest::newRow("by another way") << QStringLiteral("faces/../store/new.csv");
        QTest::newRow("link to the database") << QStringLiteral("faces/link");
        QTest::newRow("linked folder") << QStringLiteral("faces/folder/new.csv");
    }
    void noExportGoesIntoTheStore()
    {
        QFETCH(const QString, path);
        useSamples();
        QVERIFY(QFile::link(mStore + QStringLiteral("/records.sqlite"), mFaces + QStringLiteral("/link")));
        QVERIFY(QFile::link(mStore, mFaces + QStringLiteral("/folder")));

        const Outcome outcome =
            run({QStringLiteral("export"), QStringLiteral("--csv"), QStringLiteral("-o"), mDir->filePath(path)});

        QCOMPARE(outcome.exitCode, int(NotWritten));
        QVERIFY2(outcome.errors.value(0).endsWith(QLatin1String(": it lies in the store")),
            qPrintable(outcome.errors.value(0)));
        QVERIFY(!QFile::exists(mStore + QStringLiteral("/new.csv")));
        QCOMPARE(run(QStringLiteral("verify")).exitCode, int(Done));
    }

    void whatIsClosedToWritingIsNotReplaced_data()
    {
        QTest::addColumn<QString>("options"); // the file follows
        QTest::newRow("table") << QStringLiteral("--csv -o");
        QTest::newRow("records") << QStringLiteral("--json -o");
        QTest::newRow("report") << QStringLiteral("--job-id 1 --pdf");
    }
    void whatIsClosedToWritingIsNotReplaced()
    {
        QFETCH(const QString, options);
        useTwoJobs();
        const QString path = mDir->filePath(QStringLiteral("archived"));
        write(path, "former");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));

        const Outcome outcome =
            runAsOrdinaryUser(QStringList{QStringLiteral("export")} + split(options) + QStringList{path});

        QCOMPARE(outcome.exitCode, int(NotWritten));
        QCOMPARE(outcome.errors,
            QStringList{QStringLiteral("vantor-records: cannot write %1: Permission denied").arg(path)});
        QCOMPARE(contentOf(path), QByteArray("former"));
    }

    /// The folder cannot be opened to have it written to the disk.
    void anExportThatAPowerFailureMayTakeIsTold()
    {
        useTwoJobs();
        const QString folder = mDir->filePath(QStringLiteral("exports"));
        const QString path = folder + QStringLiteral("/all.csv");
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::WriteOwner | QFile::ExeOwner));

        const Outcome outcome =
            runAsOrdinaryUser({QStringLiteral("export"), QStringLiteral("--csv"), QStringLiteral("-o"), path});

        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(outcome.exitCode, int(NotWritten));
        QCOMPARE(outcome.errors,
            QStringList{
                QStringLiteral("vantor-records: cannot write %1: it is there, but the disk does not confirm it: "
                               "Permission denied")
                    .arg(path)});
        QVERIFY(QFile::exists(path));
    }

    void aFileThatIsReplacedStaysClosedToOthers()
    {
        useTwoJobs();
        const QString path = mDir->filePath(QStringLiteral("secret.csv"));
        write(path, "former");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));

        QCOMPARE(
            run({QStringLiteral("export"), QStringLiteral("--csv"), QStringLiteral("-o"), path}).exitCode, int(Done));

        QVERIFY(contentOf(path) != "former");
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    void aLinkToNothingIsRefusedAtOnce()
    {
        const QString path = mDir->filePath(QStringLiteral("link"));
        useTwoJobs();
        QVERIFY(QFile::link(mDir->filePath(QStringLiteral("nothing")), path));

        const Outcome outcome = run({QStringLiteral("export"), QStringLiteral("--csv"), QStringLiteral("-o"), path});

        QCOMPARE(outcome.exitCode, int(NotWritten));
        QCOMPARE(outcome.errors,
            QStringList({QStringLiteral("vantor-records: cannot write %1: it is a link to nothing").arg(path)}));
    }

    void aLinkOfAnotherUserInAnOpenFolderIsRefused()
    {
        const QString target = mDir->filePath(QStringLiteral("precious"));
        const QString path = mDir->filePath(QStringLiteral("open/report.csv"));
        useTwoJobs();
        write(target, "precious");
        QVERIFY(QDir(mDir->path()).mkdir(QStringLiteral("open")));
        QCOMPARE(chmod(QFile::encodeName(QFileInfo(path).path()).constData(), 01777), 0);
        QVERIFY(QFile::link(target, path));
        if (lchown(QFile::encodeName(path).constData(), 12345, 12345) != 0)
            QSKIP("only root gives files away");

        const Outcome outcome = run({QStringLiteral("export"), QStringLiteral("--csv"), QStringLiteral("-o"), path});

        QCOMPARE(outcome.exitCode, int(NotWritten));
        QCOMPARE(outcome.errors,
            QStringList(
                {QStringLiteral("vantor-records: cannot write %1: another user has put a link there").arg(path)}));
        QCOMPARE(contentOf(target), QByteArray("precious"));
    }

    void nothingIsWrittenBehindAFolderLinkOfAnotherUser_data()
    {
        QTest::addColumn<QStringList>("arguments"); // the last one is below the link
        QTest::newRow("csv") << QStringList{
            QStringLiteral("export"), QStringLiteral("--csv"), QStringLiteral("-o"), QStringLiteral("report.csv")};
        QTest::newRow("backup") << QStringList{QStringLiteral("backup"), QStringLiteral("copy")};
        QTest::newRow("backup into the folder itself") << QStringList{QStringLiteral("backup"), QString()};
    }
    void nothingIsWrittenBehindAFolderLinkOfAnotherUser()
    {
        QFETCH(QStringList, arguments);
        const QString target = mDir->filePath(QStringLiteral("closed"));
        const QString link = mDir->filePath(QStringLiteral("open/link"));
        useTwoJobs();
        QVERIFY(QDir(mDir->path()).mkdir(QStringLiteral("open")) && QDir(mDir->path()).mkdir(QStringLiteral("closed")));
        QCOMPARE(chmod(QFile::encodeName(QFileInfo(link).path()).constData(), 01777), 0);
        QVERIFY(QFile::link(target, link));
        if (lchown(QFile::encodeName(link).constData(), 12345, 12345) != 0)
            QSKIP("only root gives files away");
        arguments.last().prepend(link + QLatin1Char('/'));

        const Outcome outcome = run(arguments);

        QVERIFY(outcome.exitCode != 0);
        QVERIFY2(outcome.errors.join(QLatin1Char(' ')).contains(QLatin1String("another user has put a link there")),
            qPrintable(outcome.errors.join(QLatin1Char('\n'))));
        QVERIFY(QDir(target).isEmpty());
    }

    void aStdoutThatIsFullIsTold_data()
    {
        QTest::addColumn<int>("exitCode");
        for (const char *const arguments : {"list", "list --jobs", "show 1", "export --csv", "export --json"})
            QTest::newRow(arguments) << int(NotWritten);
    }
    void aStdoutThatIsFullIsTold()
    {
        useTwoJobs();

        const Outcome outcome = run(QString::fromLatin1(QTest::currentDataTag()), QStringLiteral("/dev/full"));

        QTEST(outcome.exitCode, "exitCode");
        QCOMPARE(outcome.errors,
            QStringList({QStringLiteral("vantor-records: cannot write to stdout: No space left on device")}));
    }

    void anExportThatNobodyReadsCanBeStopped()
    {
        useTwoJobs();
        const QString path = mDir->filePath(QStringLiteral("pipe"));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const int pipe = open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        while (::write(pipe, "x", 1) == 1) {} // until it takes no more
        ChildProcess program;
        program.setStandardOutputFile(path);
        program.start(QStringLiteral(VANTOR_RECORDS_PROGRAM),
            {QStringLiteral("export"), QStringLiteral("--csv"), QStringLiteral("--store"), mStore});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(blocksInterrupt(program.processId()), patience);

        QVERIFY(OneProcess::sendSignal(program.processId(), SIGINT));

        QVERIFY(program.waitForFinished(patience));
        close(pipe);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 128 + SIGINT);
    }

    // --- Upkeep ------------------------------------------------------------------------------------------------------

    void aStoreIsVerified()
    {
        useSamples();

        const Outcome good = run(QStringLiteral("verify"));
        QCOMPARE(good.exitCode, int(Done));
        QCOMPARE(good.output, QStringLiteral("Checked the database and 4 pictures: all well\n"));

        const PictureStore pictures(mStore + QStringLiteral("/pictures"));
        const QByteArray first = PictureStore::hashOf(Face::of(QStringLiteral("clean")).picture);
        const QByteArray second = PictureStore::hashOf(Face::of(QStringLiteral("pitted")).picture);
        QVERIFY(pictures.remove(first));
        write(pictures.path(second), "damaged");
        const Outcome bad = run(QStringLiteral("verify"));
        QCOMPARE(bad.exitCode, int(NotPassed));
        QCOMPARE(linesOf(bad.output),
            QStringList({QStringLiteral("inspection 1: %1 is missing").arg(pictures.path(first)),
                QStringLiteral("inspection 2: %1 is damaged").arg(pictures.path(second)),
                QStringLiteral("Checked the database and 4 pictures: 2 faults")}));
        const Outcome again = run(QStringLiteral("verify --again"));
        QVERIFY(again.output.contains(QLatin1String("Inspected 0 pictures again: ")));
        QVERIFY(again.output.endsWith(
            QLatin1String("0 of another version, 2 without a seed or a whole picture, 0 that cannot be read\n")));
    }

    void aDamagedDatabaseIsTold()
    {
        useTwoJobs();
        OwnConnection(mStore).run(QStringLiteral("UPDATE point SET job = 99 WHERE id = 1"));

        const Outcome outcome = run(QStringLiteral("verify"));

        QCOMPARE(outcome.exitCode, int(NotPassed));
        QVERIFY2(outcome.output.startsWith(QLatin1String("database: A row of point belongs to nothing\n")),
            qPrintable(outcome.output));
    }

    void verdictsAreComparedWithThoseOfThePicturesAgain()
    {
        useSamples();
        const Outcome same = run(QStringLiteral("verify --again"));
        QCOMPARE(same.exitCode, int(Done));
        QCOMPARE(linesOf(same.output).value(1),
            QStringLiteral("Inspected 2 pictures again: 2 with the same verdict, 0 with another; not inspected again: "
                           "0 of another version, 0 without a seed or a whole picture, 0 that cannot be read"));

        for (const char *const lie : {"UPDATE inspection SET verdict = 2 WHERE id = 1",
                 "INSERT INTO defect SELECT 1, 1000, 1, 0, 30, x, y, 1, shape FROM defect WHERE inspection = 2 LIMIT 1",
                 "UPDATE rule SET found = 1, violated = 1 WHERE inspection = 1 AND zone = 1 AND allowed = 0",
                 "UPDATE zone SET violations = 1 WHERE inspection = 1 AND zone = 1",
                 "UPDATE inspection SET contours = 1000, raw_defects = 1000, merged_defects = 1000 WHERE id = 1"})
            OwnConnection(mStore).run(QString::fromLatin1(lie));
        const Outcome other = run(QStringLiteral("verify --again"));
        QCOMPARE(other.exitCode, int(NotPassed));
        QCOMPARE(
            linesOf(other.output).value(1), QStringLiteral("inspection 1: the verdict was failed, and is passed now"));

        OwnConnection(mStore).run(QStringLiteral("UPDATE inspection SET software = 'VantorBase 0.0.1' WHERE id = 1"));
        OwnConnection(mStore).run(QStringLiteral("UPDATE inspection SET seed = NULL WHERE id = 2"));
        const Outcome none = run(QStringLiteral("verify --again"));
        QCOMPARE(none.exitCode, int(NotAnswered));
        QCOMPARE(none.errors,
            QStringList({QStringLiteral("vantor-records: 1 inspection of another version was not made again"),
                QStringLiteral("vantor-records: 1 inspection without a seed or a whole picture was not made again")}));
        QCOMPARE(linesOf(none.output).value(1),
            QStringLiteral("Inspected 0 pictures again: 0 with the same verdict, 0 with another; not inspected again: "
                           "1 of another version, 1 without a seed or a whole picture, 0 that cannot be read"));
    }

    void aRecordThatCannotBeReadIsToldAndTheOthersCompared()
    {
        useSamples();
        OwnConnection(mStore).run(QStringLiteral("INSERT INTO defect VALUES (1, 1000, 0, 0, 1, 0, 0, 0, x'00')"));

        const Outcome outcome = run(QStringLiteral("verify --again"));

        QCOMPARE(outcome.exitCode, int(NotPassed));
        QVERIFY2(outcome.output.contains(QLatin1String("Inspected 1 picture again: 1 with the same verdict, ")),
            qPrintable(outcome.output));
        QVERIFY2(outcome.output.endsWith(QLatin1String(", 1 that cannot be read\n")), qPrintable(outcome.output));
    }

    void aBackupIsAStore()
    {
        useSamples();
        const QString copy = mDir->filePath(QStringLiteral("copy"));

        const Outcome first = run({QStringLiteral("backup"), copy});
        const Outcome second = run({QStringLiteral("backup"), copy});

        QCOMPARE(first.exitCode, int(Done));
        QCOMPARE(first.output, QStringLiteral("Wrote a copy with 4 pictures into %1\n").arg(copy));
        QCOMPARE(second.exitCode, int(NotWritten));
        QCOMPARE(
            second.errors, QStringList({QStringLiteral("vantor-records: there is a store in %1 already").arg(copy)}));
        const QByteArray original = run(QStringLiteral("show 2")).bytes;
        mStore = copy;
        QCOMPARE(run(QStringLiteral("verify --again")).exitCode, int(Done));
        QCOMPARE(linesOf(QString::fromUtf8(original)).size(), linesOf(run(QStringLiteral("show 2")).output).size());
    }

    /// The folder cannot be opened to have it written to the disk.
    void aBackupThatAPowerFailureMayTakeIsTold()
    {
        useSamples();
        const QString copy = mDir->filePath(QStringLiteral("copy"));
        QVERIFY(QDir().mkpath(copy + QStringLiteral("/pictures")));
        QVERIFY(QFile::setPermissions(copy, QFile::WriteOwner | QFile::ExeOwner));

        const Outcome outcome = runAsOrdinaryUser({QStringLiteral("backup"), copy});

        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(outcome.exitCode, int(NotWritten));
        QCOMPARE(outcome.errors,
            QStringList{QStringLiteral("vantor-records: %1/records.sqlite is there, but the disk does not confirm it")
                            .arg(copy)});
        mStore = copy;
        QCOMPARE(run(QStringLiteral("verify")).exitCode, int(Done));
    }

    void aBackupDoesNotGoAmongThePictures()
    {
        useSamples();
        for (const char *const folder : {"/pictures", "/pictures/copy/of", "/../store/pictures/copy"}) {
            const Outcome outcome = run({QStringLiteral("backup"), mStore + QLatin1String(folder)});

            QCOMPARE(outcome.exitCode, int(NotWritten));
            QVERIFY2(outcome.errors.value(0).endsWith(QLatin1String("lies among the pictures of the store")),
                qPrintable(outcome.errors.value(0)));
        }
        QVERIFY(!QFile::exists(mStore + QStringLiteral("/pictures/copy")));
        QCOMPARE(run(QStringLiteral("verify")).exitCode, int(Done));
    }

    void aBackupIsNoPlaceForTheJournalOfAnother()
    {
        useSamples();
        const QString copy = mDir->filePath(QStringLiteral("copy"));
        QVERIFY(QDir().mkpath(copy));
        write(copy + QStringLiteral("/records.sqlite-wal"), "left");

        QCOMPARE(run({QStringLiteral("backup"), copy}).exitCode, int(NotWritten));
    }

    void aBackupWithoutAPictureIsTold()
    {
        useSamples();
        const QByteArray hash = PictureStore::hashOf(Face::of(QStringLiteral("clean")).picture);
        QVERIFY(PictureStore(mStore + QStringLiteral("/pictures")).remove(hash));

        const Outcome outcome = run({QStringLiteral("backup"), mDir->filePath(QStringLiteral("copy"))});

        QCOMPARE(outcome.exitCode, int(NotAnswered));
        QCOMPARE(outcome.errors,
            QStringList(
                {QStringLiteral("vantor-records: 1 picture is missing or damaged in the store that was read")}));
    }

    void theRecordsOfAnotherUnitAreMerged()
    {
        useSamples();
        const QString other = mStore;
        mStore = mDir->filePath(QStringLiteral("own"));

        const Outcome first = run({QStringLiteral("merge"), other});
        const Outcome second = run({QStringLiteral("merge"), other});

        QCOMPARE(first.exitCode, int(Done));
        QCOMPARE(first.output,
            QStringLiteral("New: 1 job, 2 points, 2 inspections, 4 pictures. 0 inspections known already, 0 decisions "
                           "taken over.\n"));
        QCOMPARE(second.exitCode, int(Done));
        QCOMPARE(second.output,
            QStringLiteral("New: 0 jobs, 0 points, 0 inspections, 0 pictures. 2 inspections known already, 0 decisions "
                           "taken over.\n"));
        QCOMPARE(run(QStringLiteral("verify --again")).exitCode, int(Done));
    }

    void aDecisionThatIsTakenOverIsToldByItsInspection()
    {
        useSamples();
        const QString other = mStore;
        mStore = mDir->filePath(QStringLiteral("own"));
        QCOMPARE(run({QStringLiteral("merge"), other}).exitCode, int(Done));
        OwnConnection(other).run(
            QStringLiteral("UPDATE inspection SET decision = 1, note = 'a' || char(27) || char(10) || 'b'"));

        const Outcome outcome = run({QStringLiteral("merge"), other});

        QCOMPARE(outcome.exitCode, int(Done));
        QCOMPARE(linesOf(outcome.output),
            QStringList({QStringLiteral("inspection 1: taken over: accepted, a\\x1b b"),
                QStringLiteral("inspection 2: taken over: accepted, a\\x1b b"),
                QStringLiteral("New: 0 jobs, 0 points, 0 inspections, 0 pictures. 2 inspections known already, 2 "
                               "decisions taken over.")}));
    }

    void whatIsWrongThereIsNoWrongUsage()
    {
        useSamples();
        const QString other = mStore;
        mStore = mDir->filePath(QStringLiteral("own"));
        OwnConnection(other).run(QStringLiteral("CREATE TABLE other AS SELECT * FROM defect"));
        OwnConnection(other).run(QStringLiteral("DROP TABLE defect"));
        OwnConnection(other).run(QStringLiteral("ALTER TABLE other RENAME TO defect"));
        OwnConnection(other).run(QStringLiteral("UPDATE defect SET position = 1"));

        const Outcome outcome = run({QStringLiteral("merge"), other});

        QCOMPARE(outcome.exitCode, int(Unavailable));
        QCOMPARE(outcome.errors,
            QStringList({QStringLiteral("vantor-records: a table of the store is not as it was made")}));
    }

    void aRecordThatCannotBeReadBackIsTold()
    {
        useSamples();
        OwnConnection(mStore).run(QStringLiteral("UPDATE defect SET shape = x'00' WHERE inspection = 2"));

        const Outcome outcome = run(QStringLiteral("verify"));

        QCOMPARE(outcome.exitCode, int(NotPassed));
        QCOMPARE(linesOf(outcome.output),
            QStringList({QStringLiteral("database: Inspection 2: the shape of a defect is damaged"),
                QStringLiteral("Checked the database and 4 pictures: 1 fault")}));
    }

    void aRowThatNothingWritesIsTold()
    {
        useSamples();
        OwnConnection(mStore).run(QStringLiteral("UPDATE inspection SET decision = 77 WHERE id = 2"));

        const Outcome outcome = run(QStringLiteral("verify"));

        QCOMPARE(outcome.exitCode, int(NotPassed));
        QVERIFY2(
            outcome.output.startsWith(QLatin1String("database: Inspection 2 has a value that nothing here writes\n")),
            qPrintable(outcome.output));
    }

    void eachRecordThatContradictsItselfIsToldWithItsReason()
    {
        useSamples();
        OwnConnection(mStore).run(QStringLiteral("UPDATE inspection SET verdict = 3 - verdict"));

        const Outcome outcome = run(QStringLiteral("verify"));

        QCOMPARE(outcome.exitCode, int(NotPassed));
        const QString text =
            QStringLiteral("database: Inspection %1 contradicts itself: the verdict is not that of its rules");
        QCOMPARE(linesOf(outcome.output).mid(0, 2), QStringList({text.arg(1), text.arg(2)}));
    }

    void idsThatAreNoneAreTold_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'inspection'")
            << QStringLiteral("The last id of inspection was 9223372036854775807, beyond what is kept");
        QTest::newRow("UPDATE sqlite_sequence SET seq = 1 WHERE name = 'point'")
            << QStringLiteral("An id of point would be given twice");
        QTest::newRow("DELETE FROM sqlite_sequence WHERE name = 'job'")
            << QStringLiteral("An id of job would be given twice");
        QTest::newRow("UPDATE sqlite_sequence SET seq = 'x' WHERE name = 'job'")
            << QStringLiteral("The last id of job was x, beyond what is kept");
        QTest::newRow("UPDATE inspection SET id = -7 WHERE id = 2")
            << QStringLiteral("Inspection -7 has a value that nothing here writes");
        QTest::newRow("UPDATE inspection SET id = 9223372036854775807 WHERE id = 2")
            << QStringLiteral("Inspection 9223372036854775807 has a value that nothing here writes");
        QTest::newRow("UPDATE point SET id = 0 WHERE id = 2")
            << QStringLiteral("Point 0 has a value that nothing here writes");
        QTest::newRow("UPDATE job SET id = 0") << QStringLiteral("Job 0 has a value that nothing here writes");
        QTest::newRow("DELETE FROM inspection WHERE id = 2")
            << QStringLiteral("Of 2 rows that inspection had, 1 is not there");
        QTest::newRow("DELETE FROM inspection WHERE id = 1")
            << QStringLiteral("Of 2 rows that inspection had, 1 is not there");
        QTest::newRow("DELETE FROM point WHERE id = 2") << QStringLiteral("Of 2 rows that point had, 1 is not there");
    }
    void idsThatAreNoneAreTold()
    {
        QFETCH(const QString, fault);
        useSamples();
        const QString other = mStore;
        OwnConnection(other).run(QString::fromLatin1(QTest::currentDataTag()));

        const Outcome outcome = run(QStringLiteral("verify"));
        mStore = mDir->filePath(QStringLiteral("own"));
        const Outcome merged = run({QStringLiteral("merge"), other});

        QCOMPARE(outcome.exitCode, int(NotPassed));
        QVERIFY2(outcome.output.contains(QStringLiteral("database: %1\n").arg(fault)), outcome.bytes);
        QCOMPARE(merged.exitCode, int(Unavailable));
    }

    void whatAMergeLeavesIsTold()
    {
        useSamples();
        const QString other = mStore;
        mStore = mDir->filePath(QStringLiteral("own"));
        QCOMPARE(run({QStringLiteral("merge"), other}).exitCode, int(Done));
        OwnConnection(mStore).run(QStringLiteral("UPDATE inspection SET note = 'here'"));
        OwnConnection(other).run(QStringLiteral("UPDATE inspection SET note = 'there' WHERE id = 2"));

        const Outcome different = run({QStringLiteral("merge"), other});
        QCOMPARE(different.exitCode, int(NotPassed));
        QCOMPARE(different.errors,
            QStringList(
                {QStringLiteral("vantor-records: inspection 2 was decided differently there; what is here stays")}));

        OwnConnection(other).run(QStringLiteral("UPDATE inspection SET contours = contours + 1 WHERE id = 2"));
        const Outcome contradicting = run({QStringLiteral("merge"), other});
        QCOMPARE(contradicting.exitCode, int(NotPassed));
        QCOMPARE(contradicting.errors,
            QStringList({QStringLiteral("vantor-records: inspection 2 has another verdict, or says something else, "
                                        "there; what is here stays")}));

        const Outcome missing = run({QStringLiteral("merge"), mDir->filePath(QStringLiteral("nowhere"))});
        QCOMPARE(missing.exitCode, int(Unavailable));
        OwnConnection(other).run(QStringLiteral("PRAGMA user_version = 99"));
        const Outcome later = run({QStringLiteral("merge"), other});
        QCOMPARE(later.exitCode, int(Unavailable));
        QCOMPARE(later.output, QString());
        QCOMPARE(later.errors.size(), 1);
        QVERIFY(later.errors[0].startsWith(QLatin1String("vantor-records: the store has version 99")));
    }

    // --- Usage -------------------------------------------------------------------------------------------------------

    void wrongUsageIsRefused_data()
    {
        QTest::addColumn<QString>("problem");
        const auto row = [](const char *arguments, const char *problem) {
            QTest::newRow(arguments) << QString::fromLatin1(problem);
        };
        row("", "which command? See --help");
        row("lsit", "there is no command \"lsit\"; see --help");
        row("list x", "\"x\" is too much; see --help");
        row("show", "show needs the number of an inspection");
        row("show x", "show needs the number of an inspection, not \"x\"");
        row("show 1 2", "\"2\" is too much; see --help");
        row("search", "search needs words to search for");
        row("import", "import needs a folder of pictures");
        row("import x", "import needs --job");
        row("import x --job _", "--job needs a name, not \" \"");
        row("import x --job P --job-id 1", "--job and --job-id exclude each other");
        row("import x --job P --first A1", "--first and --last belong together");
        row("import x --job P --fov 860x640 --fov 430x320", "--fov is given twice");
        row("import x --job P --first= --last=", "--first and --last need names");
        row("import x --job P --first A2 --last A1", "column 2 runs backwards: \"2\" comes after \"1\"");
        row("import x --job P --side C", "--side needs A or B, not \"C\"");
        row("import x --job P --fibre glass", "--fibre needs sm, apc, mm or unknown, not \"glass\"");
        row("import x --job P --fov 0x640", "--fov needs WIDTHxHEIGHT in micrometres, such as 860x640, not \"0x640\"");
        row("import x --job P --standard all", "--standard needs sm-rl26, sm-rl35, sm-rl45, sm-apc, mm, not \"all\"");
        row("verify x", "\"x\" is too much; see --help");
        row("backup", "backup needs a folder for the copy");
        row("merge", "merge needs the folder of another store");
        row("list --again", "--again goes with verify");
        row("import x --job P --page 2", "--page goes with list, search");
        row("list --job-id 0", "--job-id needs the number of a job, not \"0\"");
        row("list --jobs --verdict passed", "--verdict does not go with --jobs");
        row("list --verdict good", "--verdict needs passed, failed or none, not \"good\"");
        row("list --from yesterday", "--from needs a day or a time such as 2026-11-22T14:30, not \"yesterday\"");
        for (const char *const time :
            {"2026-11-22xyz", "2026-11-22_25:00", "2026-11-22T10:00xyz", "2026-13-22", "26-11-22"}) {
            const QString arguments = QStringLiteral("list --from ") + QLatin1String(time);
            QTest::newRow(qPrintable(arguments))
                << QStringLiteral("--from needs a day or a time such as 2026-11-22T14:30, not \"%1\"")
                       .arg(split(QLatin1String(time)).constFirst());
        }
        row("list --page 0", "--page needs a whole number from 1 to 2147483, not \"0\"");
        row("list --limit 1001", "--limit needs a whole number from 1 to 1000, not \"1001\"");
        row("list --csv", "--csv goes with export");
        row("search x --jobs", "--jobs goes with list");
        row("export", "export needs one of --csv, --json, --pdf and --zip");
        row("export --csv --json", "export needs one of --csv, --json, --pdf and --zip");
        row("export --json --separator ;", "--separator goes with --csv and --zip");
        row("export --csv --separator x", "--separator needs \",\", \";\" or tab, not \"x\"");
        row("export --csv --nonsense", "Unknown option 'nonsense'.");
    }
    void wrongUsageIsRefused()
    {
        QFETCH(const QString, problem);

        const Outcome outcome = run(QString::fromLatin1(QTest::currentDataTag()));

        QCOMPARE(outcome.exitCode, int(WrongUsage));
        QCOMPARE(outcome.output, QString());
        QCOMPARE(outcome.errors, QStringList({QStringLiteral("vantor-records: ") + problem}));
        QVERIFY(!QFile::exists(mStore));
    }

private:
    QString pathOf(const QString &name) const { return QStringLiteral("%1/%2.png").arg(mFaces, name); }

    void paint(const QString &name, const QImage &face) const { QVERIFY(face.save(pathOf(name))); }
    void paint(const char *name, const QImage &face) const { paint(QString::fromLatin1(name), face); }

    /// No two of these are the same picture.
    static QImage faceNumber(int number) { return paintFace({{{3.0 + number, -2}, 4}}); }

    Outcome run(const QString &arguments, const QString &outputFile = {}) const
    {
        return run(split(arguments), outputFile);
    }

    Outcome run(const QStringList &arguments, const QString &outputFile = {}) const
    {
        return outcomeOf(
            ProgramRun::of(QStringLiteral(VANTOR_RECORDS_PROGRAM), withStore(arguments), [&](ChildProcess &program) {
                setUp(program);
                if (!outputFile.isEmpty())
                    program.setStandardOutputFile(outputFile);
            }));
    }

    Outcome runAsOrdinaryUser(const QStringList &arguments) const
    {
        return outcomeOf(ProgramRun::asOrdinaryUser(QStringLiteral(VANTOR_RECORDS_PROGRAM), withStore(arguments),
            [this](ChildProcess &program) { setUp(program); }));
    }

    QStringList withStore(const QStringList &arguments) const
    {
        const bool isTold = mStore.isEmpty() || arguments.contains(QStringLiteral("--store"));
        return isTold ? arguments : arguments + QStringList{QStringLiteral("--store"), mStore};
    }

    void setUp(ChildProcess &program) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), mDir->filePath(QStringLiteral("data")));
        program.setProcessEnvironment(environment);
    }

    static Outcome outcomeOf(const ProgramRun &run)
    {
        return {run.exitCode, run.output, QString::fromUtf8(run.output), linesOf(QString::fromUtf8(run.errors))};
    }

    Outcome import(const QString &arguments) const
    {
        return run(QStringList{QStringLiteral("import"), mFaces} + split(arguments));
    }

    /// Starts to import what was painted as A0 to A9. @return whether a line has come
    bool startImport(ChildProcess &program) const
    {
        program.start(QStringLiteral(VANTOR_RECORDS_PROGRAM),
            QStringList{QStringLiteral("import"), mFaces, QStringLiteral("--store"), mStore}
                + split(QStringLiteral("--job P --first A0 --last A9"))); // no point is added later
        while (!program.canReadLine()) {
            if (!program.waitForReadyRead(patience))
                return false;
        }
        return true;
    }

    /// Keeps the program from writing, until the other writer ends its transaction. @return whether it waits for that,
    /// with the picture that comes next
    bool holdWhileItStores(const ChildProcess &program, OwnConnection &writer) const
    {
        const QStringList held = writer.run(QStringLiteral("BEGIN IMMEDIATE"));
        const QString next = writer.run(QStringLiteral("SELECT count(*) FROM inspection")).value(0);
        const QByteArray hash = PictureStore::hashOf(contentOf(pathOf(QLatin1Char('A') + next)));
        const auto isNoted = [&] { return contentOf(mStore + QStringLiteral("/records.lock")).contains(hash); };
        return held.isEmpty() && QTest::qWaitFor(isNoted, patience) && program.state() == QProcess::Running;
    }

    /// Right: 1 passed, 2 failed; Left, after it: 1 passed, 2 failed, 3 without a verdict.
    void fillTwoJobs() const
    {
        RecordStore store;
        QVERIFY(store.open(mTwoJobs.path()).canWrite());
        Job right;
        right.name = QStringLiteral("Right");
        right.standard = Standard::IEC61300_3_35_MM;
        Job left;
        left.name = QStringLiteral("Left");
        left.customer = QStringLiteral("Müller");
        for (const Job &job : {right, left}) {
            const Id id = store.addJob(job).value.id;
            const bool isLeft = job.name == left.name;
            const PointRun points{QStringLiteral("1"), isLeft ? QStringLiteral("3") : QStringLiteral("2"), {}, {}};
            const QVector<Point> added = store.addPoints(id, points).value;
            const QImage faces[] = {goodFace(), badFace(), noFace()};
            for (int i = 0; i < added.size(); ++i) {
                const QByteArray picture = "face " + QByteArray::number(added[i].id);
                QVERIFY(store.addInspection(Origin::of(added[i].id), inspect(faces[i], job.standard), picture).ok());
            }
        }
    }

    /// A good and a bad face of a job, with their pictures.
    void useSamples() const
    {
        RecordStore store;
        QVERIFY(store.open(mStore).canWrite());
        Job job;
        job.name = QStringLiteral("P");
        const Id id = store.addJob(job).value.id;
        const QVector<Point> points = store.addPoints(id, {QStringLiteral("1"), QStringLiteral("2"), {}, {}}).value;
        QVERIFY(Face::of(QStringLiteral("clean")).addTo(store, points[0].id).ok());
        QVERIFY(Face::of(QStringLiteral("pitted")).addTo(store, points[1].id).ok());
    }

    void decide(Id inspection, Decision decision) const
    {
        RecordStore store;
        QVERIFY(store.open(mStore).canWrite());
        QVERIFY(store.setDecision(inspection, decision, {}).ok());
    }

    /// A copy of that store.
    void useTwoJobs() const
    {
        QCOMPARE(ProgramRun::of(QStringLiteral("cp"), {QStringLiteral("-r"), mTwoJobs.path(), mStore}).exitCode, 0);
    }

    const QTemporaryDir mTwoJobs;
    std::unique_ptr<QTemporaryDir> mDir;
    QString mFaces; ///< folder of pictures
    QString mStore; ///< folder; empty for the usual one
};

QTEST_GUILESS_MAIN(TestVantorRecords)
#include "tst_vantor_records.moc"
