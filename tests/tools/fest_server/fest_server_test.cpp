// fest-server as the application and the other tests meet it: a real child process on a free
// loopback port, spoken to over HTTP.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "fest_server_process.h"
#include "http_client.h"

namespace {

using Json = nlohmann::ordered_json;

const QString kKey = "0123456789abcdef0123456789abcdef";
const QString kPrograms = "oldApi/api/getProgramData.php?api=" + kKey;
const QString kStudents = "oldApi/api/getStudentsData.php?api=" + kKey;
const QString kTeams = "oldApi/api/getCampusData.php?api=" + kKey;
const QString kParticipations = "participation/get.php";

// The last argument turns exceptions off: text that is not JSON gives a discarded value, which the
// notJson check below looks for.
Json parse(const QByteArray& bytes) {
    return Json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

// A file that cannot be opened reads as empty, the same as a file with nothing in it.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test a temporary directory for its state files. The servers are locals of the test
// body, so their destructors stop them before the fixture removes the directory. download() and
// control() also check the reply, so a test can use the result directly.
class FestServerTest : public ::testing::Test {
protected:
    QString statePath(const QString& name = "state.json") const { return dir_.filePath(name); }

    // Starts a server on `state` with the test key and any extra options.
    void start(FestServerProcess& server, const QStringList& extra = {},
               const QString& state = "state.json") {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(
            server.start(QStringList{"--state", statePath(state), "--api-key", kKey} + extra))
            << server.errorOutput().toStdString();
    }

    // A download's "data" array, after checking status, content type and success member.
    static Json download(const FestServerProcess& server, const QString& path) {
        const HttpReply reply = httpGet(server.url(path));
        EXPECT_EQ(reply.status, 200) << path.toStdString();
        EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
        const Json root = parse(reply.body);
        EXPECT_TRUE(root.is_object()) << path.toStdString();
        // The failure is already recorded; an empty array keeps the indexing below away from a
        // value that is not an object.
        if (!root.is_object()) return Json::array();
        // The two families of endpoints report success differently: "status" under participation/,
        // "statusMsg" under oldApi/.
        if (path.startsWith("participation/"))
            EXPECT_EQ(root.value("status", ""), "available");
        else
            EXPECT_EQ(root.value("statusMsg", ""), "AVAILABLE");
        EXPECT_TRUE(root["data"].is_array());
        return root["data"];
    }

    // For commands the server must accept. Commands expected to be refused go through
    // httpPostJson() directly, because this one insists on status 200.
    static Json control(const FestServerProcess& server, const std::string& command) {
        const HttpReply reply =
            httpPostJson(server.url("__control"), QByteArray::fromStdString(command));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return parse(reply.body);
    }

    QTemporaryDir dir_;
};

// Every record is an object with exactly these members, in this order, all texts.
void expectShape(const Json& records, const std::vector<std::string>& members) {
    for (const Json& record : records) {
        // The ordered JSON type keeps members as the server wrote them, so comparing vectors also
        // catches a changed order, not just a missing or extra name.
        std::vector<std::string> keys;
        for (const auto& item : record.items()) {
            keys.push_back(item.key());
            ASSERT_TRUE(item.value().is_string()) << item.key() << " in " << record.dump();
        }
        ASSERT_EQ(keys, members) << record.dump();
    }
}

// A later record with the same key replaces the earlier one, so an index smaller than its array
// means that a key repeats. The size checks in the sample test rest on this.
std::map<std::string, Json> byKey(const Json& records, const char* key = "id") {
    std::map<std::string, Json> index;
    for (const Json& record : records) index[record[key].get<std::string>()] = record;
    return index;
}

// Goes from the outside in: record counts, member names, unique keys, then the references between
// the four lists. The later steps look records up in the indexes built here, which is why
// uniqueness is asserted first.
TEST_F(FestServerTest, SmallSampleHasTheAdvertisedShapeAndConsistency) {
    FestServerProcess server;
    start(server);
    const Json programs = download(server, kPrograms);
    const Json students = download(server, kStudents);
    const Json teams = download(server, kTeams);
    const Json participations = download(server, kParticipations);

    ASSERT_EQ(programs.size(), 150u);
    ASSERT_EQ(students.size(), 600u);
    ASSERT_EQ(teams.size(), 12u);
    ASSERT_EQ(participations.size(), 2500u);
    expectShape(programs, {"id", "name", "section", "addedOn", "type", "isCompleted",
                           "resultDeclared", "resultAnnounced", "rules", "topics"});
    expectShape(students,
                {"id", "name", "campus", "team", "chest", "morvaneId", "section", "point"});
    expectShape(teams, {"id", "campusId", "name", "email", "status", "campusCode"});
    expectShape(participations,
                {"id", "programid", "studentid", "campusId", "rank", "grade", "codeLetter"});

    const auto programById = byKey(programs);
    const auto studentById = byKey(students);
    // Indexed by campusId and not by id, because that is the value a student's "team" refers to.
    const auto teamById = byKey(teams, "campusId");
    ASSERT_EQ(programById.size(), programs.size()) << "program ids repeat";
    ASSERT_EQ(studentById.size(), students.size()) << "student ids repeat";
    ASSERT_EQ(teamById.size(), teams.size()) << "campus ids repeat";
    ASSERT_EQ(byKey(participations).size(), participations.size()) << "participation ids repeat";

    std::map<std::string, int> sections;
    std::set<std::string> types;
    int declared = 0, announced = 0;
    for (const Json& program : programs) {
        ++sections[program["section"]];
        types.insert(program["type"].get<std::string>());
        declared += program["resultDeclared"] == "1";
        announced += program["resultAnnounced"] == "1";
    }
    // The size has to be checked before the lookups below: operator[] adds a section that is
    // missing, with count 0, and would change the number.
    EXPECT_EQ(sections.size(), 6u);
    // With 150 programs, 6 in zz leave 144 for the other five sections, each of which needs at
    // least 21.
    EXPECT_EQ(sections["zz"], 6);
    for (const char* section : {"minor", "premier", "subjunior", "junior", "senior"})
        EXPECT_GT(sections[section], 20) << section;
    EXPECT_EQ(types, (std::set<std::string>{"g", "s"}));
    // Both states must occur. The upload test searches for a program whose flag is still "0" and
    // would run off the end of the list if there were none.
    EXPECT_GT(declared, 0);
    EXPECT_LT(declared, 150);
    EXPECT_GT(announced, 0);
    EXPECT_LT(announced, 150);

    for (const Json& student : students)
        EXPECT_TRUE(teamById.count(student["team"])) << student.dump();

    const std::set<std::string> grades = {"aplus", "a", "bplus", "b", "cplus", "c", "nograde"};
    // Program id, then rank, then how many entries hold that rank. Rank "0" means no place and is
    // left out, since many entries may share it.
    std::map<std::string, std::map<std::string, int>> placesPerProgram;
    std::set<std::pair<std::string, std::string>> entries;
    int ranked = 0, graded = 0;
    for (const Json& entry : participations) {
        ASSERT_TRUE(programById.count(entry["programid"])) << entry.dump();
        ASSERT_TRUE(studentById.count(entry["studentid"])) << entry.dump();
        // An entry repeats its student's team as campusId, so the two have to agree.
        EXPECT_EQ(entry["campusId"], studentById.at(entry["studentid"])["team"]) << entry.dump();
        EXPECT_TRUE(grades.count(entry["grade"])) << entry.dump();
        const std::string rank = entry["rank"];
        ASSERT_TRUE(rank == "0" || rank == "1" || rank == "2" || rank == "3") << entry.dump();
        if (rank != "0") ++placesPerProgram[entry["programid"]][rank];
        // insert() gives false in second when the pair is already there, that is when the same
        // student appears twice in one program.
        EXPECT_TRUE(entries
                        .insert({entry["programid"].get<std::string>(),
                                 entry["studentid"].get<std::string>()})
                        .second)
            << "a student entered twice: " << entry.dump();
        ranked += rank != "0";
        graded += entry["grade"] != "nograde";
    }
    // Only ranks that occur have an entry here, so a program may leave places open, but no place
    // may be held twice.
    for (const auto& [program, places] : placesPerProgram)
        for (const auto& [rank, count] : places) EXPECT_EQ(count, 1) << program << " rank " << rank;
    EXPECT_GT(ranked, 50);
    // More grades than places means that some entries have a grade without a rank. The next check
    // wants some entries with no grade as well.
    EXPECT_GT(graded, ranked);
    EXPECT_LT(graded, 2500);

    // Names in the three scripts, and Latin-1 letters among the Latin ones.
    bool malayalam = false, arabic = false, latin1 = false;
    // The ranges are the Unicode blocks for Malayalam and Arabic and the upper part of Latin-1.
    // The encoding test needs letters of the last kind: they are what a Latin-1 body sends as
    // single bytes above 127.
    for (const Json& student : students) {
        for (const QChar ch : QString::fromStdString(student["name"])) {
            malayalam |= ch.unicode() >= 0x0D00 && ch.unicode() <= 0x0D7F;
            arabic |= ch.unicode() >= 0x0600 && ch.unicode() <= 0x06FF;
            latin1 |= ch.unicode() >= 0xC0 && ch.unicode() <= 0xFF;
        }
    }
    EXPECT_TRUE(malayalam && arabic && latin1);
}

// Each server gets a state file of its own. With a shared one the second start would read the
// first one's fest, and equal replies would prove nothing about the seed.
TEST_F(FestServerTest, SameSeedGivesTheSameFestAndAnotherSeedAnother) {
    FestServerProcess first, second, other;
    start(first, {"--seed", "7"}, "a.json");
    start(second, {"--seed", "7"}, "b.json");
    start(other, {"--seed", "8"}, "c.json");
    // Compares raw bytes, so record order, member order and spacing have to repeat as well, not
    // just the values.
    EXPECT_EQ(httpGet(first.url(kParticipations)).body, httpGet(second.url(kParticipations)).body);
    EXPECT_EQ(httpGet(first.url(kStudents)).body, httpGet(second.url(kStudents)).body);
    EXPECT_NE(httpGet(first.url(kParticipations)).body, httpGet(other.url(kParticipations)).body);

    const QByteArray a = readFile(statePath("a.json"));
    // readFile() gives empty for a missing file, so without this check two missing state files
    // would count as equal.
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(a, readFile(statePath("b.json")));
    EXPECT_NE(a, readFile(statePath("c.json")));
}

TEST_F(FestServerTest, KeyIsCheckedWhereItIsCarriedAndNeverEchoed) {
    // The key comes from the [server] section of an INI file here, not from --api-key as in the
    // other tests.
    QFile settings(statePath("settings.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(("[server]\nbase_url=http://127.0.0.1:1/\napi_key=" + kKey + "\n").toUtf8());
    // Closing writes out what QFile still buffers; the child must find the whole file when it
    // starts.
    settings.close();
    FestServerProcess server;
    ASSERT_TRUE(server.start({"--state", statePath(), "--api-key-file", statePath("settings.ini")}))
        << server.errorOutput().toStdString();

    // Kept from before the refused requests, to compare with at the end.
    const Json participations = download(server, kParticipations);
    const Json programs = download(server, kPrograms);
    const QString wrong = "fedcba9876543210fedcba9876543210";
    struct Case {
        QString path;
        bool post;
        QString key;  // "" sends no key
        int status;
    };
    // The last two rows send the right key: a GET on an upload path is still 405 and an unknown
    // path still 404.
    const Case cases[] = {
        {"oldApi/api/getProgramData.php", false, wrong, 403},
        {"oldApi/api/getStudentsData.php", false, "", 403},
        {"oldApi/api/getCampusData.php", false, wrong, 403},
        {"oldApi/api/getCampusData.php", false, kKey, 200},
        {"participation/update.php", true, wrong, 403},
        {"programs/syncResult.php", true, "", 403},
        {"programs/syncAnnounced.php", true, wrong, 403},
        {"participation/get.php", false, wrong, 200},  // carries no key: any is ignored
        {"probe", false, "", 200},
        {"participation/update.php", false, kKey, 405},
        {"no/such/path.php", false, kKey, 404},
    };
    for (const Case& c : cases) {
        HttpReply reply;
        if (c.post) {
            // Holds the fields of both kinds of upload, grade and rank for an entry and sync for a
            // program, so one form serves all three POST paths.
            QList<QPair<QString, QString>> form = {
                {"id", "1"}, {"grade", "a"}, {"rank", "1"}, {"sync", "1"}};
            // Without a key the field is left out altogether, not sent empty.
            if (!c.key.isEmpty()) form.prepend({"api", c.key});
            reply = httpPostForm(server.url(c.path), form);
        } else {
            reply = httpGet(server.url(c.key.isEmpty() ? c.path : c.path + "?api=" + c.key));
        }
        EXPECT_EQ(reply.status, c.status) << c.path.toStdString();
        // Checked for successes and refusals alike: a wrong key must not come back in any body.
        EXPECT_FALSE(reply.body.contains(wrong.toUtf8())) << c.path.toStdString();
        if (c.status == 403) {
            EXPECT_FALSE(reply.body.isEmpty());
        }
    }
    // Refused uploads changed nothing.
    EXPECT_EQ(download(server, kParticipations), participations);
    EXPECT_EQ(download(server, kPrograms), programs);
}

// Edits its own copy of the downloaded records, sends the matching uploads mixed with bad ones,
// and compares whole lists. An upload that touched any other record or member would show up, both
// before and after the restart.
TEST_F(FestServerTest, UploadsChangeTheFestAndSurviveARestart) {
    FestServerProcess server;
    start(server);
    Json programs = download(server, kPrograms);
    Json participations = download(server, kParticipations);

    // Expected after the uploads: the same records with exactly these members changed.
    std::size_t entry = 0, unsynced = 0, unannounced = 0;
    while (participations[entry]["rank"] != "0") ++entry;
    while (programs[unsynced]["resultDeclared"] != "0") ++unsynced;
    while (programs[unannounced]["resultAnnounced"] != "0") ++unannounced;
    const QString entryId = QString::fromStdString(participations[entry]["id"]);
    const QString syncId = QString::fromStdString(programs[unsynced]["id"]);
    // This may be the same program as syncId. That does no harm, because the two uploads change
    // different members.
    const QString announceId = QString::fromStdString(programs[unannounced]["id"]);
    // The entry was picked with rank "0", so rank "2" is certain to be a change even if its grade
    // was bplus already.
    participations[entry]["grade"] = "bplus";
    participations[entry]["rank"] = "2";
    programs[unsynced]["resultDeclared"] = "1";
    programs[unannounced]["resultAnnounced"] = "1";

    struct Upload {
        QString path;
        QList<QPair<QString, QString>> fields;
        std::string status;
    };
    // The refused forms follow the good ones and mostly name the same records, so a form applied
    // in part would show. With grade "a" and rank "4", storing the grade before checking the rank
    // would leave "a" where the expected list has "bplus".
    const Upload uploads[] = {
        {"participation/update.php",
         {{"id", entryId}, {"grade", "bplus"}, {"rank", "2"}},
         "success"},
        {"programs/syncResult.php", {{"id", syncId}, {"sync", "1"}}, "success"},
        {"programs/syncAnnounced.php", {{"id", announceId}, {"sync", "1"}}, "success"},
        // Refused: nothing changes.
        {"participation/update.php",
         {{"id", "no-such-id"}, {"grade", "a"}, {"rank", "1"}},
         "failed"},
        {"participation/update.php", {{"id", entryId}, {"grade", "A+"}, {"rank", "1"}}, "failed"},
        {"participation/update.php", {{"id", entryId}, {"grade", "a"}, {"rank", "4"}}, "failed"},
        {"participation/update.php", {{"id", entryId}, {"grade", "a"}}, "failed"},
        {"programs/syncResult.php", {{"id", syncId}, {"sync", "true"}}, "failed"},
        {"programs/syncAnnounced.php", {{"id", entryId + "x"}, {"sync", "0"}}, "failed"},
    };
    for (const Upload& upload : uploads) {
        QList<QPair<QString, QString>> fields = upload.fields;
        fields.prepend({"api", kKey});
        const HttpReply reply = httpPostForm(server.url(upload.path), fields);
        // A refused form also gets 200, unlike a wrong key, which gets 403; the status member in
        // the body tells success from failure.
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(parse(reply.body).value("status", ""), upload.status)
            << upload.path.toStdString() << " " << reply.body.toStdString();
    }
    EXPECT_EQ(download(server, kPrograms), programs);
    EXPECT_EQ(download(server, kParticipations), participations);

    // A restart reads the state file; --seed is ignored once the file exists.
    server.stop();
    FestServerProcess restarted;
    // Uses the same default state.json as the first server. A newly made fest would lack the
    // uploads, so the comparisons below show that the file was read back.
    start(restarted, {"--seed", "99"});
    EXPECT_EQ(download(restarted, kPrograms), programs);
    EXPECT_EQ(download(restarted, kParticipations), participations);
}

// One rule has no "times" and stands for the whole test, the other is used up by a single request.
// Participation downloads match neither rule, so they can show what the server really holds.
TEST_F(FestServerTest, FaultsFromTheCommandLineReplaceRepliesWithoutHandlingRequests) {
    FestServerProcess server;
    start(server,
          {"--fault", R"({"path":"participation/update.php","status":500,"body":"oops"})",
           "--fault", R"({"path":"oldApi/api/getProgramData.php","notJson":true,"times":1})"});
    const Json before = download(server, kParticipations);

    // The rank sent always differs from the stored one: "1" becomes "2", anything else becomes
    // "1". If the server handled the form and then replaced its reply, the comparison below would
    // fail.
    const HttpReply update = httpPostForm(server.url("participation/update.php"),
                                          {{"api", kKey},
                                           {"id", QString::fromStdString(before[0]["id"])},
                                           {"grade", "c"},
                                           {"rank", before[0]["rank"] == "1" ? "2" : "1"}});
    EXPECT_EQ(update.status, 500);
    EXPECT_EQ(update.body, "oops");
    EXPECT_EQ(download(server, kParticipations), before);

    // Fetched with httpGet() because download() would report a body that is not JSON as a failure.
    const HttpReply notJson = httpGet(server.url(kPrograms));
    EXPECT_EQ(notJson.status, 200);
    EXPECT_TRUE(parse(notJson.body).is_discarded()) << notJson.body.toStdString();
    EXPECT_EQ(download(server, kPrograms).size(), 150u);  // "times":1 was used up
}

// Sends the same student list under different headers and encodings. Whatever the bytes look like,
// decoding them in the right way must give the same records as the normal reply.
TEST_F(FestServerTest, ControlEndpointSwitchesCharsetsAndEncodings) {
    FestServerProcess server;
    start(server);
    const HttpReply normal = httpGet(server.url(kStudents));
    ASSERT_EQ(normal.status, 200);
    const Json expected = parse(normal.body);

    // The rule is a piece of a JSON object, joined to the path below; decode turns the reply into
    // text, and sameBytes says whether the body should equal the normal one byte for byte.
    struct Case {
        const char* rule;
        QByteArray contentType;
        QString (*decode)(const QByteArray&);
        bool sameBytes;
    };
    // Neither lambda captures anything, which is what lets them convert to the plain function
    // pointer in Case.
    auto latin1 = [](const QByteArray& b) { return QString::fromLatin1(b); };
    auto utf8 = [](const QByteArray& b) { return QString::fromUtf8(b); };
    // Rules about charset or content type change the header alone; those with an encoding change
    // the body too. An empty charset removes the parameter from the header. ASCII can be decoded
    // as Latin-1 because its 128 codes are the same there.
    const Case cases[] = {
        {R"("charset":"")", "application/json", utf8, true},
        {R"("encoding":"latin1")", "application/json; charset=ISO-8859-1", latin1, false},
        {R"("encoding":"latin1","charset":"")", "application/json", latin1, false},
        {R"("encoding":"ascii")", "application/json; charset=US-ASCII", latin1, false},
        {R"("contentType":"text/plain")", "text/plain", utf8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // "faults" replaces the whole list, so a rule does not carry over to the next case. The
        // first command reads {"faults":[{"path":"oldApi/api/getStudentsData.php","charset":""}]}.
        control(server, std::string(R"({"faults":[{"path":"oldApi/api/getStudentsData.php",)") +
                            c.rule + "}]}");
        const HttpReply reply = httpGet(server.url(kStudents));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.contentType, c.contentType);
        EXPECT_EQ(reply.body == normal.body, c.sameBytes);
        // The parser wants UTF-8, so the decoded text is encoded again first. Values are compared,
        // not bytes, so an escaped letter equals the same letter written out.
        EXPECT_EQ(parse(c.decode(reply.body).toUtf8()), expected);
    }
    // Latin-1 bodies really carry single bytes above 127 (not UTF-8 sequences); ASCII none.
    control(server, R"({"faults":[{"path":"*","encoding":"latin1"}]})");
    // Decoding replaces an invalid sequence with U+FFFD, so the round trip differs only when the
    // body is not valid UTF-8. A lone byte E9, for one, comes back as EF BF BD.
    EXPECT_FALSE(QString::fromUtf8(httpGet(server.url(kStudents)).body).toUtf8() ==
                 httpGet(server.url(kStudents)).body);
    control(server, R"({"faults":[{"path":"*","encoding":"ascii"}]})");
    // The cast matters where char is signed: byte E9 would be -23 there and pass as less than
    // 0x80.
    for (const char byte : httpGet(server.url(kStudents)).body)
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80);

    // An empty list removes the rules, and the reply must return to the bytes it had at the start.
    control(server, R"({"faults":[]})");
    EXPECT_EQ(httpGet(server.url(kStudents)).body, normal.body);
}

TEST_F(FestServerTest, ControlEndpointDelaysRefusesBadRulesAndLogsWithoutTheKey) {
    FestServerProcess server;
    start(server);
    const QByteArray participations = httpGet(server.url(kParticipations)).body;

    // A held-back reply is overtaken by a later request, and still arrives whole.
    control(server, R"({"faults":[{"path":"participation/get.php","delayMs":1500}]})");
    // The delayed request is sent first, so the probe can only win by overtaking it. The delay of
    // 1.5 s is far below the client's 30 s limit.
    EXPECT_EQ(firstAnswered(server.url(kParticipations), server.url("probe")), server.url("probe"));
    // The rule is still in force, so this request is held back for 1.5 s as well; the body must
    // match the one taken before the rule.
    EXPECT_EQ(httpGet(server.url(kParticipations)).body, participations);

    // A bad command answers 400 and leaves the rules as they were.
    for (const char* bad : {R"({"faults":[{"path":"probe","colour":"red"}]})",
                            R"({"faults":[{"status":500}]})", R"({"add":{"path":"probe"}})",
                            R"([1,2])", R"({"faults":[{"path":"probe","encoding":"utf-16"}]})"}) {
        // The commands are, in turn, an unknown member, a rule without a path, an "add" that is
        // not a list, a command that is not an object and an unknown encoding.
        EXPECT_EQ(httpPostJson(server.url("__control"), bad).status, 400) << bad;
    }
    // "add" appends where "faults" replaces, so the delay rule stays first and this one comes
    // second. A count of 2 also shows that none of the bad commands left a rule behind.
    const Json rules = control(server, R"({"add":[{"path":"probe","status":503,"times":2}]})");
    EXPECT_EQ(rules.value("status", ""), "success");
    const Json state = parse(httpGet(server.url("__control")).body);
    ASSERT_EQ(state["faults"].size(), 2u);
    EXPECT_EQ(state["faults"][0]["delayMs"], 1500);
    // "times":2 covers exactly two requests; the third gets the normal reply.
    EXPECT_EQ(httpGet(server.url("probe")).status, 503);
    EXPECT_EQ(httpGet(server.url("probe")).status, 503);
    EXPECT_EQ(httpGet(server.url("probe")).status, 200);

    // The log shows a form as decoded ("+" a space, %2B a plus) and never the key.
    control(server, R"({"faults":[],"clearRequests":true})");
    // The grade is no valid one, so nothing is stored, but the request is logged all the same. Its
    // space and its plus sign test both directions of the form encoding.
    const HttpReply refused =
        httpPostForm(server.url("participation/update.php"),
                     {{"api", kKey}, {"id", "1"}, {"grade", "a plus+"}, {"rank", "1"}});
    EXPECT_EQ(parse(refused.body).value("status", ""), "failed");
    const HttpReply log = httpGet(server.url("__control"));
    EXPECT_FALSE(log.body.contains(kKey.toUtf8()));
    const Json requests = parse(log.body)["requests"];
    // The list was cleared just before, and neither the clearing command nor the read of the log
    // itself counts as an entry.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "participation/update.php");
    // The decoded form leaves the key out. The raw body below keeps the order sent and shows * in
    // place of the key.
    EXPECT_EQ(requests[0]["form"], Json::parse(R"({"grade":"a plus+","id":"1","rank":"1"})"));
    EXPECT_EQ(requests[0]["body"], "api=*&id=1&grade=a+plus%2B&rank=1");
    // Lets a test see that the right key was sent without the log having to show it.
    EXPECT_EQ(requests[0]["keyMatches"], true);
    EXPECT_EQ(requests[0]["contentType"], "application/x-www-form-urlencoded; charset=utf-8");
}

// Two kinds of failure with different exit codes: 2 for options the server does not accept, 1 for
// a state file it cannot read. In neither case may it write to the state path.
TEST_F(FestServerTest, RefusesBadOptionsAndNeverOverwritesADamagedStateFile) {
    const QString state = statePath();
    const QStringList key = {"--api-key", kKey};
    // In turn: no state path, no key, an unknown sample, a negative seed, a rule that is not JSON,
    // and a rule with the unknown member "delay" (the known one is delayMs).
    const QStringList refused[] = {
        key,
        {"--state", state},
        QStringList{"--state", state, "--sample", "huge"} + key,
        QStringList{"--state", state, "--seed", "-1"} + key,
        QStringList{"--state", state, "--fault", "{not json"} + key,
        QStringList{"--state", state, "--fault", R"({"path":"probe","delay":5})"} + key,
    };
    for (const QStringList& arguments : refused) {
        EXPECT_EQ(FestServerProcess::runToExit(arguments), 2) << arguments.join(' ').toStdString();
        // The path must still be free after each refusal; a file left by one run would also change
        // the conditions for the next.
        EXPECT_FALSE(QFile::exists(state)) << arguments.join(' ').toStdString();
    }

    QFile damaged(state);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The text breaks off inside the first program, as a half-written file would, while kind and
    // version are still readable.
    damaged.write("{\"kind\":\"zelvari-fest-server-state\",\"version\":1,\"programs\":[{");
    damaged.close();
    const QByteArray before = readFile(state);
    QString error;
    EXPECT_EQ(FestServerProcess::runToExit(QStringList{"--state", state} + key, &error), 1);
    EXPECT_FALSE(error.isEmpty());
    // Byte for byte the same: the server must neither repair the file nor put a new fest in its
    // place.
    EXPECT_EQ(readFile(state), before);
}

}  // namespace

// The application object comes before the tests because the network client and its event loops
// need one. InitGoogleTest() takes its own flags out of argv.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
