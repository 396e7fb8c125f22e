#include "app/main/FeaturePage.h"

#include "widgets/PressableLabel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int kLeft = 60, kTop = 30, kColumnStep = 170, kRowStep = 120;
constexpr int kHitWidth = 82, kHitHeight = 80; // the hit area spans 83 x 81 pixels, ends included
// Edges of the background picture drawn at their own size: the frame's corner frets on the left
// and top, the motif on the right and bottom.
constexpr QMargins kBackgroundFixedEdges(20, 20, 150, 170);
} // namespace

const FeatureText& FeatureInfo(Feature feature)
{
    static const FeatureText features[Pictures::FeatureCount] = {
        {Feature::Guide, u"结婚向导"_s, u"    婚礼筹备导师，引导你一步步完成婚礼的筹备工作。"_s},
        {Feature::Tasks, u"事项管理"_s, u"    选择属于“我“的婚礼事项。"_s},
        {Feature::Budget, u"预算管理"_s, u"    为婚礼事项设置预算，减少成本的最佳选择。"_s},
        {Feature::Preparers, u"筹备人员"_s, u"    婚礼事项筹备人员，确定“我的婚礼”团队。"_s},
        {Feature::Dispatch, u"人员分工"_s, u"    为筹备人员分工婚礼事项，对号入座，忙而不乱。"_s},
        {Feature::Chat, u"在线交流"_s, u"    在线即时交流婚礼筹备经验。"_s},
        {Feature::Announcement, u"婚礼告白"_s,
         u"    把您的婚礼信息发布到网上，让朋友们来访问和祝福。"_s},
        {Feature::Shops, u"商家查询"_s, u"    全国各类婚庆商家在线查询。"_s},
        {Feature::Guests, u"客人名单"_s, u"    拟制邀请客人名单，不会错过任何客人。"_s},
        {Feature::Cash, u"红包记账"_s, u"    记录红包数目，我，心中有数。"_s},
        {Feature::Days, u"选择吉日"_s, u"    一生一次的日子，我选最好的。"_s},
        {Feature::Seating, u"坐席安排"_s, u"    来一次婚宴坐席演习，一人一座，可别弄错哦！"_s},
        {Feature::Album, u"婚礼相册"_s, u"    快点展示婚礼中的幸福瞬间吧！"_s},
        {Feature::Invitation, u"电子喜帖"_s, u"    给亲朋好友发送结婚喜帖"_s},
        {Feature::Forum, u"婚礼论坛"_s,
         u"    让更多的人分享我的婚礼，幸福的、忙碌的、繁琐的、兴奋的……"_s},
        {Feature::SignIn, u"婚礼签到"_s, u"    婚礼当天的签到台：找客人、看桌号、记红包。"_s},
    };
    return features[qBound(1, FeatureNumber(feature), Pictures::FeatureCount) - 1];
}

FeaturePage::FeaturePage(int page, QWidget* parent) : QWidget(parent), m_page(page)
{
    setObjectName(page == 0 ? u"PageFeaturesFlow"_s : u"PageFeaturesAssistant"_s);
    setMouseTracking(true);
    for (int k = 1; k <= featureCount(page); ++k) {
        const Feature feature = featureOnPage(page, k);
        auto* label = new PressableLabel(FeatureInfo(feature).caption, this);
        label->setObjectName(u"LabelFeature"_s + QString::number(FeatureNumber(feature)));
        label->setProperty("skinRole", u"feature"_s);
        label->setAlignment(Qt::AlignCenter);
        // The page answers the mouse for the label, which lies inside the feature's area.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setGeometry(QRect(pictureCorner(k) + QPoint(-14, 63), QSize(kHitWidth + 28, 18)));
        // Tab reaches each caption; Space, Enter and the accessibility bus open the feature.
        connect(label, &PressableLabel::pressed, this, [this, feature] { emit clicked(feature); });
    }
}

Feature FeaturePage::featureOnPage(int page, int k)
{
    return FeatureOfNumber(FeatureNumber(firstFeature(page)) + k - 1);
}

int FeaturePage::pageOf(Feature feature)
{
    return FeatureNumber(feature) < FeatureNumber(firstFeature(1)) ? 0 : 1;
}

QPoint FeaturePage::pictureCorner(int k)
{
    const int column = (k - 1) % 3;
    const int row = (k - 1) / 3;
    return {kLeft + kColumnStep * column, kTop + kRowStep * row};
}

Feature FeaturePage::FeatureAt(int page, QPoint point)
{
    for (int k = 1; k <= featureCount(page); ++k) {
        const QPoint corner = pictureCorner(k);
        if (point.x() >= corner.x() && point.x() <= corner.x() + kHitWidth &&
            point.y() >= corner.y() && point.y() <= corner.y() + kHitHeight)
            return featureOnPage(page, k);
    }
    return Feature::None;
}

void FeaturePage::setPictures(const QPixmap* background, const QPixmap* features)
{
    m_background = background;
    m_features = features;
    update();
}

void FeaturePage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The background stretches over the whole page, but its frame corners and the motif in
    // its lower right corner keep their shape on a wide window.
    if (m_background && !m_background->isNull())
        qDrawBorderPixmap(&painter, rect(), kBackgroundFixedEdges, *m_background);
    if (!m_features)
        return;
    for (int k = 1; k <= featureCount(m_page); ++k) {
        const QPixmap& picture = m_features[FeatureNumber(featureOnPage(m_page, k)) - 1];
        // Each picture keeps its own size (82 x 80 for the shipped ones).
        painter.drawPixmap(QRect(pictureCorner(k), picture.deviceIndependentSize().toSize()),
                           picture);
    }
}

void FeaturePage::mouseMoveEvent(QMouseEvent* event)
{
    const Feature feature = FeatureAt(m_page, event->position().toPoint());
    setCursor(feature != Feature::None ? Qt::PointingHandCursor : Qt::ArrowCursor);
    emit hovered(feature);
}

void FeaturePage::mousePressEvent(QMouseEvent* event)
{
    const Feature feature = FeatureAt(m_page, event->position().toPoint());
    if (event->button() == Qt::LeftButton && feature != Feature::None)
        emit clicked(feature);
}

void FeaturePage::leaveEvent(QEvent*)
{
    emit hovered(Feature::None);
}
