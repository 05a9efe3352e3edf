// Certificates: who gets one by the office's rule and in which order, their numbers across
// reprints and restarts, the certificate layout's checks and file, and the drawn certificates read
// back through poppler (their texts in every script, the alignment page's boxes where the layout
// puts them).

#include "functions/certificates/certificates.h"

#include <boxstore/value.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "fest_fixture.h"
#include "functions/print/certificates.h"
#include "models/db.h"

namespace {

using Json = nlohmann::ordered_json;

// Both lists replace the rule's defaults, so an empty list means that no place, or no grade, earns
// a certificate.
CertificateRule rule(QStringList places, QStringList grades) {
    CertificateRule r;
    r.places = std::move(places);
    r.grades = std::move(grades);
    return r;
}

TEST(CertificateRule, AwardsThePlacesAndGradesTheRuleNames) {
    const CertificateRule byDefault;
    const CertificateRule placesOnly = rule({"1"}, {});
    const CertificateRule wide = rule({"1", "2", "3"}, {"aplus", "a", "bplus"});
    // Each case points at one of the rules declared above, so those rules have to stay in scope
    // until the loop has run.
    struct Case {
        const CertificateRule* rule;
        const char* rank;
        const char* grade;
        Award award;
    };
    // Place and grade are judged separately, and the half that is not earned stays empty: rank "3"
    // with grade "b" gives {"3", ""}. The rank is compared as a number and the award carries its
    // plain form, so "01" comes back as "1" and "00" counts as no place, like "0".
    const Case cases[] = {
        {&byDefault, "1", "aplus", {"1", "aplus"}},
        {&byDefault, "3", "b", {"3", ""}},
        {&byDefault, "0", "a", {"", "a"}},       // no place, an A grade
        {&byDefault, "0", "bplus", {"", ""}},    // neither
        {&byDefault, "4", "nograde", {"", ""}},  // a rank the rule does not name
        {&byDefault, "01", "", {"1", ""}},       // ranks are whole numbers
        {&byDefault, "00", "aplus", {"", "aplus"}},
        {&byDefault, "x", "A+", {"", ""}},  // no number, and grades are stored values
        {&placesOnly, "1", "aplus", {"1", ""}},
        {&placesOnly, "2", "aplus", {"", ""}},
        {&wide, "0", "bplus", {"", "bplus"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rank) + " " + c.grade);
        EXPECT_EQ(awardOf(*c.rule, c.rank, c.grade), c.award);
    }
    // An empty text from ruleError means that the rule is accepted. A refusal quotes the offending
    // value or says what is wrong with it.
    EXPECT_TRUE(ruleError(byDefault).isEmpty());
    EXPECT_TRUE(ruleError(rule({}, {})).isEmpty());  // nobody gets one: allowed
    EXPECT_TRUE(ruleError(rule({"4"}, {})).contains("\"4\""));
    EXPECT_TRUE(ruleError(rule({}, {"nograde"})).contains("nograde"));
    EXPECT_TRUE(ruleError(rule({"1", "1"}, {})).contains("twice"));
}

// Gives each test the same small fest. Under the default rule p1 yields four certificates (a1 to
// a4), a5 earns nothing and p2 yields one, so the counts in the tests start from five. Changing a
// rank or a grade here shifts the expected orders and numbers in nearly every test below.
class Certificates : public FestBoxes {
protected:
    void SetUp() override {
        // The base set-up runs first, because the records added below go into the fest's boxes.
        FestBoxes::SetUp();
        addTeam("t1", "Darul Huda Islamic Academy, Chemmad Campus");  // 43 characters
        addTeam("t2", "كلية النور 2");
        addProgram("p1", "Elocution", "subjunior");
        addProgram("p2", "Group Song", "senior", "g");
        addStudent("s1", "Zara", "t1", "M1");
        addStudent("s2", "ശ്രീലക്ഷ്മി ബഷീർ", "t2", "M2");
        addStudent("s3", "anna", "t1", "M3");
        addStudent("s4", "Bilal", "t2", "M4");
        addStudent("s5", "Chitra", "t1", "M5");
        // Box order is not the printed order.
        addParticipation("a1", "p1", "s1", "0", "aplus");  // grade only
        addParticipation("a2", "p1", "s2", "2", "b");      // place only
        addParticipation("a3", "p1", "s3", "0", "a");      // grade only, sorts before Zara
        addParticipation("a4", "p1", "s4", "1", "aplus");  // both
        addParticipation("a5", "p1", "s5", "0", "bplus");  // nothing
        addParticipation("g1", "p2", "s4", "1", "a");      // a group named by its student
    }

    // The students in the list's own order, so one comparison checks both who is listed and in
    // which order. Certificates that cannot be printed are included, unlike in printable().
    static QStringList names(const CertificateList& list) {
        QStringList out;
        for (const Certificate& c : list.certificates) out << c.student;
        return out;
    }
};

TEST_F(Certificates, AProgramListsWhoEarnsOneInRankThenNameOrder) {
    const CertificateList list = certificatesOf({"p1"}, CertificateRule());
    EXPECT_TRUE(list.problems.isEmpty()) << list.problems.join('\n').toStdString();
    // The places come first: a4 with 1, then a2 with 2. The placeless follow by name without
    // regard to case, so "anna" stands before "Zara" although a capital Z sorts lower as a
    // character. The grade plays no part: anna's A precedes Zara's A+.
    EXPECT_EQ(names(list), QStringList({"Bilal", "ശ്രീലക്ഷ്മി ബഷീർ", "anna", "Zara"}));
    const Certificate& first = list.certificates[0];
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(first.award, (Award{"1", "aplus"}));
    EXPECT_EQ(first.program, "Elocution");
    EXPECT_EQ(first.section, "Sub Junior");
    EXPECT_EQ(first.team, "كلية النور 2");
    // The certificate carries the full team name, whereas the result document shortens names of
    // more than thirty characters.
    EXPECT_EQ(list.certificates[2].team, "Darul Huda Islamic Academy, Chemmad Campus");  // whole
    // The stored grade of a2 is "b", which the default rule does not name, so only the place is
    // awarded.
    EXPECT_EQ(list.certificates[1].award, (Award{"2", ""}));

    // Another rule, other certificates; a group program names its participation's student.
    const CertificateList strict = certificatesOf({"p2", "p1"}, rule({"1"}, {}));
    // Only first places count under this rule, which leaves g1 and a4, both held by Bilal. The
    // programs come in the order they were asked for, p2 before p1.
    EXPECT_EQ(names(strict), QStringList({"Bilal", "Bilal"}));
    EXPECT_EQ(strict.certificates[0].program, "Group Song");
}

TEST_F(Certificates, ParticipantsWithoutANameAndProgramsThatCannotBeReadAreReported) {
    addStudent("s6", "", "t1", "M6");
    addParticipation("a6", "p1", "s6", "3", "c");
    addParticipation("a7", "p1", "gone", "0", "a");
    addParticipation("x1", "p9", "s1", "1", "a");  // no program record
    // The program ids are gathered from the participations themselves, which is how p9 gets into
    // the list although it has no record in the program box.
    const CertificateList list =
        certificatesOf(programsWithCertificates(CertificateRule()), CertificateRule());
    // An assertion that ends the test, since the lines below index into the problems. They come in
    // the order of the certificates: a6 has place 3 and so precedes the placeless a7, and p9 comes
    // after p1.
    ASSERT_EQ(list.problems.size(), 3) << list.problems.join('\n').toStdString();
    EXPECT_TRUE(list.problems[0].contains("a6") && list.problems[0].contains("no name"));
    EXPECT_TRUE(list.problems[1].contains("a7") && list.problems[1].contains("gone"));
    EXPECT_TRUE(list.problems[2].contains("p9"));
    // Listed (the register lists them) but not printable.
    EXPECT_EQ(list.certificates.size(), 7u);
    // The five of the set-up plus a6 and a7 make seven. Those two have no name to print, and p9
    // adds no certificate at all, so five are left.
    EXPECT_EQ(list.printable().size(), 5u);
}

TEST_F(Certificates, NumbersStayTheSameAcrossReprintsAndRestarts) {
    const CertificateRule byDefault;
    // The result tells whether anything was added: true for the first run over an empty box, false
    // for the second, which finds a number for every certificate.
    ASSERT_TRUE(recordNumbers(*DB::certificateNumbers, *DB::programList, byDefault));
    EXPECT_FALSE(recordNumbers(*DB::certificateNumbers, *DB::programList, byDefault));
    // Numbering order: program id, then place (placeless last), then participation key.
    auto numbers = [](const CertificateList& list) {
        std::vector<std::int64_t> out;
        for (const Certificate& c : list.certificates) out.push_back(c.number);
        return out;
    };
    const CertificateList before = certificatesOf({"p1", "p2"}, byDefault);
    // Numbering runs a4 = 1, a2 = 2, then the placeless by key, a1 = 3 and a3 = 4, and g1 of p2 =
    // 5. The list is in printed order, where anna (a3) precedes Zara (a1), hence 4 before 3.
    EXPECT_EQ(numbers(before), (std::vector<std::int64_t>{1, 2, 4, 3, 5}));

    // A fixed instant, so that the dates read back after the restarts can be compared exactly.
    const QDateTime firstPrint = QDateTime::fromSecsSinceEpoch(1798000000);
    std::vector<std::pair<QString, std::int64_t>> printed;
    for (const Certificate& c : before.certificates) printed.emplace_back(c.numberKey, c.number);
    recordPrinted(*DB::certificateNumbers, printed, firstPrint);
    reopen();
    // Only the first certificate is printed again, an hour later. Its first date has to stay while
    // its last one moves, and the others keep both dates. The box is fetched through DB again
    // because reopen() has replaced what was open before.
    recordPrinted(*DB::certificateNumbers, {printed[0]}, firstPrint.addSecs(3600));
    reopen();

    const CertificateList after = certificatesOf({"p1", "p2"}, byDefault);
    EXPECT_EQ(numbers(after), numbers(before));
    EXPECT_EQ(after.certificates[0].firstPrinted, firstPrint);
    EXPECT_EQ(after.certificates[0].lastPrinted, firstPrint.addSecs(3600));
    EXPECT_EQ(after.certificates[1].lastPrinted, firstPrint);
    EXPECT_TRUE(after.certificates[1].printedBefore());

    // A changed result is another certificate, with the next number; the old one keeps its own.
    addParticipation("a2", "p1", "s2", "1", "b");
    // Now a2 and a4 share place 1 and the name decides: Bilal stays first and the changed
    // certificate is second.
    const CertificateList changed = certificatesOf({"p1"}, byDefault);
    EXPECT_EQ(changed.certificates[1].student, "ശ്രീലക്ഷ്മി ബഷീർ");
    // One past the largest recorded number, 5. The list works this out without writing it, and the
    // recordNumbers call below then stores the same figure.
    EXPECT_EQ(changed.certificates[1].number, 6);  // planned before the box holds it
    EXPECT_FALSE(changed.certificates[1].printedBefore());
    ASSERT_TRUE(recordNumbers(*DB::certificateNumbers, *DB::programList, byDefault));
    // A number's key is participation, place and grade joined by slashes, with an empty part for
    // what was not earned. The new result therefore has the key "a2/1/", and "a2/2/" remains
    // beside it with number 2. A missing key makes at() throw, which fails the test.
    EXPECT_EQ(readNumbers(DB::certificateNumbers).at("a2/1/").number, 6);
    EXPECT_EQ(readNumbers(DB::certificateNumbers).at("a2/2/").number, 2);
}

TEST_F(Certificates, TheRecorderFollowsTheParticipationsAndTheStoredRule) {
    // Creating the recorder is enough to number the certificates that already exist: the five are
    // there before record() is called.
    CertificateNumberRecorder recorder(*DB::certificateNumbers, *DB::programList,
                                       *DB::certificateLayout);
    EXPECT_EQ(readNumbers(DB::certificateNumbers).size(), 5u);
    CertificateLayout layout = CertificateLayout::defaults();
    // With B+ in the rule, a5 earns a certificate by its grade alone. Its key has an empty place,
    // "a5//bplus", and it takes the next number, 6.
    layout.rule.grades << "bplus";
    // storeLayout answers with an error text, so an empty one means that the layout was stored.
    ASSERT_TRUE(storeLayout(*DB::certificateLayout, layout).isEmpty());
    recorder.record();  // what the next turn of the event loop does
    EXPECT_EQ(readNumbers(DB::certificateNumbers).at("a5//bplus").number, 6);
}

TEST_F(Certificates, SettlingReadsNothingUntilTheParticipationsOrTheRuleChange) {
    // The boxes are looked up at each call, because the reopen() calls between the calls replace
    // them.
    const auto settle = [] {
        settleNumbers(*DB::certificateNumbers, *DB::programList, *DB::certificateLayout);
    };
    // Read through DB each time: a restart opens the boxes again.
    const auto numbered = [](const char* key) {
        return DB::certificateNumbers->contains(boxstore::Key(key));
    };
    settle();
    EXPECT_EQ(readNumbers(DB::certificateNumbers).size(), 5u);
    // A number taken away behind the settled mark is not looked for, nor after a restart: the
    // participations and the rule stand as they were settled.
    DB::certificateNumbers->remove(boxstore::Key("a4/1/aplus"));
    settle();
    reopen();
    settle();
    // The key is still absent after two more runs, one of them after a restart. That shows that
    // settling skipped the work; a full pass would have put the number back.
    EXPECT_FALSE(numbered("a4/1/aplus"));
    // A participation changed since (a start after a crash that came before its number was
    // recorded) catches up: the new result and the missing number.
    addParticipation("a5", "p1", "s5", "3", "bplus");
    reopen();
    settle();
    EXPECT_TRUE(numbered("a4/1/aplus"));
    // Place 3 now earns a5 a certificate, but B+ is not yet in the rule, so the grade part of the
    // key is empty.
    EXPECT_TRUE(numbered("a5/3/"));
    // So does a changed rule.
    CertificateLayout layout = CertificateLayout::defaults();
    layout.rule.grades << "bplus";
    ASSERT_TRUE(storeLayout(*DB::certificateLayout, layout).isEmpty());
    settle();
    EXPECT_TRUE(numbered("a5/3/bplus"));
    // Five at first, less the one removed, plus the restored a4 and the new "a5/3/", makes six.
    // The changed rule adds "a5/3/bplus" as a seventh, since the number of the superseded award is
    // kept.
    EXPECT_EQ(readNumbers(DB::certificateNumbers).size(), 7u);
}

TEST_F(Certificates, TheRegisterListsEveryCertificateInProgramThenRankOrder) {
    // No number has been recorded yet, so this stores a4 directly with number 7 and the same time
    // as its first and last printing.
    recordPrinted(*DB::certificateNumbers, {{"a4/1/aplus", 7}},
                  QDateTime(QDate(2027, 1, 1), QTime(17, 5, 9)));
    const CertificateList list = certificateRegister(CertificateRule());
    ASSERT_EQ(list.certificates.size(), 5u);
    EXPECT_EQ(registerHeader().join(','),
              "number,programid,program,studentid,student,team,place,grade,firstPrinted,"
              "lastPrinted");
    // The row shows texts for people: the stored grade "aplus" appears as "A+" and the times are
    // written to the second. A certificate that was never printed has both time cells empty, as in
    // the next row.
    EXPECT_EQ(registerRow(list.certificates[0]),
              QStringList({"7", "p1", "Elocution", "s4", "Bilal", "كلية النور 2", "1", "A+",
                           "2027-01-01 17:05:09", "2027-01-01 17:05:09"}));
    // Numbers that the box lacks follow the largest one.
    EXPECT_EQ(registerRow(list.certificates[1]),
              QStringList({"8", "p1", "Elocution", "s2", "ശ്രീലക്ഷ്മി ബഷീർ", "كلية النور 2", "2", "",
                           "", ""}));
    // All four certificates of p1 come before the one of p2.
    EXPECT_EQ(list.certificates[4].programId, "p2");
}

TEST(CertificateLayout, RefusesBadValuesNamingTheField) {
    struct Case {
        const char* what;
        std::function<void(CertificateLayout&)> change;
        const char* named;
    };
    // Each change breaks one thing in an otherwise valid layout. The team box moved to x = 120
    // reaches 320 mm, past the 297 mm width of A4 landscape. NaN needs its own case because every
    // ordered comparison with it is false, so a plain range check could let it through.
    const Case cases[] = {
        {"off the right edge", [](auto& l) { l.field(FieldId::Team).x = 120; },
         "Team: its box "
         "reaches 320 mm"},
        {"a landscape layout on a portrait page", [](auto& l) { l.landscape = false; },
         "Student's name: its box reaches 248.5 mm from the left edge, past the page's width of "
         "210 mm."},
        {"negative", [](auto& l) { l.field(FieldId::Date).y = -1; }, "Date: its box starts above"},
        {"no width", [](auto& l) { l.field(FieldId::Grade).width = 0; },
         "Grade: its box needs a "
         "width"},
        {"text taller than its box", [](auto& l) { l.field(FieldId::Name).size = 48; },
         "Student's name: text of 48 pt"},
        {"tiny text", [](auto& l) { l.field(FieldId::Number).size = 2; }, "Certificate number"},
        {"not a number", [](auto& l) { l.field(FieldId::Place).height = std::nan(""); }, "Place"},
        {"long text", [](auto& l) { l.text(TextId::FirstSignature) = QString(201, 'x'); },
         "First signature line"},
        {"unknown page", [](auto& l) { l.page = "a3"; }, "Page format"},
        {"rule", [](auto& l) { l.rule.places = {"5"}; }, "Rule"},
    };
    EXPECT_TRUE(layoutError(CertificateLayout::defaults()).isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CertificateLayout layout = CertificateLayout::defaults();
        // Set before the change is applied, because the boxes of the fields are only checked for
        // pre-printed paper. With designed paper the box cases would be accepted.
        layout.paper = PaperKind::PrePrinted;
        c.change(layout);
        const QString error = layoutError(layout);
        EXPECT_FALSE(error.isEmpty());
        // The message has to begin with the field's label, so that whoever reads it knows at once
        // which value to correct.
        EXPECT_TRUE(error.startsWith(QLatin1String(c.named))) << error.toStdString();
    }
    // Designed paper places no fields, so their boxes do not hold it back.
    CertificateLayout designed = CertificateLayout::defaults();
    // The default name box reaches 248.5 mm, while A5 landscape is only 210 mm wide. That is
    // accepted as long as the paper is designed and refused as soon as it is pre-printed.
    designed.page = "a5";
    EXPECT_TRUE(layoutError(designed).isEmpty());
    designed.paper = PaperKind::PrePrinted;
    EXPECT_TRUE(layoutError(designed).startsWith("Student's name"));
}

TEST_F(Certificates, ARefusedLayoutLeavesTheStoredOneWhole) {
    CertificateLayout layout = CertificateLayout::defaults();
    layout.paper = PaperKind::PrePrinted;
    layout.text(TextId::Title) = "Certificate of Excellence";
    ASSERT_TRUE(storeLayout(*DB::certificateLayout, layout).isEmpty());
    CertificateLayout bad = layout;
    // A valid change beside the invalid width. It must not reach the box either, because a layout
    // is stored as a whole or not at all.
    bad.markDuplicates = true;
    bad.field(FieldId::Section).width = 400;
    EXPECT_TRUE(storeLayout(*DB::certificateLayout, bad).startsWith("Section"));
    reopen();
    const LayoutRead stored = storedLayout(DB::certificateLayout);
    EXPECT_TRUE(stored.ok());
    EXPECT_EQ(stored.layout, layout);
}

TEST(CertificateLayout, TheFileCarriesEveryValueAndRefusesWhatIsNoLayout) {
    CertificateLayout layout = CertificateLayout::defaults();
    layout.paper = PaperKind::PrePrinted;
    layout.page = "letter";
    // The values are x, y, width and height in millimetres, the text size in points, the alignment
    // and whether the field is shown. The 12.5 checks that fractions survive the file.
    layout.field(FieldId::Name) = {10, 20, 180, 12.5, 20, FieldAlign::Left, true};
    layout.field(FieldId::Duplicate).visible = false;
    layout.rule = rule({"1", "2"}, {"aplus"});
    layout.markDuplicates = true;
    layout.text(TextId::SecondSignature) = "ജനറൽ കൺവീനർ";
    const QByteArray file = layoutJson(layout);
    const LayoutRead back = readLayoutFile(file);
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    EXPECT_EQ(back.layout, layout);
    // Writing the layout that was read gives the same bytes, so a file does not change by being
    // loaded and saved.
    EXPECT_EQ(layoutJson(back.layout), file);

    const Json j = Json::parse(file.toStdString());
    // Applies one edit to a fresh copy of the valid file, so that no case sees the change of
    // another. Despite the name, the edit may also add or replace a member.
    auto without = [&](auto erase) {
        Json copy = j;
        erase(copy);
        return QByteArray::fromStdString(copy.dump());
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* named;
    };
    const Case cases[] = {
        {"not JSON", "{\"paper\":", "not JSON"},
        {"a member missing", without([](Json& c) { c["texts"].erase("title"); }), "\"title\""},
        {"an unknown member", without([](Json& c) { c["fields"]["logo"] = Json::object(); }),
         "\"logo\""},
        {"a wrong kind", without([](Json& c) { c["fields"]["team"]["x"] = "10"; }),
         "\"team\" \"x\""},
        {"an unknown alignment", without([](Json& c) { c["fields"]["date"]["align"] = "middle"; }),
         "middle"},
        {"a layout that does not fit", without([](Json& c) { c["fields"]["date"]["y"] = 300; }),
         "Date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LayoutRead read = readLayoutFile(c.bytes);
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.error.contains(QLatin1String(c.named))) << read.error.toStdString();
        // A refused file gives back the defaults and not the members read before the fault, so a
        // half-read layout cannot be taken for a real one.
        EXPECT_EQ(read.layout, CertificateLayout::defaults());
    }
}

// A page's text as compared: NFC, without the direction marks pdftotext puts around a line that
// runs right to left, one line per line of the page.
QStringList pageLines(const QByteArray& pdf, int page) {
    static const QRegularExpression marks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    // Pages are counted from 1 here, while renderPage counts from 0. If no text can be had, the
    // result is an empty list.
    QString text = pdfToText(pdf, page).value_or(QString());
    text.remove(marks);
    QStringList out;
    for (const QString& line : text.normalized(QString::NormalizationForm_C).split('\n'))
        if (!line.trimmed().isEmpty()) out << line.trimmed();
    return out;
}

TEST_F(Certificates, EachCertificatesTextsComeBackFromTheFileInEveryScript) {
    addStudent("s7", "الأمين", "t2", "M7");
    addParticipation("a8", "p1", "s7", "3", "aplus");
    addStudent("s8", "Zoë Ångström-Núñez", "t1", "M8");
    addParticipation("a9", "p1", "s8", "0", "aplus");
    CertificateLayout layout = CertificateLayout::defaults();
    layout.text(TextId::SecondSignature) = "ജനറൽ കൺവീനർ";
    const CertificateList list = certificatesOf({"p1"}, layout.rule);
    // These are pointers to certificates, so the list has to stay in scope for as long as they are
    // used.
    const auto printable = list.printable();
    // The four of the set-up plus a8 with place 3 and a9 with an A+. Each of them gets a page of
    // its own, in this order.
    ASSERT_EQ(printable.size(), 6u);
    const QDate day(2027, 2, 14);

    for (PaperKind paper : {PaperKind::Designed, PaperKind::PrePrinted}) {
        layout.paper = paper;
        const Document document =
            generateCertificates(layout, printable, day, "Certificates – Elocution");
        ASSERT_TRUE(document.ok()) << document.error.toStdString();
        const auto info = pdfInfo(document.pdf);
        EXPECT_EQ(info.at("Pages"), "6");
        EXPECT_EQ(info.at("Title"), "Certificates – Elocution");
        // A4 landscape in points: 297 mm / 25.4 x 72 = 841.89 and 210 mm / 25.4 x 72 = 595.276.
        EXPECT_TRUE(info.at("Page size").startsWith("841.89 x 595.276"))
            << info.at("Page size").toStdString();
        for (std::size_t i = 0; i < printable.size(); ++i) {
            const Certificate& c = *printable[i];
            SCOPED_TRACE(c.student.toStdString());
            const QStringList lines = pageLines(document.pdf, int(i) + 1);
            const QString all = lines.join('\n');
            EXPECT_TRUE(lines.contains(c.student)) << all.toStdString();
            // pdftotext moves a digit in a right-to-left line to where a left-to-right page puts
            // it.
            if (c.team == "كلية النور 2") {
                EXPECT_TRUE(all.contains("كلية النور")) << all.toStdString();
            } else {
                EXPECT_TRUE(lines.contains(c.team)) << all.toStdString();
            }
            EXPECT_TRUE(all.contains("Elocution")) << all.toStdString();
            EXPECT_TRUE(all.contains("Sub Junior"));
            EXPECT_TRUE(all.contains("No. " + QString::number(c.number)));
            EXPECT_TRUE(all.contains("14 February 2027"));
            if (!c.award.place.isEmpty()) {
                EXPECT_TRUE(all.contains(placeInWords(layout, c.award.place)));
            }
            if (!c.award.grade.isEmpty()) {
                EXPECT_TRUE(all.contains(gradeInWords(layout, c.award.grade)));
            }
            EXPECT_FALSE(all.contains("Duplicate"));
            // Title and signature lines are drawn on designed paper only; on pre-printed paper
            // they are left out and just the fields are placed.
            EXPECT_EQ(all.contains("ജനറൽ കൺവീനർ"), paper == PaperKind::Designed);
            EXPECT_EQ(all.contains("Certificate of Merit"), paper == PaperKind::Designed);
        }
    }

    // A reprint says so only when the layout asks for it.
    recordPrinted(*DB::certificateNumbers, {{printable[0]->numberKey, printable[0]->number}},
                  QDateTime::currentDateTime());
    // The list is read again because the dates of printing are part of each certificate, and the
    // earlier list still holds the state before the print was recorded.
    const CertificateList again = certificatesOf({"p1"}, layout.rule);
    for (bool mark : {false, true}) {
        layout.markDuplicates = mark;
        for (PaperKind paper : {PaperKind::Designed, PaperKind::PrePrinted}) {
            layout.paper = paper;
            const QByteArray pdf = generateCertificates(layout, again.printable(), day, "t").pdf;
            // Only the first certificate was recorded as printed, so page 1 carries the mark when
            // the layout asks for it and page 2 never does.
            EXPECT_EQ(pageLines(pdf, 1).contains("Duplicate"), mark);
            EXPECT_FALSE(pageLines(pdf, 2).contains("Duplicate"));
        }
    }
}

// The bounding box, in pixels, of the pixels near the colour of the fields' boxes.
QRect boxPixels(const QImage& page) {
    QRect found;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The limits are loose, so that the softened edge pixels of a reddish line still
            // count. A null rectangle united with a pixel gives that pixel, so no starting value
            // is needed, and a page without such pixels returns an empty rectangle.
            if (c.red() > 150 && c.green() < 120 && c.blue() < 110) found |= QRect(x, y, 1, 1);
        }
    return found;
}

TEST(CertificateLayout, TheAlignmentPagePutsEachFieldsBoxAtItsPosition) {
    CertificateLayout layout = CertificateLayout::defaults();
    layout.paper = PaperKind::PrePrinted;
    layout.landscape = false;  // A4 portrait, 210 x 297 mm
    // All fields are hidden first, so the page shows just the one box that a case switches on and
    // the bounding box cannot take in another.
    for (CertificateField& f : layout.fields) f.visible = false;
    const double scale = 4;  // pixels per point
    // 4 x 72 / 25.4 is about 11.34 pixels per millimetre, so the tolerance of half a millimetre
    // below is between five and six pixels.
    const double pxPerMm = scale * 72 / 25.4;
    struct Case {
        FieldId id;
        CertificateField field;
    };
    const Case cases[] = {
        {FieldId::Name, {20, 30, 120, 15, 20, FieldAlign::Centre, true}},
        {FieldId::Date, {150.5, 250, 40, 8, 10, FieldAlign::Left, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fieldInfo(c.id).label.data());
        CertificateLayout one = layout;
        one.field(c.id) = c.field;
        const Document page = generateAlignmentPage(one);
        ASSERT_TRUE(page.ok()) << page.error.toStdString();
        const QStringList lines = pageLines(page.pdf, 1);
        // The lines are joined with spaces, so that a label broken over two lines is still found.
        EXPECT_TRUE(lines.join(' ').contains(QString::fromUtf8(fieldInfo(c.id).label.data())));
        const QRect box = boxPixels(renderPage(page.pdf, 0, scale));
        ASSERT_FALSE(box.isEmpty());
        // Within half a millimetre of where the layout puts it (the line's own width aside).
        EXPECT_NEAR(box.left() / pxPerMm, c.field.x, 0.5);
        EXPECT_NEAR(box.top() / pxPerMm, c.field.y, 0.5);
        // right() is the last pixel inside a QRect, so the outer edge lies one pixel further. For
        // the name box this should come out near 20 + 120 = 140 mm, about pixel 1587.
        EXPECT_NEAR((box.right() + 1) / pxPerMm, c.field.x + c.field.width, 0.5);
        EXPECT_NEAR((box.bottom() + 1) / pxPerMm, c.field.y + c.field.height, 0.5);
    }

    // The file of a pre-printed run holds only the texts; its preview adds the grid and boxes.
    CertificateLayout run = layout;
    run.field(FieldId::Name) = cases[0].field;
    Certificate c;
    c.student = "ശ്രീലക്ഷ്മി ബഷീർ";
    const QDate day(2027, 2, 14);
    const QByteArray paper = generateCertificates(run, {&c}, day, "t").pdf;
    const QByteArray preview =
        generateCertificates(run, {&c}, day, "t", CertificateView::Preview).pdf;
    EXPECT_TRUE(boxPixels(renderPage(paper, 0, 1)).isEmpty());
    EXPECT_FALSE(boxPixels(renderPage(preview, 0, 1)).isEmpty());
    // Only the name field is visible in this layout, so the student's name has to be the one line
    // of text on the page.
    EXPECT_EQ(pageLines(paper, 1), QStringList({"ശ്രീലക്ഷ്മി ബഷീർ"}));

    // A field's text stands in its box as its alignment says.
    for (FieldAlign align : {FieldAlign::Left, FieldAlign::Centre, FieldAlign::Right}) {
        SCOPED_TRACE(int(align));
        run.field(FieldId::Name).align = align;
        const QImage page = renderPage(generateCertificates(run, {&c}, day, "t").pdf, 0, scale);
        QRect ink;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty());
        const CertificateField& f = run.field(FieldId::Name);
        const double left = ink.left() / pxPerMm, right = (ink.right() + 1) / pxPerMm;
        // For the name box from 20 mm to 140 mm the text should start at 20, be centred on 80 or
        // end at 140. The same edge or middle of the ink is measured against it.
        const double expected = align == FieldAlign::Left     ? f.x
                                : align == FieldAlign::Centre ? f.x + f.width / 2
                                                              : f.x + f.width;
        const double measured = align == FieldAlign::Left     ? left
                                : align == FieldAlign::Centre ? (left + right) / 2
                                                              : right;
        // Wider than the tolerance for the boxes, because glyphs have blank space at their sides
        // and the ink does not quite reach the edges that the text is aligned by.
        EXPECT_NEAR(measured, expected, 1.5);
    }
}

}  // namespace
