// The three documents read back as a reader sees them: pages, page sizes, the text of every page
// in order, and rendered pages sampled at a few points.

#include "functions/print/documents.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <functional>
#include <tuple>

#include "fest_fixture.h"
#include "models/db.h"
#include "table_document.h"

namespace {

// The numbers of the rows named "Row-NN" on a page, in the order the page prints them.
std::vector<int> rowsOnPage(const QString& text) {
    static const QRegularExpression row(QStringLiteral("Row-(\\d+)"));
    std::vector<int> rows;
    auto it = row.globalMatch(text);
    while (it.hasNext()) rows.push_back(it.next().captured(1).toInt());
    return rows;
}

// Text as compared with what was typed: NFC, without the direction marks pdftotext puts around
// right-to-left lines.
QString normalised(QString text) {
    static const QRegularExpression marks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    text.remove(marks);
    return text.normalized(QString::NormalizationForm_C);
}

QString rowName(int i) { return QStringLiteral("Row-%1").arg(i, 2, 10, QLatin1Char('0')); }

struct FormatCase {
    const char* name;
    PageFormat format;
};

const FormatCase kFormats[] = {
    {"A4", PageFormat::a4()},
    {"A4 landscape", PageFormat::a4().landscape()},
    {"Letter", PageFormat::letter()},
    {"Letter landscape", PageFormat::letter().landscape()},
};

// What every paginated document must show: the pages at the format's size, every row exactly
// once and in order, nothing below the bottom margin, and the titles numbered exactly when asked.
void expectPages(const PdfContent& pdf, const PageFormat& format, int rows, const QString& title,
                 bool numbered) {
    ASSERT_TRUE(pdf.error.isEmpty()) << pdf.error.toStdString();
    ASSERT_FALSE(pdf.pages.empty());
    std::vector<int> all;
    for (std::size_t i = 0; i < pdf.pages.size(); ++i) {
        const PdfPage& page = pdf.pages[i];
        SCOPED_TRACE("page " + std::to_string(i + 1));
        // Page sizes are whole points in the file.
        EXPECT_NEAR(page.size.width(), format.width, 1.0);
        EXPECT_NEAR(page.size.height(), format.height, 1.0);
        EXPECT_LE(page.textBounds.bottom(), format.height - 20 + 0.5);
        const QString pageTitle =
            numbered ? title + QStringLiteral(" - Page %1").arg(i + 1) : title;
        EXPECT_TRUE(page.text.contains(pageTitle)) << page.text.toStdString();
        if (!numbered) {
            EXPECT_FALSE(page.text.contains(QStringLiteral(" - Page ")));
        }
        const std::vector<int> onPage = rowsOnPage(page.text);
        all.insert(all.end(), onPage.begin(), onPage.end());
    }
    std::vector<int> expected(rows);
    for (int i = 0; i < rows; ++i) expected[i] = i + 1;
    EXPECT_EQ(all, expected);
}

std::vector<int> rowsPerPage(const PdfContent& pdf) {
    std::vector<int> counts;
    for (const PdfPage& page : pdf.pages)
        counts.push_back(static_cast<int>(rowsOnPage(page.text).size()));
    return counts;
}

// The names of the rows: Latin only, or Latin, Malayalam and Arabic in turn as in the sample fest.
// Every name begins with its row's number, so the pages can be read back.
enum class Scripts { Latin, Mixed };

// A name on three lines (names from the server may hold line breaks): a row three lines tall
// whose column stays as narrow as its widest line.
QString wrappedName(int i) {
    return rowName(i) + QStringLiteral(" Abdurahman\nKunhimuhammed\nPuthanpurayil");
}

QString scriptName(int i, Scripts scripts) {
    if (scripts == Scripts::Latin) return rowName(i) + QStringLiteral(" Anandu Nair");
    switch (i % 3) {
        case 0:
            return rowName(i) + QStringLiteral(" ശ്രീലക്ഷ്മി മേനോൻ");
        case 1:
            return rowName(i) + QStringLiteral(" فاطمة عبد الرحمن");
        default:
            return rowName(i) + QStringLiteral(" Muhammed Basheer");
    }
}

class ParticipantList : public FestBoxes {
protected:
    ProgramObj program(int participants, Scripts scripts = Scripts::Latin,
                       const std::vector<int>& wrapped = {}) {
        addProgram("p1", "Mappilappattu", "senior");
        for (int i = 1; i <= participants; ++i) {
            const QString id = QString::number(i);
            const bool tall = std::find(wrapped.begin(), wrapped.end(), i) != wrapped.end();
            const QString name = tall ? wrappedName(i) : scriptName(i, scripts);
            addStudent("s" + id, name, "t" + id, "M" + id);
            // Keys in box order are the row order: "p001" < "p002" < ...
            addParticipation(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')), "p1", "s" + id);
        }
        addParticipation("other", "p2", "s1");
        return ProgramObj(*DB::program->get("p1"));
    }
};

// A NUL in a name or an id from the server is shown, never the end of the text.
TEST_F(ParticipantList, ANulIsShownAndCutsNothing) {
    const QString nul(QChar(u'\0'));
    addProgram("p1", "Quiz" + nul + "Final", "senior");
    addStudent("s1", "Ab" + nul + "cd", "t1", "M" + nul + "7");
    addParticipation("a", "p1", "s1");
    const Document document =
        generateParticipantPrint(PageFormat::a4(), ProgramObj(*DB::program->get("p1")));
    ASSERT_TRUE(document.ok()) << document.error.toStdString();
    const QString text = readPdf(document.pdf).pages.at(0).text;
    for (const char* shown : {"Quiz\\x00Final", "Ab\\x00cd",
                              "M\\x00"
                              "7"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << "\n" << text.toStdString();
}

// The Part's split wherever its pages hold their rows (19 rows fill an A4 page in any script);
// where one does not, the rows from that page on fill each page, and every page is numbered.
TEST_F(ParticipantList, RowsPerPage) {
    const PageFormat a4 = PageFormat::a4(), letter = PageFormat::letter();
    struct Case {
        const char* format;
        PageFormat page;
        int rows;
        Scripts scripts;
        std::vector<int> wrapped;  // rows whose name wraps
        std::vector<int> perPage;
        bool numbered;
    };
    const Case cases[] = {
        {"A4", a4, 0, Scripts::Latin, {}, {0}, false},
        {"A4", a4, 18, Scripts::Latin, {}, {18}, false},
        {"A4", a4, 18, Scripts::Mixed, {}, {18}, false},
        {"A4", a4, 19, Scripts::Latin, {}, {19, 0}, true},
        {"A4", a4, 19, Scripts::Mixed, {}, {19, 0}, true},
        {"A4", a4, 27, Scripts::Mixed, {}, {19, 8}, true},
        {"A4", a4, 28, Scripts::Latin, {}, {19, 9}, true},
        {"A4", a4, 40, Scripts::Latin, {}, {19, 21}, true},
        {"A4", a4, 40, Scripts::Mixed, {}, {19, 21}, true},
        {"A4", a4, 41, Scripts::Mixed, {}, {19, 18, 4}, true},
        {"A4", a4, 58, Scripts::Mixed, {}, {19, 18, 21}, true},
        // The third run does not fit: its rows fill pages, and the last keeps three of them.
        {"A4", a4, 60, Scripts::Latin, {}, {19, 18, 20, 3}, true},
        {"A4", a4, 100, Scripts::Mixed, {}, {19, 18, 21, 21, 21}, true},
        {"A4", a4, 130, Scripts::Mixed, {}, {19, 18, 21, 21, 21, 21, 9}, true},
        // Wrapped names on page 1: its run no longer fits, so every row is laid out again.
        {"A4", a4, 19, Scripts::Mixed, {3, 4, 5}, {16, 3}, true},
        {"A4", a4, 41, Scripts::Mixed, {30}, {19, 18, 4}, true},
        {"A4", a4, 58, Scripts::Mixed, {25, 26, 27, 28, 29}, {19, 17, 19, 3}, true},
        {"A4 landscape", a4.landscape(), 18, Scripts::Mixed, {}, {10, 8}, true},
        {"A4 landscape", a4.landscape(), 58, Scripts::Mixed, {}, {10, 10, 10, 10, 10, 8}, true},
        {"Letter", letter, 18, Scripts::Mixed, {}, {18}, false},
        {"Letter", letter, 40, Scripts::Mixed, {}, {19, 18, 3}, true},
        {"Letter landscape", letter.landscape(), 40, Scripts::Latin, {}, {11, 11, 11, 7}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + ", " + std::to_string(c.rows) + " rows" +
                     (c.scripts == Scripts::Mixed ? ", mixed scripts" : "") + ", " +
                     std::to_string(c.wrapped.size()) + " wrapped");
        TearDown();
        SetUp();
        const Document document =
            generateParticipantPrint(c.page, program(c.rows, c.scripts, c.wrapped));
        ASSERT_TRUE(document.ok()) << document.error.toStdString();
        const PdfContent pdf = readPdf(document.pdf);
        expectPages(pdf, c.page, c.rows, "Mappilappattu", c.numbered);
        EXPECT_EQ(rowsPerPage(pdf), c.perPage);
        for (const PdfPage& page : pdf.pages) {
            EXPECT_TRUE(page.text.contains("SENIOR"));
            EXPECT_TRUE(
                page.text.contains(QRegularExpression("Name\\s+Team\\s+Morvane ID\\s+"
                                                      "Code\\s+Sign")));
        }
    }
}

// A single-line row is as tall in every script, and its text stands on the same baseline as
// its Latin neighbours: measured on the rendered page, from the rules and the ink of each cell.
TEST_F(ParticipantList, EvenRowsInEveryScript) {
    addProgram("p1", "Script", "senior");
    // Names without descenders, beside a Latin team text without descenders.
    const QString names[] = {QStringLiteral("MANAM"), QStringLiteral("മമ മമ"),
                             QStringLiteral("داد داد"), QStringLiteral("MANA മമ داد")};
    for (int i = 0; i < 4; ++i) {
        const QString id = QString::number(i);
        addStudent("s" + id, names[i], "TEAM", "MM");
        addParticipation("a" + id, "p1", "s" + id);
    }
    const Document document =
        generateParticipantPrint(PageFormat::a4(), ProgramObj(*DB::program->get("p1")));
    ASSERT_TRUE(document.ok()) << document.error.toStdString();
    constexpr double scale = 4;
    const QImage page = renderPage(document.pdf, 0, scale);
    ASSERT_FALSE(page.isNull());
    auto dark = [&](int px, int py) { return qGray(page.pixel(px, py)) < 160; };

    // The horizontal rules down the table's left edge, 4 pt inside it.
    std::vector<int> rules;
    const int ruleX = int(44 * scale);
    for (int py = int(155 * scale); py < page.height(); ++py) {
        if (dark(ruleX, py) && !dark(ruleX, py - 1)) rules.push_back(py);
    }
    ASSERT_EQ(rules.size(), 6u);  // top, under the header row, under each of the four rows
    // The vertical rules: columns dark from top to bottom of the first body row.
    std::vector<int> columns;
    for (int px = int(38 * scale); px < page.width(); ++px) {
        bool rule = true;
        for (int py = rules[1] + 3; py < rules[2] - 2 && rule; ++py) rule = dark(px, py);
        if (rule && (columns.empty() || px - columns.back() > 3)) columns.push_back(px);
    }
    ASSERT_EQ(columns.size(), 6u);

    // The lowest ink of a cell, between its rules.
    auto inkBottom = [&](int row, int column) {
        int bottom = -1;
        for (int py = rules[row + 1] + 3; py < rules[row + 2] - 2; ++py)
            for (int px = columns[column] + 4; px < columns[column + 1] - 3; ++px)
                if (dark(px, py)) bottom = py;
        return bottom;
    };
    const int height = rules[2] - rules[1];
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(names[row].toStdString());
        EXPECT_NEAR(rules[row + 2] - rules[row + 1], height, 1) << "row height in pixels";
        // The row of the layout: Helvetica's 12 pt line (11.1 pt) and two 8 pt insets.
        EXPECT_NEAR((rules[row + 2] - rules[row + 1]) / scale, 27.1, 0.5);
        const int name = inkBottom(row, 0), team = inkBottom(row, 1);
        ASSERT_GT(name, 0);
        ASSERT_GT(team, 0);
        // The baselines agree within half a point (the round letters overshoot a little).
        EXPECT_NEAR(name, team, 0.5 * scale);
    }
}

// The result document: ranked participations only, in rank order, each column as the office
// reads it.
class ResultDocument : public FestBoxes {
protected:
    // The body cells of the one page, row by row, split at the rules' line breaks.
    QString pageText(const QString& programId, const PageFormat& format = PageFormat::a4()) {
        const Document document = generateResultPrint(format, programId);
        EXPECT_TRUE(document.ok()) << document.error.toStdString();
        const PdfContent pdf = readPdf(document.pdf);
        EXPECT_EQ(pdf.pages.size(), 1u);
        return pdf.pages.empty() ? QString() : pdf.pages.front().text;
    }
    // The words of a page's text from the header row on.
    static QStringList tableWords(const QString& text) {
        const qsizetype start = text.indexOf(QStringLiteral("Name"));
        return text.mid(start).split(QRegularExpression(QStringLiteral("\\s+")),
                                     Qt::SkipEmptyParts);
    }
};

TEST_F(ResultDocument, RanksInOrderWithGradesAndPoints) {
    addProgram("p1", "Elocution", "subjunior", "s");
    addTeam("t1", "Darul Huda");
    for (const auto& [id, rank, grade] :
         std::vector<std::tuple<QString, QString, QString>>{{"a", "3", "b"},
                                                            {"b", "1", "aplus"},
                                                            {"c", "0", "a"},
                                                            {"d", "2", "unknown"},
                                                            {"e", "00", "a"}}) {
        addStudent("s" + id, "Name" + id.toUpper(), "t1", "M-" + id);
        addParticipation(id, "p1", "s" + id, rank, grade);
    }
    addParticipation("x", "p2", "sa", "1", "a");  // another program
    // Without a rank (missing or null) a participation records no result, as "0".
    DB::programList->put("f", record({{"programid", "p1"}, {"studentid", "sa"}, {"grade", "a"}}));
    DB::programList->put("g", boxstore::Value::map({{"programid", "p1"},
                                                    {"studentid", "sa"},
                                                    {"rank", boxstore::Value()},
                                                    {"grade", "a"}}));
    setPoint("1-aplus-ind", "05");
    setPoint("1-aplus-grp", "9");
    setPoint("0-a-ind", "7");

    const QString text = pageText("p1");
    EXPECT_TRUE(text.contains("Result: Elocution")) << text.toStdString();
    EXPECT_TRUE(text.contains("SUBJUNIOR"));
    // "00" and "0" are left out; the point text is printed as stored, an unknown grade is
    // "No Grade" and a key never set counts "0".
    EXPECT_EQ(tableWords(text), QString("Name Team Morvane ID Grade Point Rank "
                                        "NameB Darul Huda M-b A+ 05 1 "
                                        "NameD Darul Huda M-d No Grade 0 2 "
                                        "NameA Darul Huda M-a B 0 3")
                                    .split(' '));
}

// The point column: "grp" for type "g", "ind" for "s" and for any other type.
TEST_F(ResultDocument, PointColumnFollowsTheType) {
    setPoint("2-c-ind", "4");
    setPoint("2-c-grp", "11");
    addTeam("t1", "Team");
    addStudent("s1", "Solo", "t1", "M1");
    const std::pair<QString, QString> cases[] = {{"g", "11"}, {"s", "4"}, {"", "4"}, {"x", "4"}};
    for (const auto& [type, shown] : cases) {
        SCOPED_TRACE("type \"" + type.toStdString() + "\"");
        addProgram("p1", "Kolkali", "junior", type);
        addParticipation("a", "p1", "s1", "2", "c");
        const QStringList words = tableWords(pageText("p1"));
        ASSERT_EQ(words.size(), 13);
        EXPECT_EQ(words.mid(7), QString("Solo Team M1 C " + shown + " 2").split(' '));
    }
}

TEST_F(ResultDocument, TeamNamesShortenedAfterThirtyCharacters) {
    const QString thirty = QStringLiteral("Thirty characters team name 30");
    const QString thirtyOne = QStringLiteral("Thirty-one characters team name");
    ASSERT_EQ(thirty.size(), 30);
    ASSERT_EQ(thirtyOne.size(), 31);
    addProgram("p1", "Quiz", "senior");
    addTeam("t1", thirty);
    addTeam("t2", thirtyOne);
    addStudent("s1", "First", "t1", "M1");
    addStudent("s2", "Second", "t2", "M2");
    addStudent("s3", "Third", "gone", "M3");  // a team key without a record
    addParticipation("a", "p1", "s1", "1", "a");
    addParticipation("b", "p1", "s2", "2", "a");
    addParticipation("c", "p1", "s3", "3", "a");
    const QString text = pageText("p1");
    EXPECT_TRUE(text.contains(thirty));
    EXPECT_FALSE(text.contains(thirtyOne));
    EXPECT_TRUE(text.contains(thirtyOne.left(15) + "...")) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Third\\s+M3\\s+A\\s+0\\s+3")));
}

// A page that holds only the header row when nothing is ranked, and the rows continued on a
// further page when they cannot all stand on one.
TEST_F(ResultDocument, EmptyAndOverlongResults) {
    addProgram("p1", "Group Song", "minor", "g");
    addTeam("t1", "T");
    addStudent("s1", "Only", "t1", "M1");
    addParticipation("a", "p1", "s1", "0", "a");
    EXPECT_EQ(tableWords(pageText("p1")),
              QString("Name Team Morvane ID Grade Point Rank").split(' '));

    for (int i = 1; i <= 40; ++i) {
        addStudent(QString::number(i), rowName(i), "t1", "M");
        addParticipation(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')), "p1",
                         QString::number(i), QString::number(i), "a");
    }
    // One page while the rows fit on it; beyond, filled and numbered pages.
    struct Case {
        const char* format;
        PageFormat page;
        std::vector<int> perPage;
    };
    const Case cases[] = {
        {"A4", PageFormat::a4(), {21, 19}},
        {"A4 landscape", PageFormat::a4().landscape(), {10, 10, 10, 10}},
        {"Letter", PageFormat::letter(), {19, 18, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const Document document = generateResultPrint(c.page, "p1");
        ASSERT_TRUE(document.ok());
        const PdfContent pdf = readPdf(document.pdf);
        expectPages(pdf, c.page, 40, "Result: Group Song", true);
        EXPECT_EQ(rowsPerPage(pdf), c.perPage);
    }
}

// A text from the server longer than any page can show (a megabyte of name, with or without
// spaces, in Latin or Malayalam) is laid out as far as its cell can show it and ends there with an
// ellipsis: the row fills its page, the other columns keep their words, the next row follows.
TEST_F(ParticipantList, TextsLongerThanAPageEndInAnEllipsisWhereTheirCellEnds) {
    struct Case {
        const char* what;
        QString name;
    };
    const Case cases[] = {
        {"one word of a megabyte", QString(1 << 20, QLatin1Char('x'))},
        {"a megabyte of words", QStringLiteral("Anandu Nair ").repeated((1 << 20) / 12)},
        {"Malayalam words", QStringLiteral("ശ്രീലക്ഷ്മി മേനോൻ ").repeated(20000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        addProgram("p1", "Kolkali", "junior");
        addStudent("s1", c.name, "t1", "MV1");
        addStudent("s2", "Short Name", "t2", "MV2");
        addParticipation("a1", "p1", "s1");
        addParticipation("a2", "p1", "s2");
        const Document document =
            generateParticipantPrint(PageFormat::a4(), ProgramObj(*DB::program->get("p1")));
        ASSERT_TRUE(document.ok()) << document.error.toStdString();
        const PdfContent pdf = readPdf(document.pdf);
        ASSERT_EQ(pdf.pages.size(), 2u);
        const QString first = pdf.pages[0].text;
        EXPECT_TRUE(
            first.contains(QRegularExpression("Name\\s+Team\\s+Morvane ID\\s+Code\\s+Sign")))
            << first.left(300).toStdString();
        EXPECT_TRUE(first.contains(QStringLiteral("MV1")));
        EXPECT_TRUE(first.contains(QChar(0x2026)));
        EXPECT_LT(first.size(), 40000);
        EXPECT_LE(pdf.pages[0].textBounds.bottom(), PageFormat::a4().height - 20 + 0.5);
        EXPECT_TRUE(pdf.pages[1].text.contains(QStringLiteral("Short Name")));
        EXPECT_TRUE(pdf.pages[1].text.contains(QStringLiteral("MV2")));
    }
}

// A document is named as the office calls the program: by its section's name, and with its id
// where another program of the section has the same name, as its title says.
TEST_F(ResultDocument, NamedByTheProgramAsItsTitleCallsIt) {
    addProgram("17", "Kolkali", "subjunior");
    addProgram("18", "Kolkali", "subjunior");
    addProgram("19", "Kolkali", "junior");
    const std::pair<const char*, const char*> cases[] = {
        {"17", "Result – Kolkali #17 (Sub Junior)"},
        {"18", "Result – Kolkali #18 (Sub Junior)"},
        {"19", "Result – Kolkali (Junior)"},
    };
    for (const auto& [id, name] : cases) {
        const Document document = generateResultPrint(PageFormat::a4(), id);
        ASSERT_TRUE(document.ok()) << id;
        EXPECT_EQ(document.name, QString::fromUtf8(name)) << id;
    }
    EXPECT_EQ(generateParticipantPrint(PageFormat::a4(), ProgramObj(*DB::program->get("17"))).name,
              QStringLiteral("Participants – Kolkali #17 (Sub Junior)"));
}

TEST_F(ResultDocument, FailuresNameTheRecord) {
    struct Case {
        const char* what;
        std::function<void(ResultDocument&)> arrange;
        QString programId;
        QString error;
    };
    const Case cases[] = {
        {"no program", [](ResultDocument&) {}, "p9", "Program p9 is not in the program box"},
        {"unreadable program",
         [](ResultDocument&) { DB::program->put("p2", boxstore::Value("not a map")); }, "p2",
         "Program p2 cannot be read: program record: the record is not a map"},
        {"missing student of an unranked participation",
         [](ResultDocument& t) { t.addParticipation("a", "p1", "s9", "0", "a"); }, "p1",
         "Student s9 of participation a is not in the student box"},
        {"rank not a text",
         [](ResultDocument&) {
             DB::programList->put("a",
                                  boxstore::Value::map({{"programid", "p1"},
                                                        {"studentid", "s1"},
                                                        {"rank", boxstore::Value::integer(1)}}));
         },
         "p1", "Participation a has no \"rank\" text"},
        {"rank not a whole number",
         [](ResultDocument& t) { t.addParticipation("a", "p1", "s1", "1st", "a"); }, "p1",
         "Participation a has the rank \"1st\", which is not a whole number"},
        {"no grade",
         [](ResultDocument&) {
             DB::programList->put(
                 "a", record({{"programid", "p1"}, {"studentid", "s1"}, {"rank", "1"}}));
         },
         "p1", "Participation a has no \"grade\" text"},
        {"student without a name",
         [](ResultDocument& t) {
             DB::students->put("s2", record({{"id", "s2"}, {"team", "t1"}, {"morvaneId", "M"}}));
             t.addParticipation("a", "p1", "s2", "1", "a");
         },
         "p1", "Student s2 of participation a has no \"name\" text"},
        {"team without a name",
         [](ResultDocument& t) {
             DB::campus->put("t1", record({{"campusId", "t1"}}));
             t.addParticipation("a", "p1", "s1", "1", "a");
         },
         "p1", "Team t1 of student s1 has no \"name\" text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        addProgram("p1", "Quiz", "senior");
        addStudent("s1", "Solo", "t1", "M1");
        c.arrange(*this);
        const Document document = generateResultPrint(PageFormat::a4(), c.programId);
        EXPECT_EQ(document.error, c.error);
        EXPECT_TRUE(document.pdf.isEmpty());
    }
}

TEST_F(ParticipantList, FailuresNameTheRecord) {
    addProgram("p1", "Quiz", "senior");
    addStudent("s1", "Solo", "t1", "M1");
    addParticipation("a", "p1", "s1");
    addParticipation("b", "p1", "s2");
    const ProgramObj quiz(*DB::program->get("p1"));
    EXPECT_EQ(generateParticipantPrint(PageFormat::a4(), quiz).error,
              "Student s2 of participation b is not in the student box");
    DB::students->put("s2", record({{"id", "s2"}, {"name", "Duo"}, {"team", "t1"}}));
    EXPECT_EQ(generateParticipantPrint(PageFormat::a4(), quiz).error,
              "Student s2 of participation b has no \"morvaneId\" text");
}

// The team points: the standings as given, the count of every announced program in the title.
class TeamPoints : public FestBoxes {
protected:
    Standings standings(int teams) {
        Standings list;
        for (int i = 1; i <= teams; ++i) {
            StandingsEntry entry{TeamObj(record({{"id", QString::number(i)},
                                                 {"campusId", "C" + QString::number(i)},
                                                 {"name", rowName(i)}})),
                                 {}};
            for (std::size_t k = 0; k < entry.points.size(); ++k)
                entry.points[k] = 1000 * static_cast<int>(k) + i;
            list.push_back(entry);
        }
        return list;
    }
};

TEST_F(TeamPoints, SplitsAndTitle) {
    addProgram("p1", "A", "senior", "s", "1");
    addProgram("p2", "B", "minor", "s", "1");
    addProgram("p3", "C", "zz", "s", "1");
    addProgram("p4", "D", "senior", "s", "0");
    // The Part's one or two pages carry no number; filled pages number every page.
    const PageFormat a4 = PageFormat::a4();
    struct Case {
        const char* format;
        PageFormat page;
        int teams;
        std::vector<int> wrapped;  // teams whose name wraps
        std::vector<int> perPage;
        bool numbered;
    };
    const Case cases[] = {
        {"A4", a4, 0, {}, {0}, false},
        {"A4", a4, 18, {}, {18}, false},
        {"A4", a4, 19, {}, {19, 0}, false},
        {"A4", a4, 25, {}, {19, 6}, false},
        {"A4", a4, 60, {}, {19, 22, 19}, true},
        {"A4", a4, 25, {2, 3, 4, 5, 6, 7}, {17, 8}, true},
        {"A4 landscape", a4.landscape(), 25, {}, {11, 11, 3}, true},
        // Five full pages leave no room for the line under the last table: a sixth page takes
        // it with the last rows, at least three of them.
        {"Letter landscape",
         PageFormat::letter().landscape(),
         60,
         {},
         {12, 12, 12, 12, 9, 3},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + ", " + std::to_string(c.teams) + " teams, " +
                     std::to_string(c.wrapped.size()) + " wrapped");
        Standings list = standings(c.teams);
        for (int i : c.wrapped) list[i - 1].team.name = wrappedName(i);
        const Document document = generateTeamScorePrint(c.page, list, QStringLiteral("senior"));
        ASSERT_TRUE(document.ok()) << document.error.toStdString();
        const PdfContent pdf = readPdf(document.pdf);
        expectPages(pdf, c.page, c.teams, "SENIOR - Team Points (After 3 Results)", c.numbered);
        EXPECT_EQ(rowsPerPage(pdf), c.perPage);
        // How ties are ordered, under the table of the last page only.
        const QString tieNote = QStringLiteral("Teams with equal points are listed by name.");
        for (std::size_t i = 0; i < pdf.pages.size(); ++i)
            EXPECT_EQ(pdf.pages[i].text.contains(tieNote), i + 1 == pdf.pages.size()) << i;
        if (c.teams == 25 && c.wrapped.empty() && c.page.width == a4.width) {
            // Row 25: its campusId and the "senior" total (column 4 of 6).
            EXPECT_TRUE(pdf.pages[1].text.contains(QRegularExpression("Row-25\\s+C25\\s+4025\\b")));
        }
    }
    DB::program->put("p1", record({{"id", "p1"}, {"resultAnnounced", "0"}}));
    DB::program->put("p2", record({{"id", "p2"}, {"resultAnnounced", "0"}}));
    DB::program->put("p3", record({{"id", "p3"}, {"resultAnnounced", "0"}}));
    const PdfContent pdf = readPdf(
        generateTeamScorePrint(PageFormat::a4(), standings(1), QStringLiteral("junior")).pdf);
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_TRUE(pdf.pages[0].text.contains("JUNIOR - Team Points (After 0 Results)"));
    EXPECT_TRUE(pdf.pages[0].text.contains(QRegularExpression("Row-01\\s+C1\\s+3001\\b")));
}

// A rendered page: the header row grey, the body white, rules around the table and between its
// columns, the table set in from the page margins.
TEST_F(ParticipantList, RenderedTable) {
    const Document document = generateParticipantPrint(PageFormat::a4(), program(2));
    ASSERT_TRUE(document.ok());
    constexpr double scale = 4;  // pixels per point
    const QImage page = renderPage(document.pdf, 0, scale);
    ASSERT_FALSE(page.isNull());
    auto grey = [&](double x, double y) {
        return qGray(page.pixel(int(x * scale), int(y * scale)));
    };
    // Down the first column, left of the text: the table's top rule, the header row, the rule
    // under it, a white body row.
    const double x = 44;
    double y = 155;  // below the header image (20 + 20 + 555.3 / 5)
    while (y < 600 && grey(x, y) > 128) y += 0.25;
    const double top = y;
    ASSERT_LT(top, 600) << "no table found";
    EXPECT_NEAR(grey(x, top + 4), 238, 3);
    y = top + 2;
    while (y < 700 && grey(x, y) > 128) y += 0.25;
    const double headerBottom = y;
    EXPECT_GT(headerBottom - top, 20);
    EXPECT_EQ(grey(x, headerBottom + 4), 255);
    // The left rule of the table at 40 pt, nothing outside it.
    EXPECT_LT(grey(40, top + 10), 128);
    EXPECT_EQ(grey(36, top + 10), 255);
    EXPECT_EQ(grey(PageFormat::a4().width - 36, top + 10), 255);
    EXPECT_LT(grey(PageFormat::a4().width - 40, top + 10), 128);
}

// Names in Malayalam and Arabic are drawn with the vendored Noto faces, shaped: the ink of the
// name spans the width of the shaped text, not that of its characters set one by one, and no
// face but the vendored ones is embedded.
TEST_F(FestBoxes, MalayalamAndArabicNamesAreShaped) {
    const QStringList vendored = {"LiberationSans",          "LiberationSans-Bold",
                                  "PlayfairDisplay-Regular", "NotoSansMalayalam-Regular",
                                  "NotoSansMalayalam-Bold",  "NotoSansArabic-Regular",
                                  "NotoSansArabic-Bold"};
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("ശ്രീലക്ഷ്മി മേനോൻ"), "NotoSansMalayalam-Regular"},
        {QStringLiteral("فاطمة عبد الرحمن"), "NotoSansArabic-Regular"},
    };
    for (const auto& [name, face] : cases) {
        SCOPED_TRACE(face.toStdString());
        TearDown();
        SetUp();
        addProgram("p1", "Script", "senior");
        addStudent("s1", name, "", "");  // the name is the only ink in its row
        addParticipation("a", "p1", "s1");
        const Document document =
            generateParticipantPrint(PageFormat::a4(), ProgramObj(*DB::program->get("p1")));
        ASSERT_TRUE(document.ok()) << document.error.toStdString();

        const QStringList fonts = pdfFontNames(document.pdf);
        EXPECT_TRUE(fonts.contains(face)) << fonts.join(' ').toStdString();
        for (const QString& font : fonts)
            EXPECT_TRUE(vendored.contains(font)) << "machine font " << font.toStdString();

        constexpr double scale = 4;
        const QImage page = renderPage(document.pdf, 0, scale);
        ASSERT_FALSE(page.isNull());
        auto dark = [&](int px, int py) { return qGray(page.pixel(px, py)) < 160; };
        // The body row lies between the second and the third rule down the first column.
        std::vector<int> rules;
        for (int py = int(155 * scale); py < page.height() && rules.size() < 3; ++py) {
            if (dark(int(44 * scale), py) && !dark(int(44 * scale), py - 1)) rules.push_back(py);
        }
        ASSERT_EQ(rules.size(), 3u);
        int left = page.width(), right = -1;
        for (int px = int(41 * scale); px < page.width() - int(41 * scale); ++px) {
            int inked = 0;
            const int rowTop = rules[1] + 3, rowBottom = rules[2] - 2;
            for (int py = rowTop; py < rowBottom; ++py) inked += dark(px, py);
            if (inked > 0 && inked < rowBottom - rowTop) {  // not a rule across the row
                left = std::min(left, px);
                right = std::max(right, px);
            }
        }
        ASSERT_GT(right, left) << "no ink in the row";
        const double inkWidth = (right - left + 1) / scale;

        // Measured in the vendored faces themselves, whatever faces the machine has.
        static const bool facesLoaded = [] {
            for (const char* file : {"LiberationSans-Regular.ttf", "NotoSansMalayalam-Regular.ttf",
                                     "NotoSansArabic-Regular.ttf"})
                if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + file) < 0)
                    return false;
            return true;
        }();
        ASSERT_TRUE(facesLoaded);
        QFont font;
        font.setFamilies({"Liberation Sans", "Noto Sans Malayalam", "Noto Sans Arabic"});
        font.setPixelSize(12);
        const QFontMetricsF metrics(font);
        const double shaped = metrics.horizontalAdvance(name);
        double oneByOne = 0;
        for (QChar c : name) oneByOne += metrics.horizontalAdvance(QString(c));
        ASSERT_GT(std::abs(oneByOne - shaped), 6) << "the name does not tell shaping apart";
        EXPECT_NEAR(inkWidth, shaped, 2.5) << "set one by one: " << oneByOne;

        // The text layer gives the name back as typed.
        const auto text = pdfToText(document.pdf);
        ASSERT_TRUE(text) << "pdftotext cannot run";
        EXPECT_TRUE(normalised(*text).contains(name.normalized(QString::NormalizationForm_C)))
            << text->toStdString();
    }
}

// Every name, team and program comes back from the file's text exactly, in each script, through
// poppler and through pdfium, and the file describes itself. A document per script, as the
// office prints one program at a time (pdftotext reads a page in the direction most of its
// letters run).
TEST_F(FestBoxes, TextLayerAndDescriptionInEveryScript) {
    struct Case {
        const char* script;
        const char* program;
        std::vector<const char*> names;
        const char* team;
    };
    const Case cases[] = {
        {"Latin",
         "Élocution Française",
         {"Zoë Ångström", "José Núñez", "Anandu Nair"},
         "Café Lumière House 2"},
        {"Malayalam",
         "മാപ്പിളപ്പാട്ട്",
         {"ശ്രീലക്ഷ്മി ബഷീർ", "ക്ഷേത്ര പ്രസാദ്", "മുഹമ്മദ് ഫൈസൽ"},
         "ദാറുൽ ഹുദാ കാമ്പസ് 3"},
        {"Arabic",
         "الخطابة العربية",
         {"الأمين", "فاطمة عبد الرحمن", "عبد الله لالا"},
         "كلية النور 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TearDown();
        SetUp();
        addProgram("p1", QString::fromUtf8(c.program), "minor", "s", "1");
        addTeam("t1", QString::fromUtf8(c.team));
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const QString id = QString::number(i + 1);
            addStudent("s" + id, QString::fromUtf8(c.names[i]), "t1", "M" + id);
            addParticipation("a" + id, "p1", "s" + id, id, "a");
        }
        const Document result = generateResultPrint(PageFormat::a4(), "p1");
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        const auto text = pdfToText(result.pdf);
        ASSERT_TRUE(text) << "pdftotext cannot run";
        // The same text as poppler reads it and as pdfium (Chrome, Edge, Qt Pdf) does.
        QString pdfium;
        for (const PdfPage& page : readPdf(result.pdf).pages) pdfium += page.text;
        QStringList expected{QString::fromUtf8(c.program), QString::fromUtf8(c.team)};
        for (const char* name : c.names) expected << QString::fromUtf8(name);
        for (const QString& got : {normalised(*text), normalised(pdfium)}) {
            for (const QString& want : expected)
                EXPECT_TRUE(got.contains(want.normalized(QString::NormalizationForm_C)))
                    << want.toStdString() << " not in:\n"
                    << got.toStdString();
            // Letters, never the presentation forms of Arabic.
            for (QChar ch : got) EXPECT_FALSE(ch.unicode() >= 0xFB50 && ch.unicode() <= 0xFEFC);
        }

        const QString name =
            QStringLiteral("Result – %1 (Minor)").arg(QString::fromUtf8(c.program));
        EXPECT_EQ(result.name, name);
        auto info = pdfInfo(result.pdf);
        EXPECT_EQ(info["Title"], name);
        EXPECT_EQ(info["Author"], QStringLiteral("Zelvari Software"));
        EXPECT_EQ(info["Subject"], QStringLiteral("Result of program p1"));
        EXPECT_FALSE(info["CreationDate"].isEmpty());
        EXPECT_EQ(info["Tagged"], QStringLiteral("yes"));
        EXPECT_TRUE(result.pdf.contains("/Lang (en)"));
        // The structure a screen reader reads: a heading, the section line, then a table of a
        // header row and one row per name, each row of six cells.
        const QStringList structure = pdfStructure(result.pdf);
        ASSERT_GE(structure.size(), 4);
        EXPECT_EQ(structure.mid(0, 4), (QStringList{"Document", "  H1", "  P", "  Table"}));
        EXPECT_EQ(structure.count("    TR"), 1 + int(c.names.size()));
        EXPECT_EQ(structure.count("      TH"), 6);
        EXPECT_EQ(structure.count("      TD"), 6 * int(c.names.size()));
    }
    // The other two documents are named and described alike.
    const Document list =
        generateParticipantPrint(PageFormat::a4(), ProgramObj(*DB::program->get("p1")));
    EXPECT_EQ(list.name, QStringLiteral("Participants – الخطابة العربية (Minor)"));
    EXPECT_EQ(pdfInfo(list.pdf)["Subject"], QStringLiteral("Participant list of program p1"));
    const Document teams = generateTeamScorePrint(PageFormat::a4(), {}, QStringLiteral("junior"));
    EXPECT_EQ(teams.name, QStringLiteral("Team points – Junior"));
    EXPECT_EQ(pdfInfo(teams.pdf)["Title"], QStringLiteral("Team points – Junior"));
}

// A footnote stands under the table of the last page only; a last page too full for it gives up
// rows to a further page, which keeps at least three.
TEST(TableFootnote, UnderTheTableOfTheLastPage) {
    const QString note =
        QStringLiteral("Teams with equal points are ordered by their first places.");
    auto document = [&](int rows) {
        print::TableDocument table;
        table.title = QStringLiteral("ALL - Team Points (After 3 Results)");
        table.useTeamTitle = true;
        table.columns = {QStringLiteral("Team Name"), QStringLiteral("Team ID"),
                         QStringLiteral("Point")};
        for (int i = 1; i <= rows; ++i)
            table.rows.push_back({rowName(i), QStringLiteral("C%1").arg(i), QString::number(i)});
        table.runs = {rows};
        table.footnote = note;
        return print::writeTableDocument(PageFormat::a4(), table);
    };
    struct Case {
        int rows;
        std::vector<int> perPage;
    };
    // 22 rows fill an A4 page of team points; the footnote needs the room of one more.
    const Case cases[] = {{5, {5}}, {21, {21}}, {22, {19, 3}}, {30, {22, 8}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        const Document built = document(c.rows);
        ASSERT_TRUE(built.ok()) << built.error.toStdString();
        const PdfContent pdf = readPdf(built.pdf);
        EXPECT_EQ(rowsPerPage(pdf), c.perPage);
        for (std::size_t i = 0; i < pdf.pages.size(); ++i) {
            const QString& text = pdf.pages[i].text;
            const bool last = i + 1 == pdf.pages.size();
            EXPECT_EQ(text.contains(note), last) << text.toStdString();
            if (last) {
                // Below the last row.
                EXPECT_GT(text.indexOf(note), text.lastIndexOf(QStringLiteral("Row-")));
                EXPECT_LE(pdf.pages[i].textBounds.bottom(), PageFormat::a4().height - 20 + 0.5);
            }
        }
    }
}

}  // namespace

// The champions document as the stage reads it: places shared by equal points (1, 1, 1, 4),
// equal points by name and then id (naturally: S2 before S10), each with the team's name and
// the Morvane ID.
TEST_F(FestBoxes, ChampionsDocumentListsPlaceNameTeamIdAndPoints) {
    addTeam("t1", "Darul Huda");
    addTeam("t2", "Noor Campus 2");
    addProgram("p1", "Elocution", "junior");
    addProgram("p2", "Essay", "junior");
    addProgram("p3", "Group Song", "junior", "g");
    const struct {
        const char* id;
        const char* name;
        const char* team;
        const char* morvaneId;
        const char* program;
        const char* rank;
    } entries[] = {
        {"S10", "Zainab Abdulla", "t1", "MV2410", "p1", "2"},
        {"S2", "Zainab Abdulla", "t2", "MV2402", "p2", "2"},
        {"S3", "Anu", "t1", "MV2403", "p1", "1"},
        {"S4", "Bilal", "t2", "MV2404", "p2", "3"},
        {"S5", "Chitra", "t1", "MV2405", "p3", "1"},  // a group program: no champion's points
    };
    int n = 0;
    for (const auto& e : entries) {
        addStudent(e.id, e.name, e.team, e.morvaneId);
        addParticipation(QString::number(++n), e.program, e.id, e.rank, "aplus");
    }
    addParticipation("9", "p2", "S3", "3", "aplus");
    setPoint("1-aplus-ind", "10");
    setPoint("2-aplus-ind", "13");
    setPoint("3-aplus-ind", "3");

    std::vector<ChampionRow> rows = championRows(*DB::programList, *DB::program, *DB::students,
                                                 PointTable::read(*DB::rankPoint), "junior");
    nameChampionTeams(rows, *DB::campus);
    const Document document = generateChampionsPrint(PageFormat::a4(), rows, "junior", true);
    ASSERT_TRUE(document.ok()) << document.error.toStdString();
    EXPECT_EQ(document.name, "Champions – Junior");
    const auto text = pdfToText(document.pdf);
    ASSERT_TRUE(text) << "pdftotext cannot run";
    EXPECT_TRUE(text->contains("Champions – Junior")) << text->toStdString();
    const QString flat = text->simplified();
    const QStringList lines = {"Place Name Team Morvane ID Points", "1 Anu Darul Huda MV2403 13",
                               "1 Zainab Abdulla Noor Campus 2 MV2402 13",
                               "1 Zainab Abdulla Darul Huda MV2410 13",
                               "4 Bilal Noor Campus 2 MV2404 3"};
    qsizetype at = 0;
    for (const QString& line : lines) {
        const qsizetype found = flat.indexOf(line, at);
        EXPECT_GE(found, 0) << line.toStdString() << " in " << flat.toStdString();
        if (found >= 0) at = found + line.size();
    }
    EXPECT_FALSE(flat.contains("Chitra"));

    // Without a point table the line under the title says why every figure is 0.
    const Document zeros = generateChampionsPrint(PageFormat::a4(), rows, "junior", false);
    ASSERT_TRUE(zeros.ok());
    EXPECT_TRUE(
        pdfToText(zeros.pdf).value_or("").simplified().contains("No points configured yet"));
}
