#pragma once

#include <QHash>
#include <QObject>
#include <QThreadPool>

class QPlainTextEdit;

// Tidies the white-list boxes of the settings page after a paste or Return: one entry per line,
// repeats and invisible characters gone. A short list is tidied at once. For a long paste the
// new text's document is built on a worker thread and swapped in, so the page does not freeze
// while 100,000 lines are laid out; an edit made meanwhile wins (the prepared document is
// dropped, nothing typed is lost). GUI thread only, except the worker's own part.
class CWhiteListBoxTidier : public QObject
{
    Q_OBJECT
public:
    // Texts up to this many characters are tidied on the spot.
    static constexpr int kInlineLimit = 20000;

    explicit CWhiteListBoxTidier(QObject *parent = nullptr);
    ~CWhiteListBoxTidier() override;

    // Counts the box's edits, so a late result can tell it was overtaken.
    void Watch(QPlainTextEdit *box);
    // Tidies the box now or in the background; SgnTidied follows either way (at once for a
    // short text) unless the box was edited meanwhile.
    void Tidy(QPlainTextEdit *box);
    // Tidies the box now, whatever its length; returns the repeats dropped.
    int TidyNow(QPlainTextEdit *box);
    // Runs the event loop until no tidy is in flight (tests, benchmarks).
    bool WaitForIdle(int timeoutMs);

signals:
    void SgnTidied(QPlainTextEdit *box, int duplicates);

private:
    quint64 m_serial = 0;
    QHash<QPlainTextEdit *, quint64> m_edits;
    int m_inFlight = 0;
    QThreadPool m_pool;
};
