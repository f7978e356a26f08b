#include "ui/advance/whitelistboxtidier.h"

#include "ui/advance/whitelisttext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSharedPointer>
#include <QTextDocument>
#include <QThread>

namespace {

void setBox(QPlainTextEdit *box, const QString &text)
{
    box->setPlainText(text);
    box->moveCursor(QTextCursor::End);
}

// A document that belongs to nobody yet is freed with its last reference; once a box has taken
// it as its child, the box frees it.
QSharedPointer<QTextDocument> orphanDocument(QTextDocument *doc)
{
    return QSharedPointer<QTextDocument>(doc, [](QTextDocument *d) {
        if (!d->parent())
            delete d;
    });
}

} // namespace

CWhiteListBoxTidier::CWhiteListBoxTidier(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
}

CWhiteListBoxTidier::~CWhiteListBoxTidier()
{
    // The worker posts to this object: it has finished before the object goes.
    m_pool.waitForDone();
}

void CWhiteListBoxTidier::Watch(QPlainTextEdit *box)
{
    m_edits.insert(box, 0);
    connect(box, &QPlainTextEdit::textChanged, this, [this, box] { ++m_edits[box]; });
}

int CWhiteListBoxTidier::TidyNow(QPlainTextEdit *box)
{
    const QString current = box->toPlainText();
    const WhiteListTidy tidy = WhiteListTidy::FromText(current);
    const QString text = tidy.BoxText();
    if (text != current)
        setBox(box, text);
    else
        box->moveCursor(QTextCursor::End);
    return tidy.duplicates;
}

void CWhiteListBoxTidier::Tidy(QPlainTextEdit *box)
{
    QString current = box->toPlainText();
    if (current.size() <= kInlineLimit) {
        emit SgnTidied(box, TidyNow(box));
        return;
    }
    const quint64 editsAtStart = m_edits.value(box);
    const QFont font = box->document()->defaultFont();
    QThread *const guiThread = thread();
    QPointer<QPlainTextEdit> target(box);
    ++m_inFlight;
    m_pool.start([this, current = std::move(current), font, guiThread, target, editsAtStart] {
        const WhiteListTidy tidy = WhiteListTidy::FromText(current);
        const QString text = tidy.BoxText();
        QSharedPointer<QTextDocument> doc;
        if (text != current) {
            // Built here with its plain-text layout: the GUI thread only swaps it in.
            auto *built = new QTextDocument;
            built->setDocumentLayout(new QPlainTextDocumentLayout(built));
            built->setDefaultFont(font);
            built->setPlainText(text);
            built->moveToThread(guiThread);
            doc = orphanDocument(built);
        }
        const int duplicates = tidy.duplicates;
        QMetaObject::invokeMethod(
            this,
            [this, doc, duplicates, target, editsAtStart] {
                --m_inFlight;
                QPlainTextEdit *box = target.data();
                if (!box || m_edits.value(box) != editsAtStart)
                    return; // gone, or typed in meanwhile: the operator's text stays
                if (doc) {
                    doc->setParent(box);
                    box->setDocument(doc.data());
                    m_edits[box] = editsAtStart; // the swap is no edit of the operator's
                }
                box->moveCursor(QTextCursor::End);
                emit SgnTidied(box, duplicates);
            },
            Qt::QueuedConnection);
    });
}

bool CWhiteListBoxTidier::WaitForIdle(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_inFlight > 0 && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_inFlight == 0;
}
