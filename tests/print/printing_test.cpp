// Printing a built document: the PDF itself as a job of a real CUPS queue (a scheduler of the
// test's own, on loopback, whose raw queue hands each job to a socket the test listens on, as a
// network printer would take it), and the pages drawn on a paged device where no CUPS is at hand.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "fest_fixture.h"
#include "functions/print/documents.h"
#include "functions/print/print_pdf.h"
#include "models/db.h"

namespace {

// Runs a CUPS client program; its standard output, or nothing when it fails.
std::optional<QString> runClient(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A CUPS scheduler in a temporary folder, listening on a free loopback port, with one raw queue
// whose device is a loopback socket the test listens on. CUPS_SERVER points at it while it runs,
// so that lp reaches it.
class PrivateCups {
public:
    static constexpr const char* kQueue = "zelvari-test";

    // Starts it; false with the reason when this machine cannot run one.
    bool start(QString& why) {
        const QString cupsd = QStandardPaths::findExecutable(
            QStringLiteral("cupsd"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
        lpadmin_ = QStandardPaths::findExecutable(
            QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (cupsd.isEmpty() || lpadmin_.isEmpty() || !print::cupsAvailable()) {
            why = QStringLiteral("cupsd, lpadmin or lp is not installed");
            return false;
        }
        if (!printer_.listen(QHostAddress::LocalHost)) {
            why = QStringLiteral("no loopback port for the printer");
            return false;
        }
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost)) {
            why = QStringLiteral("no loopback port for the scheduler");
            return false;
        }
        server_ = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
        probe.close();

        const QString root = dir_.path();
        for (const char* sub : {"spool", "cache", "state", "log"}) QDir(root).mkpath(sub);
        writeFile(root + "/cupsd.conf",
                  QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\n"
                                 "<Location />\nOrder allow,deny\nAllow 127.0.0.1\n</Location>\n"
                                 "<Policy default>\nJobPrivateAccess all\nJobPrivateValues none\n"
                                 "<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n")
                      .arg(server_));
        writeFile(root + "/cups-files.conf",
                  QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                 "StateDir %1/state\nTempDir %1/spool\n"
                                 "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                 "PageLog %1/log/page_log\nServerBin /usr/lib/cups\n"
                                 "DataDir /usr/share/cups\n")
                      .arg(root));
        scheduler_.setProcessChannelMode(QProcess::MergedChannels);
        scheduler_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root + "/cupsd.conf",
                                 QStringLiteral("-s"), root + "/cups-files.conf"});
        if (!scheduler_.waitForStarted(5000)) {
            why = QStringLiteral("cupsd does not start");
            return false;
        }
        previousServer_ = qgetenv("CUPS_SERVER");
        hadServer_ = qEnvironmentVariableIsSet("CUPS_SERVER");
        qputenv("CUPS_SERVER", server_.toUtf8());
        QElapsedTimer waited;
        waited.start();
        while (!runClient(QStringLiteral("lpstat"), {QStringLiteral("-r")})) {
            if (scheduler_.state() == QProcess::NotRunning || waited.elapsed() > 5000) {
                why = QStringLiteral("cupsd does not answer: %1")
                          .arg(QString::fromLocal8Bit(scheduler_.readAll()).trimmed());
                return false;
            }
            QThread::msleep(50);
        }
        if (!runClient(lpadmin_,
                       {QStringLiteral("-p"), QString::fromLatin1(kQueue), QStringLiteral("-E"),
                        QStringLiteral("-v"),
                        QStringLiteral("socket://127.0.0.1:%1").arg(printer_.serverPort()),
                        QStringLiteral("-m"), QStringLiteral("raw")})) {
            why = QStringLiteral("the queue cannot be added");
            return false;
        }
        return true;
    }

    ~PrivateCups() {
        if (scheduler_.state() != QProcess::NotRunning) {
            scheduler_.terminate();
            if (!scheduler_.waitForFinished(5000)) scheduler_.kill();
            scheduler_.waitForFinished(2000);
        }
        if (hadServer_)
            qputenv("CUPS_SERVER", previousServer_);
        else
            qunsetenv("CUPS_SERVER");
    }

    // What the printer received of the next job: every byte until CUPS closes the connection.
    std::optional<QByteArray> nextJob(int timeoutMs = 20000) {
        QElapsedTimer waited;
        waited.start();
        while (!printer_.hasPendingConnections() && waited.elapsed() < timeoutMs)
            printer_.waitForNewConnection(100);
        std::unique_ptr<QTcpSocket> socket(printer_.nextPendingConnection());
        if (!socket) return std::nullopt;
        QByteArray bytes;
        while (waited.elapsed() < timeoutMs) {
            if (socket->waitForReadyRead(200)) bytes += socket->readAll();
            if (socket->state() != QAbstractSocket::ConnectedState) break;
        }
        bytes += socket->readAll();
        return bytes;
    }

    // The name and the media of the queue's completed jobs, through ipptool; nothing when
    // ipptool is not installed.
    std::optional<QString> completedJobs() {
        const QString ipptool = QStandardPaths::findExecutable(QStringLiteral("ipptool"));
        if (ipptool.isEmpty()) return std::nullopt;
        const QString test = dir_.filePath(QStringLiteral("get-jobs.test"));
        writeFile(test,
                  QStringLiteral("{\nOPERATION Get-Jobs\nGROUP operation-attributes-tag\n"
                                 "ATTR charset attributes-charset utf-8\n"
                                 "ATTR naturalLanguage attributes-natural-language en\n"
                                 "ATTR uri printer-uri $uri\nATTR keyword which-jobs completed\n"
                                 "ATTR keyword requested-attributes job-name,media\n}\n"));
        return runClient(ipptool,
                         {QStringLiteral("-t"), QStringLiteral("-v"),
                          QStringLiteral("ipp://%1/printers/%2").arg(server_, kQueue), test});
    }

private:
    static void writeFile(const QString& path, const QString& text) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
    }

    QTemporaryDir dir_;
    QTcpServer printer_;
    QProcess scheduler_;
    QString server_;
    QString lpadmin_;
    QByteArray previousServer_;
    bool hadServer_ = false;
};

class Printing : public FestBoxes {
protected:
    // A result of three pages' worth of rows in Latin, Malayalam and Arabic.
    Document result(const PageFormat& format) {
        addProgram("p1", "Elocution English", "minor", "s", "1");
        addTeam("t1", QStringLiteral("كلية النور 2"));
        const QString names[] = {QStringLiteral("Anandu Nair"), QStringLiteral("ശ്രീലക്ഷ്മി ബഷീർ"),
                                 QStringLiteral("الأمين")};
        for (int i = 1; i <= 50; ++i) {
            const QString id = QString::number(i);
            addStudent("s" + id, names[i % 3] + " " + id, "t1", "M" + id);
            addParticipation(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')), "p1", "s" + id,
                             id, "a");
        }
        return generateResultPrint(format, "p1");
    }
};

TEST_F(Printing, ACupsQueueGetsTheDocumentItselfUnderItsName) {
    PrivateCups cups;
    QString why;
    if (!cups.start(why)) GTEST_SKIP() << "no CUPS scheduler of our own: " << why.toStdString();

    const Document document = result(PageFormat::a4().landscape());
    ASSERT_TRUE(document.ok()) << document.error.toStdString();
    ASSERT_GT(document.pages, 1);
    print::PrintJob job;
    job.printer = QString::fromLatin1(PrivateCups::kQueue);
    job.name = document.name;
    job.media = QStringLiteral("A4");
    const print::PrintOutcome outcome = print::submitToCups(document.pdf, document.pages, job);
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.pages, document.pages);

    const auto received = cups.nextJob();
    ASSERT_TRUE(received) << "the printer got no job";
    EXPECT_EQ(*received, document.pdf);  // the very bytes of the file, text layer and all

    // The queue names the job for the document and asked for the preview's paper.
    const auto jobs = cups.completedJobs();
    if (jobs) {
        EXPECT_TRUE(
            jobs->contains("job-name (nameWithoutLanguage) = Result – Elocution English "
                           "(Minor)"))
            << jobs->toStdString();
        EXPECT_TRUE(jobs->contains("media (keyword) = A4")) << jobs->toStdString();
    }

    // A queue that does not exist is a failure with CUPS's reason.
    job.printer = QStringLiteral("no-such-queue");
    const print::PrintOutcome refused = print::submitToCups(document.pdf, document.pages, job);
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error.isEmpty());
}

// Where the platform prints through its painter, each page is drawn on the device at the
// device's page, as vector drawing: the same pages, their size, and their look.
TEST_F(Printing, PagesDrawnOnAPagedDeviceMatchTheFile) {
    const Document document = result(PageFormat::a4());
    ASSERT_TRUE(document.ok()) << document.error.toStdString();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter device(&buffer);
        device.setResolution(600);
        device.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        const print::PrintOutcome outcome = print::printPdf(document.pdf, device);
        ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
        EXPECT_EQ(outcome.pages, document.pages);
    }
    const PdfContent printed = readPdf(buffer.data());
    ASSERT_EQ(int(printed.pages.size()), document.pages);
    for (const PdfPage& page : printed.pages) {
        EXPECT_NEAR(page.size.width(), 595.3, 1);
        EXPECT_NEAR(page.size.height(), 841.9, 1);
    }
    // Rendered alike: at 1 pixel per point, no more than a few pixels in a hundred differ by
    // more than a third of the grey scale (edges of glyphs drawn by another rasteriser).
    for (int i = 0; i < document.pages; ++i) {
        const QImage file = renderPage(document.pdf, i, 1);
        const QImage paper = renderPage(buffer.data(), i, 1);
        ASSERT_EQ(file.size(), paper.size());
        int differing = 0;
        for (int y = 0; y < file.height(); ++y)
            for (int x = 0; x < file.width(); ++x)
                differing += std::abs(qGray(file.pixel(x, y)) - qGray(paper.pixel(x, y))) > 85;
        EXPECT_LT(differing, file.width() * file.height() / 100) << "page " << i + 1;
    }
    // Not a blank device: the table's rules and text are there.
    const QImage first = renderPage(buffer.data(), 0, 1);
    int inked = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) inked += qGray(first.pixel(x, y)) < 128;
    EXPECT_GT(inked, 2000);
}

}  // namespace
