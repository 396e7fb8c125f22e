#pragma once

#include <QSqlDatabase>
#include <QString>

// The schema this program writes. Each version has one step that leads to it from the one
// before; a database is brought up to date step by step, each step in one transaction.
int CurrentSchemaVersion();

// The schema version db carries (0: a new, empty database).
bool ReadSchemaVersion(QSqlDatabase db, int* version, QString* error);

// Brings db (whose data folder is dataDir) to CurrentSchemaVersion(). A database made by a
// newer program is refused, untouched. False with a reason on failure; the step that failed
// leaves the database as it was before that step.
bool UpgradeSchema(QSqlDatabase db, const QString& dataDir, QString* error);
