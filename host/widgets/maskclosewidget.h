#ifndef CMASKCLOSEWIDGET_H
#define CMASKCLOSEWIDGET_H

#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QWidget>

// A reusable overlay over a page: a dimming mask that covers its parent, with a white body in
// the middle. Subclasses set their form up in body():  m_ui->setupUi(body()).
// Esc, or a click on the mask outside the body, calls OnMaskClose(): the default hides the
// overlay; an owner with its own close logic (a wizard step that must undo) overrides it with
// its close slot. The overlay follows its parent's size while it is shown.
class CMaskCloseWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CMaskCloseWidget(QWidget *parent = nullptr);

    QWidget *body() const;
    // A fixed body size, centred; an empty size lets the body fill the overlay less the margins.
    void setBodySize(const QSize &size);
    QSize bodySize() const;
    void setBodyMargins(const QMargins &margins);
    QMargins bodyMargins() const;
    void setMaskColor(const QColor &color);

    // The body's rectangle in the overlay's coordinates.
    QRect bodyRect() const;

public slots:
    // Covers `page` (becoming its child if needed), raises itself, shows and takes the focus.
    void ShowOver(QWidget *page);
    // Re-fits the overlay to its parent (the page calls it from its resize).
    void FitToParent();

signals:
    // Emitted before OnMaskClose() runs.
    void sgnMaskCloseRequested();

protected:
    virtual void OnMaskClose();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeBody();
    void watchParent();
    void requestClose();

    QWidget *m_body = nullptr;
    QPointer<QWidget> m_watched;
    QSize m_bodySize;
    QMargins m_bodyMargins{40, 40, 40, 40};
    QColor m_maskColor{0, 0, 0, 102};
};

#endif // CMASKCLOSEWIDGET_H
