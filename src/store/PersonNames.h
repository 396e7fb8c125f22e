#pragma once

#include <QString>
#include <QStringList>

// A task's PERSONS is the readable copy of who carries it (DISPATCH): the preparers' names
// joined by "; ". When that is longer than `limit` characters it is cut after the last whole
// name that fits and ends with "…"; a first name that alone does not fit is cut inside and ends
// with "…". The task list and the sync merge both write PERSONS through this one rule.
QString JoinPersonNames(const QStringList& names, int limit = 50);
