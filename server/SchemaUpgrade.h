#pragma once

#include <QSqlDatabase>
#include <QString>

class ServerDatabase;

// The schema this program writes. Each version has one step that leads to it from the one
// before; a database is brought up to date step by step, each step in one transaction.
int CurrentSchemaVersion();

// The schema version db carries (0: a new, empty database).
bool ReadSchemaVersion(const ServerDatabase& database, QSqlDatabase db, int* version,
                       QString* error);

// Brings db, a connection to database, to CurrentSchemaVersion(). A database made by a newer
// program is refused, untouched. False with a reason on failure; the step that failed leaves
// the database as it was before that step. Servers starting together on one PostgreSQL
// database take turns: the second finds the work done.
bool UpgradeSchema(const ServerDatabase& database, QSqlDatabase db, QString* error);
