/*
 * Implements a search bar that pairs a read-only type field with a free-text field. The type
 * field's trailing action does one of two things: while no type is shown it opens the floating
 * type list, and once a type is shown it clears that type and emits sgnTypeCleared. Clicking a
 * list item hides the float, writes the item's name into the type field and emits sgnTypeClicked.
 * Text edits are forwarded unchanged as sgnSearchTextChanged. updateTypeAction keeps the action's
 * icon in step with whether a type is shown, and applyStyle rebuilds the style sheet whenever the
 * corner radius changes.
 */
#include "searchuserwidget.h"

#include "floatframe.h"
#include "floattrigger.h"
#include "singleselectframe.h"
#include "widgetlook.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>

CSearchUserWidget::CSearchUserWidget(QWidget *parent)
    : QWidget(parent)
    , m_type(new QLineEdit(this))
    , m_text(new QLineEdit(this))
    , m_float(new CFloatFrame(this))
    , m_list(new CSingleSelectFrame)
{
    setObjectName(QStringLiteral("CSearchUserWidget"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_type->setObjectName(QStringLiteral("lineEditType"));
    m_type->setReadOnly(true);
    m_type->setCursor(Qt::PointingHandCursor);
    m_type->setFocusPolicy(Qt::NoFocus);
    m_type->setPlaceholderText(QStringLiteral("搜索类型"));
    // The action starts as the arrow; updateTypeAction swaps it for the close icon whenever the
    // type field holds text.
    m_typeAction = m_type->addAction(WidgetLook::arrowIcon(true), QLineEdit::TrailingPosition);
    m_typeAction->setObjectName(QStringLiteral("actionTypeClear"));

    m_text->setObjectName(QStringLiteral("lineEditSearch"));
    m_text->setClearButtonEnabled(true);
    m_text->addAction(WidgetLook::searchIcon(), QLineEdit::LeadingPosition);

    WidgetLook::KeepPlaceholderLight(m_type);
    WidgetLook::KeepPlaceholderLight(m_text);
    layout->addWidget(m_type);
    layout->addWidget(m_text);
    // With zero margins and spacing the two fields fill the widget exactly: 130 + 220 = 350, the
    // fixed width set below, so changing one width calls for a matching setFixedSize.
    SetTypeFieldWidth(130);
    SetTextFieldWidth(220);
    setFixedSize(350, 32);
    // Runs with the default radius of 1 until SetTextFieldRadius changes it.
    applyStyle();

    m_float->setContentWidget(m_list);
    // Shows the list below the type field, left-aligned, when the pointer hovers it.
    m_float->setAnchor(m_type, CFloatFrame::BelowLeft, CFloatTrigger::TriggerHover);
    m_float->setGap(2);

    connect(m_text, &QLineEdit::textChanged, this, &CSearchUserWidget::sgnSearchTextChanged);
    // The float is hidden and the text set (which also switches the icon) before the signal, so a
    // receiver already reads the new TypeText.
    connect(m_list, &CSingleSelectFrame::sgnItemClicked, this, [this](int type, const QString &name) {
        m_float->HideFloat();
        SetTypeText(name);
        emit sgnTypeClicked(type, name);
    });
    // The same action button either opens the list or clears the type, decided by whether the type
    // field is empty.
    connect(m_typeAction, &QAction::triggered, this, [this] {
        if (m_type->text().isEmpty()) {
            m_float->ShowFloat();
            return;
        }
        ClearType();
        emit sgnTypeCleared();
    });
}

void CSearchUserWidget::AddType(const QString &name, int type)
{
    m_list->AddItem(name, type);
    // Re-applies the type field's current width so a list filled after SetTypeFieldWidth still
    // lines up with the field.
    m_list->setFixedWidth(m_type->width());
}

void CSearchUserWidget::SetTypeFieldWidth(int width)
{
    m_type->setFixedWidth(width);
    m_list->setFixedWidth(width);
}

void CSearchUserWidget::SetTextFieldWidth(int width)
{
    m_text->setFixedWidth(width);
}

void CSearchUserWidget::SetTypePlaceholder(const QString &text)
{
    m_type->setPlaceholderText(text);
}

void CSearchUserWidget::SetTextPlaceholder(const QString &text)
{
    m_text->setPlaceholderText(text);
}

void CSearchUserWidget::SetTextFieldRadius(int radius)
{
    // The radius only rounds the outer corners: the left pair of the type field and the right pair
    // of the text field.
    m_radius = radius;
    applyStyle();
}

void CSearchUserWidget::SetTypeListFloat(int floatPosition, int triggerMode)
{
    m_float->setAnchor(m_type, floatPosition, triggerMode);
}

void CSearchUserWidget::SetTypeText(const QString &name)
{
    m_type->setText(name);
    // Keeps the action's icon and tooltip in step with the new text; an empty name brings the
    // arrow back.
    updateTypeAction();
}

QString CSearchUserWidget::TypeText() const
{
    return m_type->text();
}

void CSearchUserWidget::ClearType()
{
    m_type->clear();
    // Clears the list's choice too, so reopening the list highlights nothing; no signal is emitted
    // here, unlike the action click.
    m_list->ClearSelection();
    updateTypeAction();
}

QString CSearchUserWidget::Text() const
{
    return m_text->text();
}

void CSearchUserWidget::SetText(const QString &text)
{
    m_text->setText(text);
}

QLineEdit *CSearchUserWidget::TypeField() const
{
    return m_type;
}

QLineEdit *CSearchUserWidget::TextField() const
{
    return m_text;
}

CSingleSelectFrame *CSearchUserWidget::TypeList() const
{
    return m_list;
}

CFloatFrame *CSearchUserWidget::TypeFloatFrame() const
{
    return m_float;
}

void CSearchUserWidget::updateTypeAction()
{
    // Any non-empty text counts as a chosen type.
    const bool chosen = !m_type->text().isEmpty();
    m_typeAction->setIcon(chosen ? WidgetLook::closeIcon() : WidgetLook::arrowIcon(true));
    m_typeAction->setToolTip(chosen ? QStringLiteral("清除搜索类型") : QString());
}

void CSearchUserWidget::applyStyle()
{
    // The sheet is set on this widget and cascades to both fields; its #lineEditType and
    // #lineEditSearch selectors rely on the object names set in the constructor. The type field
    // drops its right border so the shared edge is 1 px wide, and %1 fills all four corner radii
    // from m_radius.
    setStyleSheet(QStringLiteral(
                      "QLineEdit { border: 1px solid #E5E5E5; background: #FFFFFF; font-size: 13px; color: #333333;"
                      " padding: 0 6px; }"
                      "#lineEditType { border-right: none; border-top-left-radius: %1px; border-bottom-left-radius: %1px; }"
                      "#lineEditSearch { border-top-right-radius: %1px; border-bottom-right-radius: %1px; }"
                      "QLineEdit:focus { border-color: #0A5AE2; }")
                      .arg(m_radius));
}
