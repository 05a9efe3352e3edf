#pragma once
// A CUPS scheduler of a test's own, for tests that print to a real queue: in a temporary folder,
// on a free loopback port, with one queue (raw, or one that knows its papers) whose device is a
// loopback socket the test listens on, as a network printer would take a job. Needs cupsd, lpadmin
// and lp; start() says why not when the machine cannot run one, and the test skips.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>

namespace test_support {

// Runs a CUPS client program; its standard output, or nothing when it fails.
inline std::optional<QString> runClient(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A CUPS scheduler in a temporary folder, listening on a free loopback port, with one queue
// whose device is a loopback socket the test listens on. CUPS_SERVER points at it while it runs,
// so that lp reaches it.
class PrivateCups {
public:
    static constexpr const char* kQueue = "zelvari-test";

    // What the queue knows of paper. Raw: nothing, as a network printer set up without a driver.
    // WithPaper: A4 (its default), A5 and Letter, listed after the same sheet as "ANSI A" as some
    // drivers do, through a driver description that hands a PDF to the device as it is, so that
    // the test still receives the job byte for byte.
    enum class Queue { Raw, WithPaper };

    explicit PrivateCups(Queue queue = Queue::Raw) : queue_(queue) {}

    // Points `printer` at the queue as a native printer; false when Qt does not find it there.
    // The CUPS library keeps the first server it was asked about for the life of the process, so
    // only a process that has not printed yet sees this scheduler (ctest runs each test in one of
    // its own).
    static bool aimAt(QPrinter& printer) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(QString::fromLatin1(kQueue));
        return printer.printerName() == QString::fromLatin1(kQueue) &&
               printer.outputFormat() == QPrinter::NativeFormat;
    }

    // Starts it; false with the reason when this machine cannot run one. A port taken between
    // choosing it and the scheduler listening on it costs another try.
    bool start(QString& why) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (startOnce(why)) return true;
            stop();
        }
        return false;
    }

    ~PrivateCups() {
        stop();
        if (hadServer_)
            qputenv("CUPS_SERVER", previousServer_);
        else
            qunsetenv("CUPS_SERVER");
    }

private:
    bool startOnce(QString& why) {
        const QString cupsd = QStandardPaths::findExecutable(
            QStringLiteral("cupsd"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
        lpadmin_ = QStandardPaths::findExecutable(
            QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (cupsd.isEmpty() || lpadmin_.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("lp")).isEmpty()) {
            why = QStringLiteral("cupsd, lpadmin or lp is not installed");
            return false;
        }
        if (!printer_.isListening() && !printer_.listen(QHostAddress::LocalHost)) {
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
        if (!savedServer_) {
            previousServer_ = qgetenv("CUPS_SERVER");
            hadServer_ = qEnvironmentVariableIsSet("CUPS_SERVER");
            savedServer_ = true;
        }
        qputenv("CUPS_SERVER", server_.toUtf8());
        QElapsedTimer waited;
        waited.start();
        while (!runClient(QStringLiteral("lpstat"), {QStringLiteral("-r")})) {
            if (scheduler_.state() == QProcess::NotRunning || waited.elapsed() > 15000) {
                why = QStringLiteral("cupsd does not answer: %1")
                          .arg(QString::fromLocal8Bit(scheduler_.readAll()).trimmed());
                return false;
            }
            QThread::msleep(50);
        }
        QStringList queue{
            QStringLiteral("-p"), QString::fromLatin1(kQueue), QStringLiteral("-E"),
            QStringLiteral("-v"),
            QStringLiteral("socket://127.0.0.1:%1/?snmp=false").arg(printer_.serverPort())};
        if (queue_ == Queue::WithPaper) {
            writeFile(root + "/paper.ppd", QString::fromLatin1(kPaperPpd));
            queue << QStringLiteral("-P") << root + "/paper.ppd";
        } else {
            queue << QStringLiteral("-m") << QStringLiteral("raw");
        }
        if (!runClient(lpadmin_, queue)) {
            why = QStringLiteral("the queue cannot be added");
            return false;
        }
        // The scheduler's default, as an office's only printer is, so that a printer made
        // without a name (the print preview's) is this queue. The scheduler's own setting, not
        // the user's.
        if (!runClient(lpadmin_, {QStringLiteral("-d"), QString::fromLatin1(kQueue)})) {
            why = QStringLiteral("the queue cannot be made the default");
            return false;
        }
        return true;
    }

    void stop() {
        if (scheduler_.state() != QProcess::NotRunning) {
            scheduler_.terminate();
            if (!scheduler_.waitForFinished(5000)) scheduler_.kill();
            scheduler_.waitForFinished(2000);
        }
    }

public:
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

    // The media of the completed job named `name`, waiting for it to complete; nothing when
    // ipptool is not installed, empty when no such job completed in time.
    std::optional<QString> mediaOf(const QString& name, int timeoutMs = 10000) {
        QElapsedTimer waited;
        waited.start();
        do {
            const std::optional<QString> jobs = completedJobs();
            if (!jobs) return std::nullopt;
            const QString named = QStringLiteral("job-name (nameWithoutLanguage) = %1\n").arg(name);
            const qsizetype at = jobs->indexOf(named);
            if (at >= 0) {
                const QString media = QStringLiteral("media (keyword) = ");
                const qsizetype from = jobs->indexOf(media, at);
                if (from < 0) return QString();
                const qsizetype start = from + media.size();
                return jobs->mid(start, jobs->indexOf(QLatin1Char('\n'), start) - start).trimmed();
            }
            QThread::msleep(100);
        } while (waited.elapsed() < timeoutMs);
        return QString();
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

    // A PostScript printer's description that takes PDF as it is ("-": no filter), with three
    // papers, one of them under two names.
    static constexpr const char* kPaperPpd =
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"PAPER.PPD\"\n"
        "*Manufacturer: \"Zelvari\"\n*Product: \"(Paper Test)\"\n*ModelName: \"Paper Test\"\n"
        "*ShortNickName: \"Paper Test\"\n*NickName: \"Paper Test\"\n"
        "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
        "*DefaultColorSpace: Gray\n*FileSystem: False\n*cupsFilter: \"application/pdf 0 -\"\n"
        "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
        "*DefaultPageSize: A4\n"
        "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
        "*PageSize A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n"
        "*PageSize AnsiA/ANSI A: \"<</PageSize[612 792]>>setpagedevice\"\n"
        "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
        "*CloseUI: *PageSize\n"
        "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
        "*DefaultPageRegion: A4\n"
        "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
        "*PageRegion A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n"
        "*PageRegion AnsiA/ANSI A: \"<</PageSize[612 792]>>setpagedevice\"\n"
        "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
        "*CloseUI: *PageRegion\n"
        "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
        "*ImageableArea A5/A5: \"0 0 420 595\"\n*ImageableArea AnsiA/ANSI A: \"0 0 612 792\"\n"
        "*ImageableArea Letter/US Letter: \"0 0 612 792\"\n"
        "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n"
        "*PaperDimension A5/A5: \"420 595\"\n*PaperDimension AnsiA/ANSI A: \"612 792\"\n"
        "*PaperDimension Letter/US Letter: \"612 792\"\n";

    Queue queue_;
    QTemporaryDir dir_;
    QTcpServer printer_;
    QProcess scheduler_;
    QString server_;
    QString lpadmin_;
    QByteArray previousServer_;
    bool hadServer_ = false;
    bool savedServer_ = false;
};

}  // namespace test_support
