#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

// One feature of the main window: caption, status-line hint and picture number.
struct Feature
{
    int number; // 1..15, also the picture "number.png"
    QString caption;
    QString hint;
};
const Feature& FeatureInfo(int number);

// A page of the feature pane: the background stretched over it and the features of the page
// three to a row. Feature k of the page (from 1) sits in column (k-1) mod 3 and row (k-1) div
// 3 with its corner at (60 + 170c, 30 + 120r); it answers the mouse from there to
// (142 + 170c, 110 + 120r), both ends included. Its caption label lies inside that area.
class FeaturePage : public QWidget
{
    Q_OBJECT

public:
    // page 0 holds features 1-8, page 1 features 9-15.
    FeaturePage(int page, QWidget* parent = nullptr);

    static int firstFeature(int page) { return page == 0 ? 1 : 9; }
    static int featureCount(int page) { return page == 0 ? 8 : 7; }
    // Where feature k of a page (from 1) is drawn.
    static QPoint pictureCorner(int k);
    // The feature (1..15) under a point of the page, 0 for none.
    static int FeatureAt(int page, QPoint point);

    void setPictures(const QPixmap* background, const QPixmap* features);

signals:
    void hovered(int feature); // 0: off every feature
    void clicked(int feature);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_page;
    const QPixmap* m_background = nullptr;
    const QPixmap* m_features = nullptr; // the fifteen pictures, feature n at [n - 1]
};
