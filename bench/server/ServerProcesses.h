// The servers of one benchmark run: two velamo-server processes, started as the program
// itself, on one database they share (a SQLite file, or a PostgreSQL database made in the
// cluster of VELAMO_BENCH_POSTGRES and dropped afterwards), with the members' accounts in it.
#pragma once

#include "BenchStats.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace serverbench {

constexpr int kServers = 2;
// Every simulated member has this password and the same real Argon2id hash of it.
inline const QString kPassword = QStringLiteral("bench-Pw7");

enum class Engine
{
    Sqlite,
    Postgres
};

QString memberName(int index);

// The database the servers of one run share: a SQLite file in a temporary folder, or a new
// database in the PostgreSQL cluster of VELAMO_BENCH_POSTGRES, dropped at the end.
class SharedDatabase
{
public:
    SharedDatabase(Engine engine, const QString& folder);
    ~SharedDatabase();
    bool ready() const { return m_ready; }
    const QString& error() const { return m_error; }
    // What --database takes.
    const QString& url() const { return m_url; }

    // Creates the schema and count accounts. Hashing each with the real cost would take longer
    // than the whole benchmark, so they are made with a trivial cost and then all given one
    // real hash of the shared password: a login costs exactly what it costs a member.
    bool addMembers(int count);

private:
    bool maintenanceStatement(const QString& sql);

    Engine m_engine;
    QString m_name;
    QString m_url;
    QString m_error;
    bool m_ready = true;
};

// One velamo-server process with a data folder of its own on the shared database; its log goes
// to a file, where the bound ports are read from the "listening" line.
class ServerProcess
{
public:
    ServerProcess(const QString& folder, const QString& database);
    ~ServerProcess();
    // 0 when the server did not start.
    quint16 udpPort() const { return m_udpPort; }
    // The processor time the server has used so far, all its threads together.
    double cpuSeconds() const { return processCpuSeconds(m_process.processId()); }
    QString logTail() const;

private:
    QProcess m_process;
    QString m_log;
    quint16 m_udpPort = 0;
};

// The two servers of a run on one database with count members, started after the members
// were added (so neither server upgrades the schema while the other starts).
class Cluster
{
public:
    Cluster(Engine engine, int members);
    ~Cluster() { m_servers.clear(); } // the servers end before their database is dropped
    const QString& error() const { return m_error; }
    // The server of the member with this index: members alternate between the servers.
    quint16 portFor(int index) const { return m_servers[size_t(index % kServers)]->udpPort(); }
    double cpuSeconds() const;
    // Starts measuring what uses the cores.
    void startCpuWindow();
    // The cores each part kept busy on average since startCpuWindow().
    CpuShares cpuWindow(double seconds) const;

private:
    QTemporaryDir m_folder;
    SharedDatabase m_database;
    std::vector<std::unique_ptr<ServerProcess>> m_servers;
    QString m_error;
    double m_serversAtStart = 0;
    double m_clientsAtStart = 0;
    double m_machineAtStart = 0;
};

} // namespace serverbench
