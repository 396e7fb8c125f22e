#pragma once

#include <QDialog>

// "关于...": the banner, the version, the maker's lines, the portal's address (a link into the
// portal) and the support address.
class TFormAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TFormAbout(QWidget* parent = nullptr);

    static QString SupportEmail();

private slots:
    void LinkPortalClick();
};
