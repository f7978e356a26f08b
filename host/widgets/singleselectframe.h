#ifndef CSINGLESELECTFRAME_H
#define CSINGLESELECTFRAME_H

#include <QFrame>

class QListWidget;
class QListWidgetItem;
class QVBoxLayout;

// A short list of named choices, each with an int value, of which one may be chosen: the
// contents of a floating type list.
class CSingleSelectFrame : public QFrame
{
    Q_OBJECT
public:
    explicit CSingleSelectFrame(QWidget *parent = nullptr);

    void AddItem(const QString &name, int value);
    void ClearItems();
    int Count() const;
    void SetMargins(int margins);
    void SetItemHeight(int height);

    // Selects the item of that value (none for a value not listed).
    void SetSelectedValue(int value);
    void ClearSelection();
    // The chosen value, -1 with none.
    int SelectedValue() const;
    QString SelectedName() const;

signals:
    void sgnItemClicked(int value, const QString &name);

private:
    void onItemClicked(QListWidgetItem *item);

    QVBoxLayout *m_layout;
    QListWidget *m_list;
    int m_itemHeight = 32;
};

#endif // CSINGLESELECTFRAME_H
