#ifndef CBGTIPLABEL_H
#define CBGTIPLABEL_H

#include <QWidget>

class QLabel;

// The "nothing here" note laid over an empty list or table: a picture above a grey line of
// text, centred in its parent and following the parent's size.
class CBgTipLabel : public QWidget
{
    Q_OBJECT
public:
    explicit CBgTipLabel(QWidget *parent = nullptr);

    void SetTip(const QString &imagePath, const QString &text);
    void SetImage(const QString &imagePath);
    void SetText(const QString &text);
    QString Text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitParent();

    QLabel *m_image;
    QLabel *m_text;
};

#endif // CBGTIPLABEL_H
