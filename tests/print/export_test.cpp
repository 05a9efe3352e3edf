// zelvari-export run as a process over boxes written with zelvari-box, while this process holds
// the boxes open (and so their locks), as the running application would.

#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <tuple>

#include "fest_fixture.h"
#include "numbered.h"
#include "tool_run.h"

namespace {

// Fixture of every test here. SetUp fills a temporary data folder through the box tool, opens a
// store over that folder and hashes its files; TearDown hashes them again and expects no
// difference. So a test that writes to the boxes through store_ has to take before_ anew after its
// last put, or TearDown fails although the export changed nothing.
class ExportTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid() && out_.isValid());
        // Each row is box, key and JSON value. The tests lean on the contrasts: p1 is announced
        // and has two ranked participants, p2 is not announced and its only participant has the
        // rank 0. Just two points are stored, one as "05", so that both stored text and a number
        // made from it can be told apart. History times are milliseconds since 1970 in UTC:
        // 1767225600000 is 2026-01-01T00:00:00.000Z in the expected CSV.
        const char* puts[][3] = {
            {"programBox", "p1",
             R"({"id":"p1","name":"Elocution","section":"senior","type":"s","resultAnnounced":"1"})"},
            {"programBox", "p2",
             R"({"id":"p2","name":"Group Song","section":"junior","type":"g","resultAnnounced":"0"})"},
            {"campusBox", "t1", R"({"id":"1","campusId":"t1","name":"Darul Huda"})"},
            {"campusBox", "t2", R"({"id":"2","campusId":"t2","name":"Noor, \"Main\""})"},
            {"studentsBox", "s1",
             R"({"id":"s1","name":"ശ്രീലക്ഷ്മി മേനോൻ","team":"t1","morvaneId":"M1"})"},
            {"studentsBox", "s2",
             R"({"id":"s2","name":"فاطمة عبد الرحمن","team":"t2","morvaneId":"M2"})"},
            {"studentsBox", "s3", R"({"id":"s3","name":"Anna","team":"t2","morvaneId":"M3"})"},
            {"programListBox", "a",
             R"({"id":"a","programid":"p1","studentid":"s1","campusId":"t1","rank":"2","grade":"a"})"},
            {"programListBox", "b",
             R"({"id":"b","programid":"p1","studentid":"s2","campusId":"t2","rank":"1","grade":"aplus"})"},
            {"programListBox", "c",
             R"({"id":"c","programid":"p2","studentid":"s3","campusId":"t2","rank":"0","grade":"a"})"},
            {"rankPointBox", "1-aplus-ind", R"("05")"},
            {"rankPointBox", "2-a-ind", R"("3")"},
            // The desk's result history: a result stored and later changed elsewhere, a flag
            // still waiting for its answer.
            {"resultHistoryBox", "001767225600000",
             R"({"time":"1767225600000","kind":"result","programid":"p1","participationid":"a",)"
             R"("studentid":"s1","name":"Anu, \"A\"","before":"nograde,0","sent":"a,2",)"
             R"("answer":"stored","answeredAt":"1767225601500",)"
             R"("later":[{"time":"1767229200000","value":"aplus,1"}],"seen":"aplus,1"})"},
            {"resultHistoryBox", "001767225660000",
             R"({"time":"1767225660000","kind":"resultAnnounced","programid":"p2",)"
             R"("before":"0","sent":"1","answer":"waiting"})"},
        };
        // Every put is a process of its own and has to be done before store_ opens the same boxes
        // below, because from then on this process holds their locks. A failed put ends SetUp, and
        // the test body is then not run.
        for (const auto& put : puts) {
            const ToolRun run =
                runTool(QStringLiteral(ZELVARI_BOX), {"put", data_.path(), put[0], put[1], put[2]});
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        }
        // Held open here, as by the running application: the export must not need the locks.
        store_ = std::make_unique<boxstore::Store>(data_.path().toStdString());
        for (const char* box :
             {"programBox", "studentsBox", "programListBox", "campusBox", "rankPointBox"})
            store_->open(box);
        // Taken after the opens, so that whatever opening does to the folder already belongs to
        // the expected state and only later changes count.
        before_ = snapshot();
    }

    void TearDown() override {
        // Nothing in the data folder changed or appeared.
        EXPECT_EQ(snapshot(), before_);
    }

    // Runs the export on the fixture's data folder. The two prepends work backwards: the path goes
    // in front first, then the option in front of the path, so {"points"} becomes --data-dir,
    // path, points. The list is taken by value, which leaves the caller's arguments as they were
    // for its trace message.
    ToolRun exportRun(QStringList args) {
        args.prepend(data_.path());
        args.prepend("--data-dir");
        return runTool(QStringLiteral(ZELVARI_EXPORT), args);
    }

    // Maps the name of each file directly in the data folder to the SHA-256 of its bytes, so a
    // changed byte, a new file and a vanished one each make two snapshots unequal. The filter
    // lists neither subfolders nor hidden files. The check inside is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    QMap<QString, QByteArray> snapshot() const {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(data_.path()).entryList(QDir::Files)) {
            QFile file(QDir(data_.path()).filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files[name] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
        return files;
    }

    // Members are destroyed in reverse order, so store_ closes its boxes before data_ removes the
    // folder under them. Keep the folders declared ahead of the store.
    QTemporaryDir data_;
    QTemporaryDir out_;
    std::unique_ptr<boxstore::Store> store_;
    // The state TearDown compares with: file name to hash.
    QMap<QString, QByteArray> before_;
};

// Compares whole outputs, so column order, CRLF line ends, the quoting of cells with commas or
// quotes and the unbroken Malayalam and Arabic names are all part of what is checked.
TEST_F(ExportTool, CsvAndJson) {
    struct Case {
        QStringList args;
        QByteArray out;
    };
    // The same stored point shows up in two forms. s2 has rank 1 and grade aplus in an individual
    // program, so the key is 1-aplus-ind and its text "05" stands unchanged in results, while
    // standings and champions add it up as a number and print 5. s1 has 2-a-ind and gets 3. In the
    // standings t2 therefore leads t1 by 5 to 3, and p2 adds nothing to the junior column.
    const Case cases[] = {
        {{"standings", "--section", "senior"},
         "position,campusId,name,minor,premier,subjunior,junior,senior,all\r\n"
         "1,t2,\"Noor, \"\"Main\"\"\",0,0,0,0,5,5\r\n"
         "2,t1,Darul Huda,0,0,0,0,3,3\r\n"},
        {{"results"},
         "programid,program,section,announced,rank,studentid,name,grade,points\r\n"
         "p1,Elocution,senior,1,1,s2,فاطمة عبد الرحمن,A+,05\r\n"
         "p1,Elocution,senior,1,2,s1,ശ്രീലക്ഷ്മി മേനോൻ,A,3\r\n"},
        {{"champions", "--section", "senior", "-o", "-"},
         "position,studentid,name,morvaneId,team,points\r\n"
         "1,s2,فاطمة عبد الرحمن,M2,\"Noor, \"\"Main\"\"\",5\r\n"
         "2,s1,ശ്രീലക്ഷ്മി മേനോൻ,M1,Darul Huda,3\r\n"},
        // The default rule (no layout stored yet) and the numbers the application would give.
        {{"history"},
         "time,kind,programid,program,participationid,studentid,name,before,sent,answer,reason,"
         "answeredAt,later\r\n"
         "2026-01-01T00:00:00.000Z,result,p1,Elocution,a,s1,\"Anu, "
         "\"\"A\"\"\",\"nograde,0\",\"a,2\","
         "stored,,2026-01-01T00:00:01.500Z,\"2026-01-01T01:00:00.000Z aplus,1\"\r\n"
         "2026-01-01T00:01:00.000Z,resultAnnounced,p2,Group Song,,,,0,1,waiting,,,\r\n"},
        {{"history", "--program", "p2"},
         "time,kind,programid,program,participationid,studentid,name,before,sent,answer,reason,"
         "answeredAt,later\r\n"
         "2026-01-01T00:01:00.000Z,resultAnnounced,p2,Group Song,,,,0,1,waiting,,,\r\n"},
        {{"certificate-register"},
         "number,programid,program,studentid,student,team,place,grade,firstPrinted,lastPrinted\r\n"
         "1,p1,Elocution,s2,فاطمة عبد الرحمن,\"Noor, \"\"Main\"\"\",1,A+,,\r\n"
         "2,p1,Elocution,s1,ശ്രീലക്ഷ്മി മേനോൻ,Darul Huda,2,A,,\r\n"
         "3,p2,Group Song,s3,Anna,\"Noor, \"\"Main\"\"\",,A,,\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun run = exportRun(c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
    }

    const ToolRun points = exportRun({"points"});
    ASSERT_EQ(points.exitCode, 0) << points.err.toStdString();
    // ordered_json keeps the keys in the order the tool wrote them; the plain json type would sort
    // them and the order check below would mean nothing.
    const auto table = nlohmann::ordered_json::parse(points.out.toStdString());
    // Eight keys share a grade (places 1, 2, 3 and 0, each for ind and grp), so 56 keys make seven
    // grades. This has to be an ASSERT, since back() further down needs a table that is not empty.
    ASSERT_EQ(table.size(), 56u);
    std::vector<std::string> firstKeys;
    // Nine keys are enough to see the nesting: the first eight run through places and kinds of
    // aplus, and the ninth, 1-a-ind, shows that the grade changes last.
    for (auto it = table.begin(); it != table.end() && firstKeys.size() < 9; ++it)
        firstKeys.push_back(it.key());
    EXPECT_EQ(firstKeys, (std::vector<std::string>{"1-aplus-ind", "1-aplus-grp", "2-aplus-ind",
                                                   "2-aplus-grp", "3-aplus-ind", "3-aplus-grp",
                                                   "0-aplus-ind", "0-aplus-grp", "1-a-ind"}));
    EXPECT_EQ(table["1-aplus-ind"], "05");
    EXPECT_EQ(table["2-a-ind"], "3");
    EXPECT_EQ(table.back(), "0");  // 0-nograde-grp, never set
}

// Reads the documents back in two ways: readPdf gives page sizes and text inside this process,
// pdfToText asks an outside program for the text. Output goes to files for some commands and to
// standard output, with -o -, for others.
TEST_F(ExportTool, Documents) {
    const QString list = QDir(out_.path()).filePath("list.pdf");
    ToolRun run = exportRun({"--page", "letter", "--landscape", "participants", "p1", "-o", list});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const PdfContent pdf = readPdf(bytes);
    ASSERT_EQ(pdf.pages.size(), 1u);
    // Letter is 8.5 by 11 inches at 72 points an inch, so 612 by 792, and landscape swaps the two.
    EXPECT_EQ(pdf.pages[0].size.toSize(), QSize(792, 612));
    const auto text = pdfToText(bytes);
    // Without this check a machine that lacks pdftotext would dereference an empty optional in the
    // next lines.
    ASSERT_TRUE(text) << "pdftotext cannot run";
    EXPECT_TRUE(text->contains("فاطمة عبد الرحمن")) << text->toStdString();
    EXPECT_TRUE(text->contains("ശ്രീലക്ഷ്മി മേനോൻ")) << text->toStdString();

    run = exportRun({"result", "p1", "-o", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const PdfContent result = readPdf(run.out);
    ASSERT_EQ(result.pages.size(), 1u);
    EXPECT_TRUE(result.pages[0].text.contains("Result: Elocution"));

    run = exportRun({"team-points", "-o", QDir(out_.path()).filePath("teams.pdf")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The champions as a document for a file named .pdf, beside the CSV of any other output.
    const QString champions = QDir(out_.path()).filePath("champions.PDF");
    // The upper case suffix matters: the file still has to come out as a PDF, though the same
    // command with -o - gives CSV in the test above.
    run = exportRun({"champions", "--section", "senior", "-o", champions});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile championsFile(champions);
    ASSERT_TRUE(championsFile.open(QIODevice::ReadOnly));
    const PdfContent stage = readPdf(championsFile.readAll());
    ASSERT_EQ(stage.pages.size(), 1u);
    EXPECT_TRUE(stage.pages[0].text.contains("Champions – Senior"));
    // One row of the table: position, name, team, morvaneId, points. The document puts the team
    // before the id, the reverse of the CSV. The Arabic name is matched only as some text that
    // starts with a non-space, and white space of any width may stand between the cells.
    EXPECT_TRUE(
        stage.pages[0].text.contains(QRegularExpression("1\\s+\\S.*\\s+Noor, \"Main\"\\s+M2\\s+5")))
        << stage.pages[0].text.toStdString();

    // Only p1 has a ranked participant.
    const QString folder = QDir(out_.path()).filePath("all");
    // The folder does not exist yet, so the run also shows that the tool creates it. p2 has the
    // rank 0 alone and must leave no file, without turning the exit status into a failure.
    run = exportRun({"results-all", "-o", folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"p1.pdf"});
}

// Follows certificates from one program to all of them, then to the page for alignment, and last
// to a record that cannot be printed. The last part changes the student box, so it has to stay at
// the end: the earlier parts need the name of s1.
TEST_F(ExportTool, CertificatesOfAProgramOfEveryProgramAndTheAlignmentPage) {
    ToolRun run = exportRun({"certificates", "p1", "-o", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Rank order: the first place first, each on an A4 landscape page of its own.
    const PdfContent p1 = readPdf(run.out);
    // Participation a is stored before b but has rank 2, so the order of pages proves sorting by
    // rank and not by key.
    ASSERT_EQ(p1.pages.size(), 2u);
    // A4 is about 841.89 by 595.28 points; toSize rounds that to 842 by 595.
    EXPECT_EQ(p1.pages[0].size.toSize(), QSize(842, 595));
    // Pages count from 1 here, while pdf.pages counts from 0. If the tool gives nothing, the empty
    // string makes the checks below fail instead of breaking off the test.
    const QString first = pdfToText(run.out, 1).value_or(QString());
    const QString second = pdfToText(run.out, 2).value_or(QString());
    EXPECT_TRUE(first.contains("فاطمة عبد الرحمن")) << first.toStdString();
    EXPECT_TRUE(first.contains("First Place"));
    EXPECT_TRUE(second.contains("ശ്രീലക്ഷ്മി മേനോൻ")) << second.toStdString();
    EXPECT_TRUE(second.contains("Second Place"));

    // p2's participant earns one by her grade alone, but p2 is not announced yet: no paper.
    run = exportRun({"certificates", "p2", "-o", "-"});
    // Asked for by name, a program not yet announced is an error with exit status 1. The command
    // for all programs, run next, passes over the same program and still ends with 0.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Group Song is not announced yet")) << run.err.toStdString();
    const QString folder = QDir(out_.path()).filePath("certificates");
    run = exportRun({"certificates-all", "-o", folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"p1.pdf"}));

    run = exportRun({"alignment-page", "-o", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const PdfContent page = readPdf(run.out);
    ASSERT_EQ(page.pages.size(), 1u);
    EXPECT_TRUE(page.pages[0].text.contains("Student's name"));

    // A participant without a name is told and the others are written all the same.
    boxstore::Box& students = store_->open("studentsBox");
    // The whole record of s1 is replaced, so the morvaneId is gone as well as the name. s1 belongs
    // to participation a, which is why the message names a.
    students.put("s1", FestBoxes::record({{"id", "s1"}, {"name", ""}, {"team", "t1"}}));
    // This test changed the box itself, so the new state becomes the one TearDown expects.
    before_ = snapshot();
    run = exportRun({"certificates", "p1", "-o", "-"});
    // Exit status 1 and a usable document come together here: the failure is reported, and the
    // single page left is that of s2.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("participation a")) << run.err.toStdString();
    EXPECT_EQ(readPdf(run.out).pages.size(), 1u);
}

// Program ids from the server name the files of results-all: whatever an id holds, its file is
// a plain name inside the folder, no two ids share a name (not even when case is ignored, as on
// Windows), and every name that differs from the id is told on standard error.
TEST_F(ExportTool, ResultsAllNamesEveryFileSafelyInsideTheFolder) {
    boxstore::Box& programs = store_->open("programBox");
    boxstore::Box& participations = store_->open("programListBox");
    // The last id is too long for a file name: cut, with a hash of the whole id.
    const QString longId = QString(100, QChar(0xE9));
    // Each id aims at one rule: paths that lead out of or below the folder, P1 beside the
    // fixture's p1 where case is ignored, a device name of Windows, a space, and text that already
    // looks like an escape.
    const QString ids[] = {"../escaped", "sub/dir", "P1", "con", "a b", "%2E", "..", longId};
    int n = 0;
    for (const QString& id : ids) {
        const std::string key = id.toStdString();
        programs.put(key, FestBoxes::record({{"id", id},
                                             {"name", "Program " + id},
                                             {"section", "senior"},
                                             {"type", "s"},
                                             {"resultAnnounced", "1"}}));
        // Each program gets one ranked participant, because results-all writes no file for a
        // program without one.
        const std::string entry = numbered("x", ++n);
        participations.put(entry, FestBoxes::record({{"id", QString::fromStdString(entry)},
                                                     {"programid", id},
                                                     {"studentid", "s3"},
                                                     {"rank", "1"},
                                                     {"grade", "a"}}));
    }
    before_ = snapshot();

    // Neither out nor all exists yet. The extra level gives "../escaped" somewhere to land if it
    // were used as a path, and the check on parent below would then see it.
    const QString parent = QDir(out_.path()).filePath("out");
    const QString folder = QDir(parent).filePath("all");
    const ToolRun run = exportRun({"results-all", "-o", folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Sixteen whole escapes of é make 96 characters, and half of the next one, %C3, brings it to
    // 99. Then come ~ and the first 16 hex digits of the SHA-256 of the full id, which keep two
    // long ids with the same beginning apart.
    const QString longName =
        QString("%C3%A9").repeated(16) + "%C3~" +
        QCryptographicHash::hash(longId.toUtf8(), QCryptographicHash::Sha256).toHex().left(16) +
        ".pdf";
    // The first eight names stand in the order of ids, and the loop below pairs them by index;
    // p1.pdf, from the fixture, must stay last. Capitals are escaped too: P1 becomes %501, and %2E
    // becomes %252%45, with %25 for the percent sign and %45 for the E.
    const QStringList expected{
        "%2E%2E%2Fescaped.pdf", "sub%2Fdir.pdf", "%501.pdf", "%63on.pdf", "a%20b.pdf",
        "%252%45.pdf",          "%2E%2E.pdf",    longName,   "p1.pdf"};
    // Hidden and system files are asked for as well, so that a name beginning with a dot could not
    // go unnoticed.
    QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    written.sort();
    // Sorted as a copy, since expected has to keep its order for the pairing with ids.
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(written, sorted);
    // Nothing beside or below the folder, and every name distinct when case is ignored.
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"all"});
    EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // Names that differ only in case fall together in the set, so it would be smaller than the
    // list.
    QSet<QString> folded;
    for (const QString& name : written) folded.insert(name.toLower());
    EXPECT_EQ(folded.size(), written.size());
    // Each file is the result of its own program, and each changed name is told.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(ids[i].toStdString());
        QFile file(QDir(folder).filePath(expected[i]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const PdfContent pdf = readPdf(file.readAll());
        ASSERT_EQ(pdf.pages.size(), 1u);
        // The long title wraps: compared without white space.
        static const QRegularExpression space(QStringLiteral("\\s"));
        // remove() changes the string it is called on, so a copy of the page text is made first.
        // The title loses its white space in the same way: "Result: Program a b" is looked up as
        // "Result:Programab".
        EXPECT_TRUE(QString(pdf.pages[0].text)
                        .remove(space)
                        .contains(QString("Result: Program " + ids[i]).remove(space)));
        EXPECT_TRUE(run.err.contains(
            QStringLiteral("Program \"%1\" is written as %2").arg(ids[i], expected[i]).toUtf8()))
            << run.err.toStdString();
    }
    // The id p1 needs no change, so nothing may be said about it. The escaped name of P1,
    // %501.pdf, does not contain this text.
    EXPECT_FALSE(run.err.contains("p1.pdf"));
}

// A NUL or a terminal control in an id is told whole and visible on standard error, never the
// end of the message, and the document shows it too.
TEST_F(ExportTool, MessagesShowControlCharactersOfIdsWhole) {
    boxstore::Box& programs = store_->open("programBox");
    boxstore::Box& participations = store_->open("programListBox");
    // The NUL is added as a single QChar, so the string keeps its length and goes on after it.
    // What follows the second escape character is the terminal sequence that clears the screen.
    const QString id = QStringLiteral("n") + QChar(u'\0') + QStringLiteral("ul\x1b[2J");
    programs.put(id.toStdString(), FestBoxes::record({{"id", id},
                                                      {"name", "Program " + id},
                                                      {"section", "senior"},
                                                      {"type", "s"},
                                                      {"resultAnnounced", "1"}}));
    participations.put(
        "x1",
        FestBoxes::record(
            {{"id", "x1"}, {"programid", id}, {"studentid", "s3"}, {"rank", "1"}, {"grade", "a"}}));
    before_ = snapshot();
    const QString folder = QDir(out_.path()).filePath("all");
    const ToolRun run = exportRun({"results-all", "-o", folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The raw string holds real backslashes: the message has to spell the two characters out as
    // \x00 and \x1B. The file name after "is written as" is left open.
    EXPECT_TRUE(run.err.contains(R"(Program "n\x00ul\x1B[2J" is written as )"))
        << run.err.toStdString();
    // QByteArray searches its full length, so a NUL anywhere in the output would be found.
    EXPECT_FALSE(run.err.contains('\0'));
    EXPECT_FALSE(run.err.contains('\x1b'));
    QStringList written = QDir(folder).entryList(QDir::Files);
    written.removeAll("p1.pdf");  // the fixture's own program
    ASSERT_EQ(written.size(), 1);
    QFile file(QDir(folder).filePath(written[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared only as far as "ul"; the escape sequence after it is checked in the message, not in
    // the document.
    EXPECT_TRUE(readPdf(file.readAll()).pages.at(0).text.contains(R"(Program n\x00ul)"));
}

#ifndef Q_OS_WIN
// A link already in the output folder under a document's name is replaced by the document; the
// file it led to is left as it was.
TEST_F(ExportTool, FolderCommandsReplaceALinkInsteadOfWritingThroughIt) {
    // Each command gets a folder and a target file of its own, so the second round does not meet
    // what the first one left.
    for (const char* command : {"results-all", "certificates-all"}) {
        SCOPED_TRACE(command);
        const QString folder = QDir(out_.path()).filePath(command);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString precious = QDir(out_.path()).filePath(QStringLiteral("%1.txt").arg(command));
        {
            // The block closes the file, and so writes it out, before the export runs.
            QFile f(precious);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        const QString link = QDir(folder).filePath("p1.pdf");
        // The first argument is the file led to, the second the name of the link. p1.pdf is the
        // one document both commands write with the fixture's data, so the link is sure to be in
        // the way.
        ASSERT_TRUE(QFile::link(precious, link));
        const ToolRun run = exportRun({command, "-o", folder});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Opening the path alone would also find a PDF if the tool had written through the link.
        // Only this check and the unchanged text of the other file tell the two apart.
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        QFile written(link);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(readPdf(written.readAll()).pages.empty(), false);
        QFile kept(precious);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "keep me");
    }
}
#endif

// The results CSV lists what the result documents print: a rank that reads as the number 0 is
// left out like "0", and a program whose document fails is left out with its failure told.
TEST_F(ExportTool, ResultsCsvListsWhatTheDocumentsPrint) {
    boxstore::Box& programs = store_->open("programBox");
    boxstore::Box& participations = store_->open("programListBox");
    programs.put("p3", FestBoxes::record({{"id", "p3"},
                                          {"name", "Quiz"},
                                          {"section", "junior"},
                                          {"type", "s"},
                                          {"resultAnnounced", "1"}}));
    // Participation id, program, student and rank. "00" is the number 0 written otherwise, 3 in p2
    // is a good rank in a program not announced, and "1st" makes the whole of p3 fail.
    const std::vector<std::tuple<const char*, const char*, const char*, const char*>> added{
        {"d", "p1", "s3", "00"}, {"e", "p2", "s3", "3"}, {"f", "p3", "s3", "1st"}};
    for (const auto& [id, program, student, rank] : added) {
        participations.put(id, FestBoxes::record({{"id", id},
                                                  {"programid", program},
                                                  {"studentid", student},
                                                  {"rank", rank},
                                                  {"grade", "bplus"}}));
    }
    before_ = snapshot();

    const ToolRun run = exportRun({"results"});
    // The failure of p3 sets the exit status, yet the rows of the other programs are still written
    // in full.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.contains("Participation f has the rank \"1st\", which is not a whole number"))
        << run.err.toStdString();
    // d (rank 00) and c (rank 0) are missing, and so is p3. The row of e appears although p2 is
    // not announced, with 0 in the announced column, and its points are 0 because no point is
    // stored for bplus.
    EXPECT_EQ(run.out.toStdString(),
              "programid,program,section,announced,rank,studentid,name,grade,points\r\n"
              "p1,Elocution,senior,1,1,s2,فاطمة عبد الرحمن,A+,05\r\n"
              "p1,Elocution,senior,1,2,s1,ശ്രീലക്ഷ്മി മേനോൻ,A,3\r\n"
              "p2,Group Song,junior,0,3,s3,Anna,B+,0\r\n");
    // The same rows as the documents print, cell for cell.
    for (const char* program : {"p1", "p2"}) {
        const ToolRun pdf = exportRun({"result", program, "-o", "-"});
        ASSERT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
        const QString text = readPdf(pdf.out).pages.at(0).text;
        // Splitting at plain commas works because no cell of these rows is quoted. A name with a
        // comma in the test data would shift the columns counted below.
        for (const QString& line : QString::fromUtf8(run.out).split("\r\n")) {
            const QStringList cells = line.split(',');
            // The size test drops the empty piece after the last CRLF, and the comparison drops
            // the heading and the rows of other programs.
            if (cells.size() < 9 || cells[0] != program) continue;
            // The document prints grade, points and rank in this order, which are cells 7, 8 and 4
            // of the CSV: for s2 the pattern is A+, 05, 1 with white space between. The escape is
            // needed for the plus sign, which would otherwise be an operator.
            EXPECT_TRUE(
                text.contains(QRegularExpression(QRegularExpression::escape(cells[7]) + "\\s+" +
                                                 QRegularExpression::escape(cells[8]) + "\\s+" +
                                                 QRegularExpression::escape(cells[4]))))
                << text.toStdString();
        }
    }
}

// Scripts can tell the failures apart by number: 64 for a command line that cannot be carried out
// as written, 1 for a request the data cannot meet, 2 for boxes that cannot be read.
TEST_F(ExportTool, ExitStatus) {
    struct Case {
        QStringList args;
        int exitCode;
        QByteArray err;  // part of standard error
    };
    const Case cases[] = {
        {{"bogus"}, 64, "Unknown command bogus"},
        {{"result", "p1"}, 64, "result needs -o"},
        {{"champions"}, 64, "champions needs --section"},
        {{"standings", "--section", "zz"}, 64, "Unknown section zz"},
        {{"--page", "a5", "points"}, 64, "--page takes a4 or letter"},
        {{"points", "--program", "p1"}, 64, "points takes no --program"},
        {{"result", "p9", "-o", "-"}, 1, "Program p9 is not in the program box"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun run = exportRun(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
        // With these failures nothing goes to standard output, unlike the partial successes
        // elsewhere, which also end with 1 but write what they could.
        EXPECT_TRUE(run.out.isEmpty());
    }
    // Started directly, since exportRun would put in the fixture's folder. out_ exists but holds
    // no boxes.
    const ToolRun missing =
        runTool(QStringLiteral(ZELVARI_EXPORT), {"--data-dir", out_.path(), "points"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains("The box programBox cannot be read"))
        << missing.err.toStdString();
#ifndef Q_OS_WIN
    // A link where a box file should be is not read through.
    QTemporaryDir linked;
    // The link leads to a good box file, so the refusal can only come from its being a link and
    // not from what it contains.
    ASSERT_TRUE(QFile::link(QDir(data_.path()).filePath("programbox.cella"),
                            QDir(linked.path()).filePath("programbox.cella")));
    const ToolRun link =
        runTool(QStringLiteral(ZELVARI_EXPORT), {"--data-dir", linked.path(), "points"});
    EXPECT_EQ(link.exitCode, 2);
    EXPECT_TRUE(link.err.contains("programbox.cella is a symbolic link")) << link.err.toStdString();
#endif
}

}  // namespace
