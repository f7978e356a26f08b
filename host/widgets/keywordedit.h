#pragma once

#include <QStringList>
#include <QWidget>

class CFlowLayout;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QStackedLayout;

// Keyword list editor: tags with a remove button and an input for the next keyword (tag
// mode), or one keyword per line (text mode). It holds at most MaxCount keywords of at most
// MaxBytes bytes each, measured in UTF-8. A longer keyword is never cut: it is refused with a
// tip when it is committed (Return, leaving the input, leaving text mode) and left out of the
// list. An owner refuses a typed keyword by calling RefuseNewKeyword() from a slot of
// sgnNewKeyword. A click anywhere in the box focuses the input.
class CKeywordEdit : public QWidget
{
    Q_OBJECT
public:
    enum EditType { TextMode = 0, TagMode = 1 };

    explicit CKeywordEdit(QWidget *parent = nullptr);

    void SetMaxCount(int count);
    int MaxCount() const { return m_maxCount; }
    void SetMaxBytes(int bytes);
    int MaxBytes() const { return m_maxBytes; }
    void SetPlaceholderText(const QString &text);

    // Replaces the list; repeats, empty entries and entries beyond the limits are left out.
    void SetKeywords(const QStringList &keywords);
    // The list as shown; in text mode the lines as they would be kept.
    QStringList Keywords() const;
    // Adds the text still in the input as a keyword, as Return would; in text mode only tells
    // of lines over the byte limit.
    void CommitPendingInput();

    void SetEditType(int type);
    int EditType() const { return m_editType; }

    // Only valid inside a slot of sgnNewKeyword: that keyword is not added.
    void RefuseNewKeyword() { m_refused = true; }

    static int ByteLength(const QString &text);
    // The longest prefix of text of at most maxBytes UTF-8 bytes that does not split a character.
    static QString TruncateToBytes(const QString &text, int maxBytes);
    // Lines of text (CR, LF or CRLF), trimmed, empty ones dropped.
    static QStringList SplitLines(const QString &text);

signals:
    // A keyword typed in tag mode, before it is added.
    void sgnNewKeyword(const QString &strText);
    void sgnKeywordsChanged();
    void sgnEditTypeChanged(int nType);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onTextModeChanged();

private:
    // The list kept from candidates: no repeats, no empty entries, within the limits.
    QStringList normalized(const QStringList &candidates) const;
    void rebuildTags();
    QFrame *createTag(const QString &keyword);
    void removeTag(const QString &keyword);
    void updateInputState();
    void fitInputToHint();
    // Tips the keywords over the byte limit; false when there is none.
    bool refuseTooLong(const QStringList &keywords);

    QStackedLayout *m_stack = nullptr;
    QPlainTextEdit *m_textEdit = nullptr;
    QWidget *m_tagPage = nullptr;
    CFlowLayout *m_flow = nullptr;
    QLineEdit *m_input = nullptr;
    QStringList m_keywords;
    QString m_placeholder;
    int m_maxCount = 500;
    int m_maxBytes = 20;
    int m_editType = TagMode;
    bool m_refused = false;
    bool m_settingText = false;
    QString m_toldTooLong; // the over-long text last told of; cleared by typing
};
