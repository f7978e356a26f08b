/*
 * Reads, writes and merges keyword list files for the keyword editors. Read checks size and
 * encoding, then picks the parser by suffix: UTF-8 text split into lines, or a JSON array whose
 * strings are split the same way. Write picks the writer by the same suffix. MergeInto folds read
 * entries into an existing list and counts what it skipped and why, and ImportTip turns those
 * counts into the operator's message.
 */
#include "ui/advance/keywordfile.h"

#include "host/jsonfile.h"
#include "host/textfile.h"
#include "host/widgets/keywordedit.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTextCodec>

namespace {

// Strips the leading mark the header allows, then decodes. The result is false for any NUL byte,
// any invalid sequence, or a sequence cut off at the end of the data.
bool decodeUtf8(QByteArray data, QString *text)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (data.startsWith(bom))
        data.remove(0, bom.size());
    // A NUL byte is valid UTF-8 but never part of a keyword list: a binary file.
    if (data.contains('\0'))
        return false;
    QTextCodec *codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    *text = codec->toUnicode(data.constData(), data.size(), &state);
    // Both counters must be zero: a file ending mid-character leaves remainingChars above zero and
    // is refused.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

bool CKeywordFile::IsJsonPath(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
}

bool CKeywordFile::Read(const QString &path, QStringList *entries, QString *error)
{
    // Cleared first, so every failing return leaves entries empty.
    entries->clear();
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件“%1”").arg(name);
        return false;
    }
    // The size check runs before reading, so a large file is refused without being loaded.
    if (file.size() > kMaxFileBytes) {
        *error = QStringLiteral("文件“%1”超过1MB，未导入").arg(name);
        return false;
    }
    // A file that grows while it is read is cut at the limit and refused below.
    const QByteArray data = file.read(kMaxFileBytes + 1);
    if (data.size() > kMaxFileBytes) {
        *error = QStringLiteral("文件“%1”超过1MB，未导入").arg(name);
        return false;
    }
    QString text;
    if (!decodeUtf8(data, &text)) {
        *error = QStringLiteral("文件“%1”不是UTF-8编码的文本，未导入").arg(name);
        return false;
    }
    // Any suffix other than json, including none, takes the text path.
    if (!IsJsonPath(path)) {
        *entries = CKeywordEdit::SplitLines(text);
        return true;
    }
    QJsonParseError parseError;
    // The decoded text is encoded back to UTF-8 for the parser, which also drops the removed
    // leading mark.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    // A parse error or a non-array document fails here; the loop then sees an empty array and
    // leaves good false.
    bool good = parseError.error == QJsonParseError::NoError && doc.isArray();
    QStringList strings;
    const QJsonArray array = doc.array();
    for (const QJsonValue &value : array) {
        // One non-string value, such as a number or a nested array, rejects the whole file.
        if (!value.isString()) {
            good = false;
            break;
        }
        // A string holding line breaks is several keywords: the list is kept one per line.
        strings << CKeywordEdit::SplitLines(value.toString());
    }
    if (!good) {
        *error = QStringLiteral("文件“%1”不是字符串数组格式的JSON，未导入").arg(name);
        return false;
    }
    *entries = strings;
    return true;
}

bool CKeywordFile::Write(const QString &path, const QStringList &keywords, QString *error)
{
    return IsJsonPath(path) ? CJsonFile::WriteJsonArray(path, keywords, error)
                            : CTextFile::WriteListData(path, keywords, error);
}

CKeywordFile::Merge CKeywordFile::MergeInto(const QStringList &existing, const QStringList &entries, int maxCount,
                                           int maxBytes)
{
    Merge merge;
    merge.keywords = existing;
    // The set also receives each added entry, so a keyword appearing twice in the file counts as
    // repeated the second time. Example: existing [a], entries [a, b, b] gives added 1 and
    // repeated 2.
    QSet<QString> seen(existing.cbegin(), existing.cend());
    for (const QString &entry : entries) {
        // Empty entries are dropped without being counted in any category.
        if (entry.isEmpty())
            continue;
        // The checks run in order: repeat, then byte length, then count. An entry that is both
        // repeated and too long counts only as repeated.
        if (seen.contains(entry)) {
            ++merge.repeated;
        } else if (CKeywordEdit::ByteLength(entry) > maxBytes) {
            ++merge.tooLong;
        } else if (merge.keywords.size() >= maxCount) {
            ++merge.overCount;
        } else {
            seen.insert(entry);
            merge.keywords.append(entry);
            ++merge.added;
        }
    }
    return merge;
}

QString CKeywordFile::ImportTip(const Merge &merge, const QString &title, int maxCount, int maxBytes)
{
    // Example: added 0, repeated 3, others 0 gives an empty tip. Added 2 with repeated 1 gives the
    // added count plus "跳过1个：1个重复".
    if (merge.added == 0 && merge.tooLong == 0 && merge.overCount == 0)
        return QString();
    QString tip = QStringLiteral("共导入%1个%2.").arg(merge.added).arg(title);
    if (merge.Skipped() == 0)
        return tip;
    QStringList reasons;
    if (merge.repeated > 0)
        reasons << QStringLiteral("%1个重复").arg(merge.repeated);
    if (merge.tooLong > 0)
        reasons << QStringLiteral("%1个超过%2字节").arg(merge.tooLong).arg(maxBytes);
    if (merge.overCount > 0)
        reasons << QStringLiteral("%1个超出%2个上限").arg(merge.overCount).arg(maxCount);
    return tip + QStringLiteral("跳过%1个：%2").arg(merge.Skipped()).arg(reasons.join(QStringLiteral("，")));
}
