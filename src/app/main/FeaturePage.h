#pragma once

#include "app/main/Feature.h"

#include <QPixmap>
#include <QWidget>

class QLabel;

// A feature's caption and status-line hint.
struct FeatureText
{
    Feature feature;
    QString caption;
    QString hint;
};
const FeatureText& FeatureInfo(Feature feature);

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

    static Feature firstFeature(int page) { return page == 0 ? Feature::Guide : Feature::Guests; }
    static int featureCount(int page) { return page == 0 ? 8 : 8; }
    // Feature k of a page (from 1).
    static Feature featureOnPage(int page, int k);
    // The page that holds a feature.
    static int pageOf(Feature feature);
    // Where feature k of a page (from 1) is drawn.
    static QPoint pictureCorner(int k);
    // The feature under a point of the page, None for none.
    static Feature FeatureAt(int page, QPoint point);

    void setPictures(const QPixmap* background, const QPixmap* features);

signals:
    void hovered(Feature feature); // None: off every feature
    void clicked(Feature feature);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_page;
    const QPixmap* m_background = nullptr;
    const QPixmap* m_features = nullptr; // the fifteen pictures, feature number n at [n - 1]
};
