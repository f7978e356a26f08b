#ifndef CPAGEWIDGET_H
#define CPAGEWIDGET_H

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// Page navigator: the item count (when set), previous, page numbers (the first, the last and
// those around the current one, gaps shown as "…"), next, the page count and a jump field. It only reports what was
// asked; the owner checks the page and calls SetPageInfo.
class CPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CPageWidget(QWidget *parent = nullptr);

    void SetPageInfo(int currentPage, int totalPages);
    // The number of items over all pages, shown before the page buttons; negative: not shown.
    void SetItemCount(int count);
    int CurrentPage() const;
    int TotalPages() const;

signals:
    void sgnToPreviousPage();
    void sgnToNextPage();
    void sgnToPage(int page);

private:
    void rebuildNumbers();
    void jump();

    QPushButton *m_prev;
    QPushButton *m_next;
    QHBoxLayout *m_numbers;
    QLabel *m_items;
    QLabel *m_total;
    QLineEdit *m_jump;
    QPushButton *m_go;
    int m_current = 1;
    int m_totalPages = 1;
};

#endif // CPAGEWIDGET_H
