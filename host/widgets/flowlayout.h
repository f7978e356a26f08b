#pragma once

#include <QLayout>
#include <QList>

// Lays items out left to right and wraps them onto new lines, like words of a text; the
// height follows the width (tag lists).
class CFlowLayout : public QLayout
{
    Q_OBJECT
public:
    explicit CFlowLayout(QWidget *parent = nullptr, int hSpacing = 8, int vSpacing = 8);
    ~CFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    // Places a widget before the item at index (appends for an index out of range).
    void insertWidget(int index, QWidget *widget);
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool testOnly) const;

    QList<QLayoutItem *> m_items;
    int m_hSpacing;
    int m_vSpacing;
};
