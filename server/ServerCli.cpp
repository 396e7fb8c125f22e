#include "ServerCli.h"

#include "AdminEndpoint.h"
#include "SchemaUpgrade.h"
#include "ServerLog.h"
#include "VelamoServer.h"
#include "base/Settings.h"
#include "protocol/Codec.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTextStream>
#include <QUrl>

#include <httplib.h>

#include <QSocketNotifier>

#include <csignal>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char* const kDescription =
    "Velamo's companion server: the message server (UDP) and the portal (HTTP).\n"
    "\n"
    "Without a subcommand it serves until stopped (SIGINT/SIGTERM); with --check it checks\n"
    "the configuration and the database connection and exits (0: fine). Subcommands:\n"
    "  adduser NAME [PASSWORD] [--location TEXT] create an account\n"
    "  passwd NAME [PASSWORD]                    set an account's password\n"
    "  freeze NAME                               freeze an account (login answers 103)\n"
    "  push [--to NAME] --text TEXT [--url URL]  send a notice to online members through\n"
    "                                            the running server of --data\n"
    "  encode | decode                           stdin to stdout through the payload codec;\n"
    "                                            decode also takes a packed body (32 \"0\"\n"
    "                                            first) or a whole DR payload (STX ... ETX)\n"
    "\n"
    "Without PASSWORD, adduser and passwd read it as one line of standard input (without\n"
    "echo at a terminal): a password on the command line is visible to every user of the\n"
    "machine while the command runs and stays in the shell's history.\n"
    "\n"
    "Every option may also stand in DATA/server.conf, group [server], under its own name\n"
    "(udp-port=9081); the command line wins. The codec key comes from velamo.conf beside the\n"
    "program or codec-key in server.conf. Limits that stand only in server.conf:\n"
    "  document-limit=16777216        bytes of one member's sync document, decoded\n"
    "  decode-memory=67108864         bytes all sync posts being decoded may hold at once\n"
    "  http-head-timeout=10           seconds a request head may take to arrive\n"
    "  http-connections-per-address=32  portal connections one address may hold open\n"
    "  http-connections=1000          portal connections open at once in all\n"
    "  http-threads=4                 threads serving the portal's connections";

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

struct Options
{
    QCommandLineOption data{QStringLiteral("data"),
                            QStringLiteral("Data folder (database, documents)."),
                            QStringLiteral("DIR")};
    QCommandLineOption database{
        QStringLiteral("database"),
        QStringLiteral("The database: velamo-server.db in the data folder (default), another "
                       "SQLite file, or postgresql://USER:PASSWORD@HOST:PORT/NAME (several "
                       "servers may share one)."),
        QStringLiteral("URL")};
    QCommandLineOption bind{QStringLiteral("bind"),
                            QStringLiteral("Address to listen on (127.0.0.1)."),
                            QStringLiteral("ADDR")};
    QCommandLineOption udpPort{QStringLiteral("udp-port"),
                               QStringLiteral("Message server port (9081; 0 picks one)."),
                               QStringLiteral("PORT")};
    QCommandLineOption httpPort{QStringLiteral("http-port"),
                                QStringLiteral("Portal port (9080; 0 picks one)."),
                                QStringLiteral("PORT")};
    QCommandLineOption shopPort{QStringLiteral("shop-port"),
                                QStringLiteral("Shop port (9082; 0 picks one)."),
                                QStringLiteral("PORT")};
    QCommandLineOption publicUrl{
        QStringLiteral("public-url"),
        QStringLiteral("Portal address as clients reach it (default from --bind and --http-port)."),
        QStringLiteral("URL")};
    QCommandLineOption tlsCert{
        QStringLiteral("tls-cert"),
        QStringLiteral("PEM certificate chain: the portal serves HTTPS (with --tls-key)."),
        QStringLiteral("FILE")};
    QCommandLineOption tlsKey{QStringLiteral("tls-key"),
                              QStringLiteral("PEM private key of --tls-cert."),
                              QStringLiteral("FILE")};
    QCommandLineOption sessionTimeout{
        QStringLiteral("session-timeout"),
        QStringLiteral("Seconds of silence that end a session (120)."), QStringLiteral("SECS")};
    QCommandLineOption sessionLifetime{
        QStringLiteral("session-lifetime"),
        QStringLiteral("Seconds after a login that end its session however busy (604800: a week)."),
        QStringLiteral("SECS")};
    QCommandLineOption maxPeersPerAddress{
        QStringLiteral("max-peers-per-address"),
        QStringLiteral("Transport peers of members logged in from one address (1024: a NAT "
                       "carries many); handshakes without a login hold at most 32 per address "
                       "and 4096 in all, for 10 s."),
        QStringLiteral("N")};
    QCommandLineOption loginBurst{
        QStringLiteral("login-burst"),
        QStringLiteral("Failed password checks an address may make at once (20); a matching "
                       "password costs nothing."),
        QStringLiteral("N")};
    QCommandLineOption loginPerMinute{
        QStringLiteral("login-per-minute"),
        QStringLiteral("Failed password checks an address regains per minute (20); past its "
                       "budget a login is refused without a check."),
        QStringLiteral("N")};
    QCommandLineOption loginFailures{
        QStringLiteral("login-failures"),
        QStringLiteral("Failures of one account from one address before it waits there, 1 s "
                       "then twice as long after each failure (3)."),
        QStringLiteral("N")};
    QCommandLineOption loginQueue{
        QStringLiteral("login-queue"),
        QStringLiteral(
            "Password checks waiting at most; beyond, a login is refused at once (256)."),
        QStringLiteral("N")};
    QCommandLineOption minVersion{QStringLiteral("min-version"),
                                  QStringLiteral("Oldest tool_version allowed to log in (2.00)."),
                                  QStringLiteral("VERSION")};
    QCommandLineOption heartbeatRule{
        QStringLiteral("heartbeat-rule"),
        QStringLiteral("Rule sent with every heartbeat answer, \"period|0|0\" (none)."),
        QStringLiteral("RULE")};
    QCommandLineOption news{
        QStringLiteral("news"),
        QStringLiteral("Reply of /cli/news.php: \"width=W<TAB>height=H<TAB>url=URL\" (none)."),
        QStringLiteral("TEXT")};
    QCommandLineOption location{QStringLiteral("location"),
                                QStringLiteral("adduser: the member's region."),
                                QStringLiteral("TEXT")};
    QCommandLineOption to{
        QStringLiteral("to"),
        QStringLiteral("push: the member to reach (all online members when absent)."),
        QStringLiteral("NAME")};
    QCommandLineOption text{QStringLiteral("text"), QStringLiteral("push: the notice."),
                            QStringLiteral("TEXT")};
    QCommandLineOption url{QStringLiteral("url"), QStringLiteral("push: the link of the notice."),
                           QStringLiteral("URL")};
    QCommandLineOption quiet{QStringLiteral("quiet"), QStringLiteral("Log nothing.")};
    QCommandLineOption check{
        QStringLiteral("check"),
        QStringLiteral("Check the configuration and the database connection, then exit.")};

    void addTo(QCommandLineParser& parser) const
    {
        parser.addOptions({data,
                           database,
                           bind,
                           udpPort,
                           httpPort,
                           shopPort,
                           publicUrl,
                           tlsCert,
                           tlsKey,
                           sessionTimeout,
                           sessionLifetime,
                           maxPeersPerAddress,
                           loginBurst,
                           loginPerMinute,
                           loginFailures,
                           loginQueue,
                           minVersion,
                           heartbeatRule,
                           news,
                           location,
                           to,
                           text,
                           url,
                           quiet,
                           check});
    }
};

bool readPort(const QCommandLineParser& parser, const QCommandLineOption& option, quint16& port)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const uint value = parser.value(option).toUInt(&ok);
    if (!ok || value > 65535) {
        err() << "not a port: " << parser.value(option) << "\n";
        return false;
    }
    port = quint16(value);
    return true;
}

bool readPositive(const QCommandLineParser& parser, const QCommandLineOption& option, int& target)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value <= 0) {
        err() << "--" << option.names().constFirst() << " wants a positive number\n";
        return false;
    }
    target = value;
    return true;
}

bool buildConfig(const QCommandLineParser& parser, const Options& o, ServerConfig& config)
{
    config.dataDir = parser.isSet(o.data) ? parser.value(o.data) : ServerConfig::defaultDataDir();
    QString error;
    if (!ApplyServerConf(config, &error)) {
        err() << error << "\n";
        return false;
    }
    auto text = [&](const QCommandLineOption& option, QString& target) {
        if (parser.isSet(option))
            target = parser.value(option);
    };
    text(o.database, config.database);
    DatabaseLocation location;
    if (!config.databaseLocation(&location, &error)) {
        err() << "--database: " << error << "\n";
        return false;
    }
    text(o.bind, config.bindAddress);
    text(o.publicUrl, config.publicUrl);
    text(o.tlsCert, config.tlsCertificate);
    text(o.tlsKey, config.tlsKey);
    if (config.tlsCertificate.isEmpty() != config.tlsKey.isEmpty()) {
        err() << "--tls-cert and --tls-key go together\n";
        return false;
    }
    text(o.minVersion, config.minToolVersion);
    text(o.heartbeatRule, config.heartbeatRule);
    text(o.news, config.news);
    if (parser.isSet(o.sessionTimeout)) {
        config.sessionTimeoutSecs = parser.value(o.sessionTimeout).toInt();
        if (config.sessionTimeoutSecs <= 0) {
            err() << "--session-timeout wants a positive number of seconds\n";
            return false;
        }
    }
    // Without a key of its own the server reads the one velamo.conf names, as the program does.
    if (config.codecKey.isEmpty())
        config.codecKey = Settings::load(QString()).codecKey;
    return readPort(parser, o.udpPort, config.udpPort) &&
           readPort(parser, o.httpPort, config.httpPort) &&
           readPort(parser, o.shopPort, config.shopPort) &&
           readPositive(parser, o.sessionLifetime, config.sessionLifetimeSecs) &&
           readPositive(parser, o.maxPeersPerAddress, config.maxPeersPerAddress) &&
           readPositive(parser, o.loginBurst, config.loginBudget.burst) &&
           readPositive(parser, o.loginPerMinute, config.loginBudget.perMinute) &&
           readPositive(parser, o.loginFailures, config.loginBudget.failuresBeforeWait) &&
           readPositive(parser, o.loginQueue, config.loginBudget.maxQueued);
}

int accountResult(AccountStore::Result result, const QString& name, const char* done)
{
    switch (result) {
    case AccountStore::Result::Ok:
        out() << done << " " << name << "\n";
        return 0;
    case AccountStore::Result::Exists:
        err() << "the account " << name << " exists already\n";
        return 2;
    case AccountStore::Result::Missing:
        err() << "there is no account " << name << "\n";
        return 2;
    case AccountStore::Result::Invalid:
        err() << "refused: names have 1-32 characters (no blanks at the ends, no \"|\"), "
                 "passwords 1-64\n";
        return 2;
    case AccountStore::Result::Failed:
        break;
    }
    err() << "the database refused the change\n";
    return 1;
}

// A password not given on the command line, where every user of the machine could read it
// (ps, /proc) and the shell's history would keep it: one line of standard input, typed
// without echo at a terminal.
QString readPassword()
{
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
        err() << "Password: " << Qt::flush;
    }
    QTextStream input(stdin);
    const QString line = input.readLine();
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err() << "\n" << Qt::flush;
    }
    return line;
}

int runAccountCommand(const QString& command, const QStringList& args, const ServerConfig& config,
                      const QString& location)
{
    QString error;
    DatabaseLocation where;
    config.databaseLocation(&where, &error); // checked when the options were read
    ServerDatabase database(where);
    if (!PrepareDataDir(config.dataDir, &error) || !database.open(&error)) {
        err() << "cannot open the database " << where.display() << ": " << error << "\n";
        return 1;
    }
    AccountStore accounts(database, config.passwordCost);
    const QString name = args.value(1);
    const bool setsPassword =
        command == QLatin1String("adduser") || command == QLatin1String("passwd");
    if (setsPassword && (args.size() == 2 || args.size() == 3)) {
        const QString password = args.size() == 3 ? args[2] : readPassword();
        if (command == QLatin1String("adduser"))
            return accountResult(accounts.addUser(name, password, location), name, "added");
        return accountResult(accounts.setPassword(name, password), name, "new password for");
    }
    if (command == QLatin1String("freeze") && args.size() == 2)
        return accountResult(accounts.setFrozen(name, true), name, "frozen");
    err() << "wrong arguments for " << command << "; see --help\n";
    return 2;
}

// What the operator's configuration names, checked without serving and without changing the
// database (its upgrade waits for the first start).
int runCheck(const ServerConfig& config)
{
    QStringList problems;
    if (QHostAddress(config.bindAddress).isNull())
        problems.append(
            QStringLiteral("the bind address %1 is no IP address").arg(config.bindAddress));
    const QUrl portal(config.portalUrl());
    if (!portal.isValid() || !portal.scheme().startsWith(QLatin1String("http")))
        problems.append(
            QStringLiteral("the public URL %1 is no web address").arg(config.portalUrl()));
    DatabaseLocation location;
    QString error;
    config.databaseLocation(&location, &error); // checked when the options were read
    const QString shown = location.display();
    int version = 0;
    if (!location.isPostgres() && !QFileInfo::exists(location.sqlitePath)) {
        out() << "database " << shown << ": none yet, made at the first start\n";
    } else if (ServerDatabase database(location); !database.check(&version, &error)) {
        problems.append(QStringLiteral("database %1: %2").arg(shown, error));
    } else {
        out() << "database " << shown << ": schema version " << version << " of "
              << CurrentSchemaVersion() << "\n";
    }
    for (const QString& problem : std::as_const(problems))
        err() << problem << "\n";
    if (!problems.isEmpty())
        return 1;
    out() << "configuration of " << config.dataDir << " is fine: " << config.bindAddress << ", udp "
          << config.udpPort << ", http " << config.httpPort << ", shop " << config.shopPort
          << ", portal " << config.portalUrl() << "\n";
    return 0;
}

int runPush(const QCommandLineParser& parser, const Options& o, const ServerConfig& config)
{
    if (!parser.isSet(o.text)) {
        err() << "push needs --text\n";
        return 2;
    }
    quint16 port = 0;
    QByteArray token;
    QString error;
    if (!AdminEndpoint::readAccess(config.dataDir, &port, &token, &error)) {
        err() << error << "\n";
        return 1;
    }
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(10, 0);
    const httplib::Headers headers{{"X-Velamo-Token", token.toStdString()}};
    const httplib::Params params{{"to", parser.value(o.to).toStdString()},
                                 {"text", parser.value(o.text).toStdString()},
                                 {"url", parser.value(o.url).toStdString()}};
    const auto result = client.Post("/push", headers, params);
    if (!result || result->status != 200) {
        err() << "the running server did not take the push\n";
        return 1;
    }
    out() << "queued for " << QString::fromStdString(result->body) << " session(s)\n";
    return 0;
}

// What an operator pastes may be a packed text, a packed body or a framed DR payload.
QByteArray packedTextOf(QByteArray input)
{
    if (input.startsWith('\x02'))
        input.remove(0, 1);
    const qsizetype etx = input.lastIndexOf('\x03');
    if (etx >= 0)
        input.truncate(etx);
    if (input.size() >= 32 && input.left(32) == QByteArray(32, '0'))
        input.remove(0, 32);
    return input;
}

int runCodec(bool encode, const QString& key)
{
    QFile input;
    QFile output;
    input.open(stdin, QIODevice::ReadOnly);
    output.open(stdout, QIODevice::WriteOnly);
    try {
        const QByteArray in = input.readAll();
        output.write(encode ? EncodeText(in, key)
                            : DecodeText(packedTextOf(in), key, kDocumentDecodeLimit));
        return 0;
    } catch (const std::exception& error) {
        err() << "does not decode: " << error.what() << "\n";
        return 1;
    }
}

// A signal handler may only do async-signal-safe things: it writes one byte to a pipe whose
// other end the event loop watches.
int signalPipe[2] = {-1, -1};

void stopOnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void quitOnSignals()
{
    if (::pipe(signalPipe) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    std::signal(SIGINT, stopOnSignal);
    std::signal(SIGTERM, stopOnSignal);
}

int serve(const ServerConfig& config)
{
    VelamoServer server(config);
    QString error;
    if (!server.start(&error)) {
        LogRefused(QStringLiteral("cannot start: %1").arg(error));
        return 1;
    }
    quitOnSignals();
    const int code = QCoreApplication::exec();
    LogInfo(QStringLiteral("stopped"));
    return code;
}

} // namespace

int RunServerCli(const QStringList& arguments)
{
    // Everything the server writes (database, journals, admin files) is its owner's alone.
    ::umask(077);
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("adduser, passwd, freeze, push, encode, decode "
                                                "or nothing to serve."),
                                 QStringLiteral("[command [args...]]"));
    const Options options;
    options.addTo(parser);
    parser.process(arguments);
    SetLogQuiet(parser.isSet(options.quiet));

    ServerConfig config;
    if (!buildConfig(parser, options, config))
        return 2;
    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (parser.isSet(options.check))
        return runCheck(config);
    if (command.isEmpty())
        return serve(config);
    if (command == QLatin1String("adduser") || command == QLatin1String("passwd") ||
        command == QLatin1String("freeze"))
        return runAccountCommand(command, args, config, parser.value(options.location));
    if (command == QLatin1String("push"))
        return runPush(parser, options, config);
    if (command == QLatin1String("encode") || command == QLatin1String("decode"))
        return runCodec(command == QLatin1String("encode"), config.payloadKey());
    err() << "unknown command " << command << "; see --help\n";
    return 2;
}
