/*
 * Makes throwaway account databases by copying a prepared file and opening the copy on a
 * connection of its own. The empty-schema file and the settings file are each built once, on first
 * use, by function-local statics in temporary folders that last until the program ends. The
 * settings file is a copy of the empty one with ITEM and PARAM rows loaded. Each TempAccount then
 * copies its source, makes the copy writable and opens it, and on destruction closes and removes
 * its connection.
 */
#include "TempAccount.h"

#include "TemplateRows.h"
#include "store/Collation.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// The empty schema, made once per program in a folder that lasts as long as the program.
QString EmptySchemaFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.filePath(u"schema.ini"_s);
        // A fresh connection name for each build avoids clashing with any other named connection
        // in the same process.
        const QString name = u"schema-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(path);
            if (!db.open())
                qFatal("cannot create the empty account database %s", qPrintable(path));
            Schema::Create(db);
            db.close();
        }
        // The inner block destroys the QSqlDatabase handle first, because Qt warns when a
        // connection is removed while a handle to it is still alive.
        QSqlDatabase::removeDatabase(name);
        return path;
    }();
    return file;
}

// The empty schema with the template's ITEM and PARAM rows, from the files the template is
// made of (VELAMO_TEMPLATE_ROWS, the source folder of the template).
QString TemplateSettingsFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.filePath(u"settings.ini"_s);
        if (!QFile::copy(EmptySchemaFile(), path))
            qFatal("cannot copy the empty account database to %s", qPrintable(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const QString name = u"settings-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(path);
            if (!db.open())
                qFatal("cannot open %s", qPrintable(path));
            const QDir rows(QStringLiteral(VELAMO_TEMPLATE_ROWS));
            LoadRows(db, u"ITEM"_s, rows.filePath(u"items.tsv"_s));
            LoadRows(db, u"PARAM"_s, rows.filePath(u"params.tsv"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return path;
    }();
    return file;
}

// The template beside the program of the build (VELAMO_BIN_DIR).
QString ProgramTemplateFile()
{
    const QString file = QDir(qEnvironmentVariable("VELAMO_BIN_DIR")).filePath(u"marry.ini"_s);
    if (!QFileInfo::exists(file))
        qFatal("the template %s is missing: build velamo_template", qPrintable(file));
    return file;
}

} // namespace

TempAccount::TempAccount(const QString& fileName, From from)
    : m_file(QDir::isAbsolutePath(fileName) ? fileName : m_dir.filePath(fileName)),
      m_name(u"account-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // Empty and TemplateSettings copy the files built once above; ProgramTemplate stops the run
    // when the built template is missing.
    const QString source = from == From::Empty              ? EmptySchemaFile()
                           : from == From::TemplateSettings ? TemplateSettingsFile()
                                                            : ProgramTemplateFile();
    if (!QFile::copy(source, m_file))
        qFatal("cannot copy %s to %s", qPrintable(source), qPrintable(m_file));
    // The copy keeps the source's read-only mode (an installed template is read-only).
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(m_file);
    if (!m_db.open())
        qFatal("cannot open %s", qPrintable(m_file));
    QSqlQuery(u"PRAGMA synchronous = OFF"_s, m_db).exec();
    RegisterPinyinCollation(m_db);
}

TempAccount::~TempAccount()
{
    m_db.close();
    // Dropping the member's handle before removeDatabase() leaves no live handle to the
    // connection.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}
