#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// MAX(ID) + 1 of the table on any connection, 1 for an empty table. Not atomic: one writer at a
// time (inside a caller's transaction it sees that transaction's own rows). Raises SqlError.
qint64 NextId(const QSqlDatabase& db, const QString& table);

// The data module's database part: it owns the one shared connection (SharedConnection) that every
// window works on. Before login the connection is closed and points at the template
// (ProgramFile("marry.ini")); after login it is open on the account's file NAME.ini
// (AccountFile). The file is an SQLite database without password; other processes may open it.
//
// Every operation that fails raises SqlError with the engine's message.
class TDataModule1 : public QObject
{
    Q_OBJECT

public:
    static inline const QString kConnectionName = QStringLiteral("SharedConnection");

    explicit TDataModule1(QObject* parent = nullptr,
                          const QString& connectionName = kConnectionName);
    ~TDataModule1() override;

    // NAME of the account's files: MD5 of the user name exactly as typed (GBK), upper-case hex.
    static QString UserDatabaseName(const QString& userName);
    // The account database file of NAME: AccountFile(NAME + ".ini").
    static QString UserDatabaseFile(const QString& name);

    // Copies the template to NAME.ini when that file does not exist yet (created = true, set
    // before the copy starts so a caller can drop a half-made file); an existing file is left
    // alone (created = false).
    void CreateUserDatabase(const QString& name, bool& created);
    // Closes the shared connection and opens it on NAME.ini. A missing or damaged file fails
    // here, at open.
    void ConnectUserDatabase(const QString& name);
    // Compacts NAME.ini into NAME.mdb, deletes NAME.ini, compacts NAME.mdb back into NAME.ini and
    // opens the shared connection on it. NAME.mdb stays; while it exists a further repair fails
    // at the first compaction, as the target of a compaction must not exist.
    void RepairUserDatabase(const QString& name);
    // Closes the shared connection and deletes the file; a failing delete is ignored.
    void DropUserDatabase(const QString& path);

    // Runs a statement written by the program itself (literals only; values from a person or
    // peer go through Statement and bind).
    void ExecSql(const QString& sql);
    // First column of the first row as an integer; NULL reads 0, a missing row or a value that
    // is not a whole number raises.
    int QueryInt(const QString& sql);
    // MAX(ID) + 1 of the table, 1 for an empty table. Not atomic: one writer at a time.
    qint64 NextId(const QString& table);

    // The shared connection (SharedConnection), open or not.
    QSqlDatabase database() const;
    // The file the shared connection points at.
    QString databaseFile() const { return m_file; }
    bool isOpen() const;

private:
    void pointAt(const QString& file);
    void compact(const QString& source, const QString& target);

    QString m_connectionName;
    QString m_file;
};
