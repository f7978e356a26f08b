/*
 * Edits a keyword list in two stacked views. Tag mode shows each keyword as a removable tag in a
 * flow layout, with a line edit as the last item; text mode is a plain-text box with one keyword
 * per line. m_keywords is the one kept list, and both views are rewritten from it. Entries are
 * trimmed and repeats dropped, and the list is capped at m_maxCount keywords of at most m_maxBytes
 * UTF-8 bytes each. Each change emits sgnKeywordsChanged, and each keyword typed in tag mode is
 * first offered through sgnNewKeyword.
 */
#include "host/widgets/keywordedit.h"

#include "host/qkabasic.h"
#include "host/widgets/flowlayout.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStackedLayout>
#include <QToolButton>

CKeywordEdit::CKeywordEdit(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("keywordEdit"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_textEdit = new QPlainTextEdit(this);
    m_textEdit->setObjectName(QStringLiteral("keywordTextEdit"));
    m_textEdit->setMinimumHeight(120);
    m_stack->addWidget(m_textEdit);

    m_tagPage = new QWidget(this);
    m_tagPage->setObjectName(QStringLiteral("keywordTagPage"));
    m_flow = new CFlowLayout(m_tagPage, 8, 8);
    m_flow->setContentsMargins(8, 8, 8, 8);
    m_input = new QLineEdit(m_tagPage);
    m_input->setObjectName(QStringLiteral("keywordInput"));
    m_input->setMinimumWidth(240);
    m_input->installEventFilter(this);
    // The input is kept as the last flow item. Tags precede it in m_keywords order, so a keyword's
    // index is also its flow index.
    m_flow->addWidget(m_input);
    // A click anywhere in the box, below the tags included, goes to the input.
    m_tagPage->setFocusPolicy(Qt::ClickFocus);
    // The focus proxy sends focus from a click on the tag page to the input.
    m_tagPage->setFocusProxy(m_input);
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(m_input);
    m_stack->addWidget(m_tagPage);
    m_stack->setCurrentWidget(m_tagPage);

    connect(m_input, &QLineEdit::returnPressed, this, &CKeywordEdit::CommitPendingInput);
    // Editing the input forgets the last too-long text, so the next refusal of the same text is
    // shown again.
    connect(m_input, &QLineEdit::textEdited, this, [this] { m_toldTooLong.clear(); });
    connect(m_textEdit, &QPlainTextEdit::textChanged, this, &CKeywordEdit::onTextModeChanged);
    // This also runs updateInputState, so the input's read-only state and hint match the current
    // list.
    SetPlaceholderText(QString());
}

void CKeywordEdit::SetMaxCount(int count)
{
    // Re-normalising trims the current list to the new cap. Example: with 5 keywords,
    // SetMaxCount(3) keeps the first 3.
    m_maxCount = qMax(0, count);
    SetKeywords(m_keywords);
}

void CKeywordEdit::SetMaxBytes(int bytes)
{
    // The limit is at least 1 byte. Stored keywords longer than the new limit are dropped.
    m_maxBytes = qMax(1, bytes);
    SetKeywords(m_keywords);
}

void CKeywordEdit::SetPlaceholderText(const QString &text)
{
    m_placeholder = text;
    // The text-mode hint gets a one-per-line suffix. An empty hint stays empty.
    m_textEdit->setPlaceholderText(text.isEmpty() ? QString() : text + QStringLiteral("，一行一个"));
    updateInputState();
}

void CKeywordEdit::fitInputToHint()
{
    // Wide enough to read the whole hint, which names the limits, in the font the input has
    // now: a style sheet may set it after the hint was given. Frame, padding and the line
    // edit's own margins take about 24 pixels.
    const int hintWidth = m_input->fontMetrics().horizontalAdvance(m_input->placeholderText()) + 24;
    // Examples: a hint measuring 300 pixels gives 324, 700 gives 640, and 100 gives 240.
    const int width = qBound(240, hintWidth, 640);
    if (m_input->minimumWidth() != width) {
        m_input->setMinimumWidth(width);
        // Invalidating makes the flow re-wrap with the input's new width.
        m_flow->invalidate();
    }
}

void CKeywordEdit::SetKeywords(const QStringList &keywords)
{
    m_keywords = normalized(keywords);
    // The flag keeps this rewrite from coming back through onTextModeChanged.
    m_settingText = true;
    m_textEdit->setPlainText(m_keywords.join(QLatin1Char('\n')));
    m_settingText = false;
    rebuildTags();
}

QStringList CKeywordEdit::Keywords() const
{
    return m_keywords;
}

void CKeywordEdit::CommitPendingInput()
{
    if (m_editType == TextMode) {
        // Text mode has nothing to commit, since onTextModeChanged already applied the text. This
        // only reports lines dropped for being too long.
        refuseTooLong(SplitLines(m_textEdit->toPlainText()));
        return;
    }
    const QString text = m_input->text().trimmed();
    if (text.isEmpty()) {
        m_input->clear();
        return;
    }
    // Refused whole, and kept in the input to be shortened: a cut keyword would match other words.
    if (refuseTooLong({text}))
        return;
    // When the list is full, a tip names the limit and the typed text stays in the input.
    if (m_keywords.size() >= m_maxCount) {
        QKaBasic::ShowTipMsg(QStringLiteral("最多添加%1个关键词").arg(m_maxCount), 1, this);
        return;
    }
    m_refused = false;
    emit sgnNewKeyword(text);
    // m_refused is reset around the emit, so only a change made while sgnNewKeyword is being
    // handled refuses the keyword.
    const bool refused = m_refused;
    m_refused = false;
    m_input->clear();
    // A refused or repeated keyword clears the input but adds nothing and emits no change.
    if (refused || m_keywords.contains(text))
        return;
    m_keywords.append(text);
    m_settingText = true;
    m_textEdit->setPlainText(m_keywords.join(QLatin1Char('\n')));
    m_settingText = false;
    // The new tag goes in before the input, which is at count() − 1.
    m_flow->insertWidget(m_flow->count() - 1, createTag(text));
    updateInputState();
    emit sgnKeywordsChanged();
}

void CKeywordEdit::SetEditType(int type)
{
    // Any value other than TextMode means TagMode.
    const int wanted = type == TextMode ? TextMode : TagMode;
    if (wanted == m_editType)
        return;
    // Pending input is committed first, so a keyword typed in tag mode isn't lost. From text mode,
    // this only reports too-long lines.
    CommitPendingInput();
    m_editType = wanted;
    setFocusProxy(m_editType == TagMode ? static_cast<QWidget *>(m_input) : m_textEdit);
    if (m_editType == TagMode) {
        // Text mode may hold repeats or over-long lines the list left out: show the list as kept.
        SetKeywords(m_keywords);
        m_stack->setCurrentWidget(m_tagPage);
    } else {
        m_stack->setCurrentWidget(m_textEdit);
    }
    emit sgnEditTypeChanged(m_editType);
}

int CKeywordEdit::ByteLength(const QString &text)
{
    // UTF-8 size: 1 byte for ASCII, 3 for most CJK characters, 4 outside the BMP.
    return text.toUtf8().size();
}

QString CKeywordEdit::TruncateToBytes(const QString &text, int maxBytes)
{
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        // A surrogate pair is kept together so a character outside the BMP is never split.
        // Example: "ab中" with maxBytes 4 counts 1, then 2, then 5 with 中, so the result is "ab".
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const int length = pair ? 2 : 1;
        const int size = ByteLength(text.mid(i, length));
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += length;
    }
    return text.left(i);
}

QStringList CKeywordEdit::SplitLines(const QString &text)
{
    // Handles "\r\n", "\r" and "\n". Lines are trimmed and empty ones dropped.
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList lines;
    const QStringList parts = text.split(lineBreaks);
    for (const QString &part : parts) {
        const QString line = part.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

bool CKeywordEdit::refuseTooLong(const QStringList &keywords)
{
    QStringList tooLong;
    for (const QString &keyword : keywords) {
        // Each too-long text is listed once, even if it appears on several lines.
        if (ByteLength(keyword) > m_maxBytes && !tooLong.contains(keyword))
            tooLong.append(keyword);
    }
    if (tooLong.isEmpty())
        return false;
    // Said once for the same text: leaving the input and then saving would say it twice.
    const QString text = tooLong.join(QStringLiteral("、"));
    if (text != m_toldTooLong) {
        m_toldTooLong = text;
        QKaBasic::ShowTipMsg(QStringLiteral("关键词最长%1字节（汉字占3字节），“%2”未添加")
                                 .arg(QString::number(m_maxBytes), text),
                             1, this);
    }
    return true;
}

bool CKeywordEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input) {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
            || event->type() == QEvent::Polish) {
            fitInputToHint();
        } else if (event->type() == QEvent::FocusOut) {
            // A keyword typed without Return is kept rather than lost.
            CommitPendingInput();
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Backspace in an empty input removes the last tag. Returning true keeps the line edit
            // from handling the key.
            if (key->key() == Qt::Key_Backspace && m_input->text().isEmpty() && !m_keywords.isEmpty()) {
                removeTag(m_keywords.last());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CKeywordEdit::onTextModeChanged()
{
    if (m_settingText)
        return;
    // Repeats and too-long lines stay in the text box but not in the list. Only a real change to
    // the list emits.
    const QStringList kept = normalized(SplitLines(m_textEdit->toPlainText()));
    if (kept == m_keywords)
        return;
    m_keywords = kept;
    emit sgnKeywordsChanged();
}

QStringList CKeywordEdit::normalized(const QStringList &candidates) const
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &candidate : candidates) {
        const QString keyword = candidate.trimmed();
        // Skipped entries don't count toward the cap. Once kept reaches m_maxCount the walk stops,
        // so later entries are dropped.
        if (keyword.isEmpty() || seen.contains(keyword) || ByteLength(keyword) > m_maxBytes)
            continue;
        if (kept.size() >= m_maxCount)
            break;
        seen.insert(keyword);
        kept.append(keyword);
    }
    return kept;
}

void CKeywordEdit::rebuildTags()
{
    // Updates are suspended so the page repaints once rather than once per tag.
    setUpdatesEnabled(false);
    // Every item except the last one, the input, is removed.
    while (m_flow->count() > 1) {
        QLayoutItem *item = m_flow->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_keywords.size(); ++i)
        m_flow->insertWidget(i, createTag(m_keywords.at(i)));
    updateInputState();
    setUpdatesEnabled(true);
}

QFrame *CKeywordEdit::createTag(const QString &keyword)
{
    auto *tag = new QFrame(m_tagPage);
    tag->setObjectName(QStringLiteral("keywordTag"));
    tag->setProperty("keyword", keyword);
    auto *layout = new QHBoxLayout(tag);
    layout->setContentsMargins(8, 2, 4, 2);
    layout->setSpacing(4);
    auto *label = new QLabel(tag);
    label->setObjectName(QStringLiteral("keywordTagText"));
    label->setTextFormat(Qt::PlainText);
    label->setText(keyword);
    layout->addWidget(label);
    auto *remove = new QToolButton(tag);
    remove->setObjectName(QStringLiteral("keywordTagRemove"));
    remove->setText(QStringLiteral("×"));
    remove->setToolTip(QStringLiteral("删除"));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setAutoRaise(true);
    layout->addWidget(remove);
    // The tag removes itself by keyword text rather than index, so earlier removals shifting the
    // indices don't matter.
    connect(remove, &QToolButton::clicked, this, [this, keyword]() { removeTag(keyword); });
    tag->show();
    return tag;
}

void CKeywordEdit::removeTag(const QString &keyword)
{
    const int index = m_keywords.indexOf(keyword);
    if (index < 0)
        return;
    m_keywords.removeAt(index);
    if (QLayoutItem *item = m_flow->takeAt(index)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // This can run from the tag's own button click, so the tag is hidden now and deleted
            // later, once the signal has returned.
            widget->deleteLater();
        }
        delete item;
    }
    m_settingText = true;
    m_textEdit->setPlainText(m_keywords.join(QLatin1Char('\n')));
    m_settingText = false;
    updateInputState();
    emit sgnKeywordsChanged();
}

void CKeywordEdit::updateInputState()
{
    const bool full = m_keywords.size() >= m_maxCount;
    // At the cap the input turns read-only and its hint shows the limit instead of the
    // placeholder.
    m_input->setReadOnly(full);
    m_input->setPlaceholderText(full ? QStringLiteral("已达上限%1个").arg(m_maxCount) : m_placeholder);
    fitInputToHint();
    m_flow->invalidate();
    // The flow's height depends on the tags and the width, so the tag page and this widget ask
    // their parents to re-query their size.
    m_tagPage->updateGeometry();
    updateGeometry();
}
