/*
 * Gives the rule editor its look through free functions: one style sheet and a switch icon painted
 * at run time. The sheet's selectors match object names, class names and boolean dynamic
 * properties. MakeSwitch joins the two parts: it sets the "switch" property that the sheet's
 * QToolButton rule matches and gives the button the painted icon. With the sheet set on the button
 * or a widget above it, the button then loses its border and padding. No state is kept; every call
 * builds its result anew.
 */
#include "ui/advance/ruleeditorlook.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>
#include <QVariant>

namespace RuleEditorLook {

namespace {
// Paints one switch state into a pixmap of 32 × 18 logical pixels at the given device pixel ratio.
// A ratio of 2.0 gives 64 × 36 device pixels, drawn with the same logical coordinates.
QPixmap switchPixmap(bool on, qreal ratio)
{
    const QSize size(32, 18);
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The track is a rounded rectangle whose 9 px radii are half its 18 px height, so both ends
    // are semicircles; only its fill tells the state.
    painter.setBrush(on ? QColor(0x0A, 0x5A, 0xE2) : QColor(0xC9, 0xCD, 0xD4));
    painter.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), 9, 9);
    painter.setBrush(Qt::white);
    const qreal knob = 14;
    // The 14 px knob sits 2 px inside the track. Its x is 2 when off and 32 − 14 − 2 = 16 when on,
    // and y = 2 leaves 2 px below it in the 18 px height.
    const qreal x = on ? size.width() - knob - 2 : 2;
    painter.drawEllipse(QRectF(x, 2, knob, knob));
    return pixmap;
}
} // namespace

// Built as one literal on each call. Rules written as [name="true"] match dynamic properties set
// with setProperty, such as MakeSwitch's "switch", and they take effect only when the widget is
// polished again after the property is set.
QString StyleSheet()
{
    return QStringLiteral(
        "QWidget#widgetTitle { background: #FFFFFF; border-bottom: 1px solid #E5E5E5; }"
        "QLabel#labelSchemeName { font-size: 16px; font-weight: bold; color: #1A1A1A; }"
        "QLabel#labelTitleName { font-size: 16px; color: #999999; }"
        "QWidget#widgetModes { background: #F7F8FA; border-right: 1px solid #E5E5E5; }"
        "QScrollArea#scrollPlanOptions, QWidget#widgetPlanOptions, CArrivalOptions { background: transparent; }"
        "QLabel#labelNewcomer, QLabel#labelJoinWave { color: #333333; font-weight: bold; }"
        "QWidget#widgetFooter { background: #FFFFFF; border-top: 1px solid #E5E5E5; }"
        "QWidget#scrollAreaRuleContents, QWidget#pageRulecfg, CKickerRuleCfg { background: #FFFFFF; }"
        "CSwitchButton { text-align: left; padding: 0px 56px 0px 12px; background: #FFFFFF; border: 1px solid #E5E5E5;"
        " border-radius: 2px; color: #1A1A1A; font-size: 13px; }"
        "CSwitchButton:hover { border-color: #0A5AE2; }"
        "CSwitchButton:checked { background: #E7F3FF; border-color: #0A5AE2; color: #0A5AE2; }"
        "QLabel#label_rulename { font-size: 16px; font-weight: bold; }"
        "QLabel[sectionTitle=\"true\"] { font-weight: bold; color: #1A1A1A; }"
        "QLabel[hint=\"true\"] { color: #999999; font-size: 12px; }"
        "QLabel[otherRule=\"true\"] { color: #FA8C16; font-size: 12px; }"
        "QWidget#widgetTip { background: #E7F3FF; border: 1px solid #B5D3FF; border-radius: 2px; }"
        "QPushButton[linkButton=\"true\"] { border: none; background: transparent; color: #0A5AE2; padding: 0px 2px; }"
        "QPushButton[linkButton=\"true\"]:hover { text-decoration: underline; }"
        "QPushButton[linkButton=\"true\"]:disabled { color: #BFBFBF; }"
        "QPushButton[tabButton=\"true\"] { border: 1px solid #E5E5E5; border-radius: 0px; padding: 4px 14px;"
        " background: #FFFFFF; color: #666666; }"
        "QPushButton[tabButton=\"true\"]:checked { border-color: #0A5AE2; color: #0A5AE2; background: #E7F3FF; }"
        "QWidget#widgetFooter QPushButton { min-width: 64px; min-height: 22px; padding: 4px 12px; }"
        "QWidget#widgetFooter QPushButton[linkButton=\"true\"] { min-width: 0px; padding: 0px 2px; }"
        "QPushButton[primary=\"true\"] { background: #0A5AE2; border: 1px solid #0A5AE2; color: #FFFFFF; }"
        "QPushButton[primary=\"true\"]:hover { background: #2B72EC; }"
        "QPushButton[primary=\"true\"]:disabled { background: #9DBDF3; }"
        "QPushButton[helpButton=\"true\"] { border: 1px solid #BFBFBF; border-radius: 8px; padding: 0px;"
        " color: #999999; font-size: 11px; background: #FFFFFF; }"
        "QPushButton[helpButton=\"true\"]:hover { border-color: #0A5AE2; color: #0A5AE2; }"
        "QToolButton[switch=\"true\"] { border: none; background: transparent; padding: 0px; }"
        "QFrame#frameKeyArea { border: 1px solid #E5E5E5; border-radius: 2px; background: #FFFFFF; }"
        "QWidget#keywordTagPage, QScrollArea#scrollArea > QWidget > QWidget { background: #FFFFFF; }"
        "QFrame#keywordTag { background: #F2F3F5; border: 1px solid #E5E5E5; border-radius: 2px; }"
        "QLabel#keywordTagText { color: #1A1A1A; font-size: 13px; }"
        "QToolButton#keywordTagRemove { border: none; color: #999999; padding: 0px; }"
        "QToolButton#keywordTagRemove:hover { color: #FF4D4F; }"
        "QLineEdit#keywordInput { border: none; padding: 2px 4px; background: transparent; }"
        "QPlainTextEdit#keywordTextEdit { border: none; }"
        // A keyword list whose switch is off takes no input: it must look so.
        "QFrame#frameKeyArea:disabled { background: #F5F5F5; border-color: #EBEBEB; }"
        "QWidget#keywordTagPage:disabled, QScrollArea#scrollArea > QWidget > QWidget:disabled,"
        " QPlainTextEdit#keywordTextEdit:disabled { background: #F5F5F5; color: #BFBFBF; }"
        "QFrame#keywordTag:disabled { background: #EBEBEB; border-color: #E0E0E0; }"
        "QLabel#keywordTagText:disabled, QToolButton#keywordTagRemove:disabled { color: #BFBFBF; }"
        "QLineEdit#keywordInput:disabled { color: #BFBFBF; }"
        "QLabel#labelCount:disabled { color: #BFBFBF; }"
        "QPlainTextEdit#textEditMsgEdit { border: 1px solid #D9D9D9; border-bottom: none; background: #FFFFFF; }"
        "QWidget#textEditMsgBar { background: #FAFAFA; border: 1px solid #D9D9D9; border-top: 1px solid #F0F0F0; }"
        "QWidget#textEditMsgBar QPushButton { border: none; background: transparent; color: #0A5AE2;"
        " padding: 2px 4px; font-size: 12px; }"
        "QSpinBox { border: 1px solid #E5E5E5; border-radius: 2px; padding: 2px 4px; }"
        "");
}

// Holds both states at ratios 1.0 and 2.0 in Normal mode, Off for unchecked and On for checked. A
// checkable button therefore shows its own state, and Qt picks the pixmap that fits the screen's
// ratio.
QIcon SwitchIcon()
{
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(switchPixmap(false, ratio), QIcon::Normal, QIcon::Off);
        icon.addPixmap(switchPixmap(true, ratio), QIcon::Normal, QIcon::On);
    }
    return icon;
}

// Only dresses the button and never makes it checkable: the caller must do that, or the On pixmap
// is never shown.
void MakeSwitch(QToolButton *button)
{
    button->setProperty("switch", true);
    button->setIcon(SwitchIcon());
    button->setIconSize(QSize(32, 18));
    // The fixed size equals the icon size, so no room is left for text or padding around the
    // switch.
    button->setFixedSize(32, 18);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A button from a form was polished before it became a switch: the property rule must apply.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

} // namespace RuleEditorLook
