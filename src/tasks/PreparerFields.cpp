/*
 * Builds a panel holding the preparer's name, mobile and e-mail edits, each paired with a caption
 * label. The panel lays them out in one of two grids chosen by the arrangement passed in.
 */
#include "tasks/PreparerFields.h"

#include "store/Schema.h"
#include "widgets/NamedControls.h"
#include "widgets/NamedLabel.h"

#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// Makes a named edit whose maximum length is the width of the given column of the PERSON table, so
// typed text never exceeds what that column stores.
QLineEdit* preparerEdit(const QString& name, const QString& caption, const QString& column,
                        QWidget* parent)
{
    auto* edit = NamedEdit(caption, parent);
    edit->setObjectName(name);
    edit->setMaxLength(Schema::FindTable(u"PERSON"_s)->column(column)->width);
    return edit;
}

} // namespace

PreparerFields::PreparerFields(Arrangement arrangement, QWidget* parent)
    : QWidget(parent), m_name(preparerEdit(u"EditName"_s, u"姓名"_s, u"NAME"_s, this)),
      m_mobile(preparerEdit(u"EditMobile"_s, u"手机号"_s, u"MOBILE"_s, this)),
      m_email(preparerEdit(u"EditEmail"_s, u"Email"_s, u"EMAIL"_s, this))
{
    setObjectName(u"PanelPreparer"_s);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // The captions and the edits share one index, so the caption at position field is the label of
    // the edit at the same position.
    const QStringList captions = {u"姓名："_s, u"手机号："_s, u"Email："_s};
    const QList<QLineEdit*> edits = {m_name, m_mobile, m_email};
    for (int field = 0; field < edits.size(); ++field) {
        QLabel* label = NamedLabel(captions.at(field), this);
        // The buddy ties each label to its edit, so focus moves to the edit through the label.
        label->setBuddy(edits.at(field));
        // Across puts the captions in row 0 and the edits in row 1, one column per field. Down
        // gives each field a row, with the caption in column 0 and the edit in column 1. For
        // example, the e-mail field (field 2) lands at column 2 in Across and at row 2 in Down.
        if (arrangement == Arrangement::Across) {
            grid->addWidget(label, 0, field);
            grid->addWidget(edits.at(field), 1, field);
        } else {
            grid->addWidget(label, field, 0);
            grid->addWidget(edits.at(field), field, 1);
        }
    }
}
