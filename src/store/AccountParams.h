#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

// The account's settings by key (PARAM) and the steps the main window takes on an account it
// opens. Every key the program reads or writes is named here; the values are text. Every
// method raises SqlError.
class AccountParams
{
public:
    // The wedding date, "yyyy-MM-dd".
    static inline const QString MarryDate = QStringLiteral("MARRY_DATE");
    // "1" while the couple is to be led through the wizard.
    static inline const QString DisplayGuide = QStringLiteral("DISPLAY_GUIDE");
    // Present once the couple turned the main window's hints off.
    static inline const QString DisplayHint = QStringLiteral("DISPLAY_HINT");
    // The skin of the main window: "0" the red one, anything else the blue one.
    static inline const QString IsMan = QStringLiteral("IS_MAN");
    // "0" from a login sync until a close-time upload reached the portal, then "1".
    static inline const QString UploadSuccess = QStringLiteral("UPLOAD_SUCCESS");
    // How many seats a banquet table has unless it carries a size of its own.
    static inline const QString DeskCapacity = QStringLiteral("DESK_CAPACITY");

    explicit AccountParams(const QSqlDatabase& db) : m_db(db) {}

    // The value of the first row of key; none when the account has no such row.
    std::optional<QString> text(const QString& key) const;
    // The value as a whole number; none without a row, SqlError when it is no number.
    std::optional<qint64> integer(const QString& key) const;
    bool contains(const QString& key) const { return text(key).has_value(); }

    // Sets every row of key to value, adding the row when the account has none.
    void setValue(const QString& key, const QString& value) const;
    // Sets every row of key to value; an account without the key stays without it.
    void updateValue(const QString& key, const QString& value) const;
    // Adds the row with value only when the account has none for key.
    void addIfMissing(const QString& key, const QString& value) const;

    // Start-up: removes the task "确定婚礼预算" and its catalogue entry, which the budget
    // window took over.
    void dropRetiredTasks() const;
    // Start-up: whether the couple is to be led through the wizard: DISPLAY_GUIDE is 1 and no
    // task has been worked on yet (status, preparers, dates, money or a remark). An unreadable
    // setting leads nobody.
    bool wizardWanted() const;
    // Whether the account chose the blue skin (IS_MAN present and not "0").
    bool blueSkin() const;

private:
    QSqlDatabase m_db;
};
