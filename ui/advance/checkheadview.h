#pragma once

#include <QHeaderView>

// The record table's header: titles left-aligned over a bottom line, and in batch mode a
// check box in the first section with three states (0 none, 1 partial, 2 all) that the
// operator toggles between none and all.
class CheckHeadView : public QHeaderView
{
    Q_OBJECT
public:
    enum CheckState { StateNone = 0, StatePartial = 1, StateAll = 2 };

    explicit CheckHeadView(QWidget *parent = nullptr);

    int CheckState() const { return m_state; }
    bool IsCheckBoxVisible() const { return m_checkBoxVisible; }
    void SetCheckBoxVisible(bool visible);
    // The check box in section-0 coordinates (relative to the header).
    QRect CheckBoxRect() const;
    // Shown when the pointer rests on the visible check box.
    void SetCheckBoxToolTip(const QString &text) { m_checkBoxTip = text; }
    QString CheckBoxToolTip() const { return m_checkBoxTip; }

signals:
    void SgnStateChanged(int state);

public slots:
    // Shows a state without reporting it (the page mirrors its rows' ticks).
    void RefreshHeadView(int state);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    int m_state = StateNone;
    bool m_checkBoxVisible = false;
    QString m_checkBoxTip;
};
