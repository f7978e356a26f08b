#include "ui/advance/filtercombolook.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyledItemDelegate>

namespace {

constexpr int kItemHeight = 32;

// "combobox-popup: 0": a list under the box instead of the style's menu laid over it, which
// reserves room above the current item and scrolls with arrows. The items need a styled
// delegate to take their height and colours from the sheet.
const char kComboStyle[] = R"(
QComboBox { combobox-popup: 0; background: #FFFFFF; border: 1px solid #E5E5E5; border-radius: 2px;
            padding: 0 24px 0 10px; color: #333333; font-size: 14px; }
QComboBox:hover, QComboBox:on { border-color: #0A5AE2; }
QComboBox::drop-down { subcontrol-origin: border; subcontrol-position: center right; width: 24px; border: none; }
QComboBox::down-arrow { image: url(:/DODadoVuriduDuruve/Res/Imgs/drop_down.png); width: 12px; height: 12px; }
QComboBox::down-arrow:on { image: url(:/DODadoVuriduDuruve/Res/Imgs/drop_up.png); }
QComboBox QAbstractItemView { background: #FFFFFF; border: 1px solid #E5E5E5; outline: 0; padding: 0; }
QComboBox QAbstractItemView::item { min-height: 32px; padding: 0 10px; color: #333333; border: none; }
QComboBox QAbstractItemView::item:hover { background: #F5F5F5; }
QComboBox QAbstractItemView::item:selected { background: #E7F3FF; color: #0A5AE2; }
QComboBox QScrollBar:vertical { width: 6px; margin: 2px 1px; background: transparent; border: none; }
QComboBox QScrollBar::handle:vertical { background: #D9D9D9; border-radius: 2px; min-height: 24px; }
QComboBox QScrollBar::add-line:vertical, QComboBox QScrollBar::sub-line:vertical { height: 0; border: none; }
QComboBox QScrollBar::add-page:vertical, QComboBox QScrollBar::sub-page:vertical { background: none; }
)";

} // namespace

namespace FilterComboLook {

void Apply(QComboBox *combo, int maxListHeight)
{
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    combo->setStyleSheet(QString::fromLatin1(kComboStyle));
    combo->setMaxVisibleItems(qMax(1, maxListHeight / kItemHeight));
    // The list was made under the style's popup hint, which hides its scroll bar.
    combo->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    combo->view()->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

} // namespace FilterComboLook
