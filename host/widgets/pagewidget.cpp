/*
 * Lays out a horizontal page navigator and keeps the current page and page count that SetPageInfo
 * clamps. Page buttons are rebuilt from scratch on each SetPageInfo call. Every button, and the
 * jump field, only emits a request signal; nothing here changes the current page, so the display
 * changes only when the owner calls SetPageInfo again. The arrows are enabled only when a page
 * exists in their direction.
 */
#include "pagewidget.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QPushButton *pageButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(32, 28);
    button->setCursor(Qt::PointingHandCursor);
    // The buttons never take keyboard focus, so clicking them leaves focus where it was, such as
    // in the jump field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

CPageWidget::CPageWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CPageWidget"));
    setStyleSheet(QStringLiteral(
        "QPushButton { background: #FFFFFF; border: 1px solid #E5E5E5; border-radius: 2px; color: #333333;"
        " font-size: 13px; padding: 0; }"
        "QPushButton:hover { border-color: #0A5AE2; color: #0A5AE2; }"
        "QPushButton:checked { background: #0A5AE2; border-color: #0A5AE2; color: #FFFFFF; }"
        "QPushButton:disabled { color: #CCCCCC; border-color: #EEEEEE; }"
        "QLabel { color: #666666; font-size: 13px; }"
        "QLineEdit { border: 1px solid #E5E5E5; border-radius: 2px; padding: 0 4px; font-size: 13px; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    m_items = new QLabel(this);
    m_items->setObjectName(QStringLiteral("labelTotalItems"));
    m_items->hide();
    layout->addWidget(m_items);
    m_prev = pageButton(QStringLiteral("‹"), this);
    m_prev->setObjectName(QStringLiteral("pbtnPrevPage"));
    m_prev->setToolTip(QStringLiteral("上一页"));
    layout->addWidget(m_prev);
    m_numbers = new QHBoxLayout;
    m_numbers->setSpacing(8);
    layout->addLayout(m_numbers);
    m_next = pageButton(QStringLiteral("›"), this);
    m_next->setObjectName(QStringLiteral("pbtnNextPage"));
    m_next->setToolTip(QStringLiteral("下一页"));
    layout->addWidget(m_next);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("labelTotalPage"));
    layout->addWidget(m_total);
    auto *goLabel = new QLabel(QStringLiteral("跳至"), this);
    layout->addWidget(goLabel);
    m_jump = new QLineEdit(this);
    m_jump->setObjectName(QStringLiteral("lineEditJump"));
    m_jump->setFixedSize(44, 28);
    m_jump->setAlignment(Qt::AlignCenter);
    // The validator limits typing to whole numbers; the jump handler still checks that the text
    // parses.
    m_jump->setValidator(new QIntValidator(1, 999999, m_jump));
    layout->addWidget(m_jump);
    auto *pageLabel = new QLabel(QStringLiteral("页"), this);
    layout->addWidget(pageLabel);
    m_go = new QPushButton(QStringLiteral("跳转"), this);
    m_go->setObjectName(QStringLiteral("pbtnJump"));
    m_go->setFixedSize(48, 28);
    m_go->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_go);

    connect(m_prev, &QPushButton::clicked, this, &CPageWidget::sgnToPreviousPage);
    connect(m_next, &QPushButton::clicked, this, &CPageWidget::sgnToNextPage);
    connect(m_go, &QPushButton::clicked, this, &CPageWidget::jump);
    connect(m_jump, &QLineEdit::returnPressed, this, &CPageWidget::jump);
    setFixedHeight(36);
    // Gives a one-page initial state: both arrows disabled and a single checked page button.
    SetPageInfo(1, 1);
}

void CPageWidget::SetPageInfo(int currentPage, int totalPages)
{
    // A count of zero or less becomes one, and the current page is clamped into range;
    // SetPageInfo(0, 0) shows page 1 of 1.
    m_totalPages = qMax(1, totalPages);
    m_current = qBound(1, currentPage, m_totalPages);
    m_total->setText(QStringLiteral("共%1页").arg(m_totalPages));
    m_prev->setEnabled(m_current > 1);
    m_next->setEnabled(m_current < m_totalPages);
    rebuildNumbers();
}

void CPageWidget::SetItemCount(int count)
{
    // The text is set even for a negative count, but the label is then hidden.
    m_items->setText(QStringLiteral("共%1条").arg(count));
    m_items->setVisible(count >= 0);
}

int CPageWidget::CurrentPage() const
{
    return m_current;
}

int CPageWidget::TotalPages() const
{
    return m_totalPages;
}

void CPageWidget::rebuildNumbers()
{
    // Deleting the old buttons also drops their click connections; the loop ends when takeAt
    // returns null on the empty layout.
    while (QLayoutItem *item = m_numbers->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // First, last, and two either side of the current page; "…" for the gaps.
    QList<int> pages;
    // Walks every page number, so the work grows with the page count even though few buttons are
    // kept.
    for (int page = 1; page <= m_totalPages; ++page) {
        if (page == 1 || page == m_totalPages || qAbs(page - m_current) <= 2)
            pages << page;
    }
    int previous = 0;
    for (int page : qAsConst(pages)) {
        // Worked example: 10 pages with current 5 keeps 1, 3, 4, 5, 6, 7 and 10, shown as 1 … 3 4
        // 5 6 7 … 10; with current 3 the pages 1 and 2 are adjacent, so no gap goes before 2.
        if (previous && page - previous > 1) {
            auto *gap = new QLabel(QStringLiteral("…"), this);
            gap->setObjectName(QStringLiteral("labelPageGap"));
            m_numbers->addWidget(gap);
        }
        QPushButton *button = pageButton(QString::number(page), this);
        button->setObjectName(QStringLiteral("pbtnPage%1").arg(page));
        button->setCheckable(true);
        button->setChecked(page == m_current);
        connect(button, &QPushButton::clicked, this, [this, button, page] {
            // A checkable button toggles itself on click; this puts the check back so only the
            // current page stays checked until the owner calls SetPageInfo.
            button->setChecked(page == m_current);
            if (page != m_current)
                emit sgnToPage(page);
        });
        m_numbers->addWidget(button);
        previous = page;
    }
}

void CPageWidget::jump()
{
    bool ok = false;
    const int page = m_jump->text().toInt(&ok);
    // An empty or unparsable field does nothing and keeps its text.
    if (!ok)
        return;
    m_jump->clear();
    // The page is not bounded here; a number past the last page is still emitted for the owner to
    // check.
    emit sgnToPage(page);
}
