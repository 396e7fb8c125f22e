#pragma once

#include "widgets/RecordWindow.h"

class PreparerFields;

// "确定婚礼筹备人员": the preparers (PERSON) on the record-window pattern. Deleting a preparer
// deletes his assignments and rewrites the tasks' PERSONS in the same transaction; renaming
// one rewrites PERSONS of his tasks. When the window closes after a save or a delete it emits
// tasksChanged, and the main window rebuilds and reloads its task list.
class TFormPerson : public RecordWindow
{
    Q_OBJECT

public:
    explicit TFormPerson(QSqlDatabase db, QWidget* parent = nullptr);
    ~TFormPerson() override;

    void done(int result) override;

signals:
    void tasksChanged();

protected:
    void saveExtras(const QSqlDatabase& db, qint64 id) override;
    void deleteRecord(const QSqlDatabase& db, qint64 id) override;
    void print() override;

private:
    PreparerFields* m_fields;
};
